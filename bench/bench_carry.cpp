// Carrying and cash: one headless frame of the player standing in the shop with 100 cash pickups from the
// authored template asleep on the floor, with an empty stack and with 20 carried pets from the pet
// template (their idle behaviour off, as carried pets are); heap allocations per frame counted by
// replacing the global operator new (goal: 0 in a steady frame).
#include <benchmark/benchmark.h>

#include "CountingNew.h"

#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>

#include "app/Registration.h"
#include "platform/anim/Animator.h"
#include "platform/app/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/Template.h"
#include "player/Money.h"
#include "player/PickManager.h"
#include "player/PlayerController.h"

namespace {

using namespace cattery;

constexpr float kFrame = 1.0f / 120.0f;
constexpr int kCash = 100;

void BM_FrameStandingBy100SleepingCash(benchmark::State& state) {
    const int carried = static_cast<int>(state.range(0));
    // Declared before the World, which holds only a bare pointer to it, so the store is destroyed
    // after everything that reads it.
    auto store = PrefsStore::OpenMemory();
    World world;
    World::Scope scope(world);
    world.prefs.store = store.get();
    RegisterAllTypes();
    SceneLoader::RegisterResourceLoaders();
    // One "0" per carried pet, joined by commas: 3 pets give "0,0,0". With no pets the loop does
    // not run and the string stays empty.
    std::string codes;
    for (int i = 0; i < carried; ++i)
        codes += (i ? ",0" : "0");
    // Written before the player is made, so the saved stack is there when PickManager starts; the
    // currentCount check further down confirms it was picked up.
    PlayerPrefs::SetString(PickManager::kCarryKey, codes);
    {
        // The inner block ends the scene's life before the World scope and the store go away.
        Scene scene;
        scene.Reserve(4096);
        SceneObject* floor = scene.CreateObject("Floor");
        floor->transform().SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->size = {60, 1, 60};

        // Passing false holds the player back until GoLive, so its components, carryPetPrefab and
        // speed are all set first. The hand position follows after GoLive but before the first
        // frame.
        SceneObject* player = scene.CreateObject("Player", nullptr, false);
        player->tag = "Player";
        player->layer = Money::kPlayerLayer;
        auto* body = player->AddComponent<RigidBody>();
        body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
        player->AddComponent<CapsuleCollider>()->center = {0, 1, 0};
        player->AddComponent<Animator>();
        auto* pick = player->AddComponent<PickManager>();
        pick->carryPetPrefab = Resources::Load<Template>("Pets/pet");
        player->AddComponent<PlayerController>()->speed = 5.0f;
        scene.GoLive({player});
        pick->handpos = scene.CreateObject("handpos", &player->transform());

        auto cash = Resources::Load<Template>("Pickups/cash");
        if (!cash || !pick->carryPetPrefab) {
            state.SkipWithError("templates missing");
            return;
        }
        // A 10 by 10 grid at 0.8 spacing, beside the player at the origin: i = 37 is column 7, row
        // 3, so x = 8.6 and z = -1.6.
        for (int i = 0; i < kCash; ++i)
            scene.Instantiate(*cash,
                              glm::vec3(3.0f + float(i % 10) * 0.8f, 0.2f, -4.0f + float(i / 10) * 0.8f),
                              glm::quat(1, 0, 0, 0));
        // 480 frames of 1/120 s make 4 s of play, none of it timed.
        for (int i = 0; i < 120 * 4; ++i)  // the cash lands and sleeps
            scene.RunFrame(kFrame);
        // No return is needed: after SkipWithError the measuring loop below runs no iterations.
        if (pick->currentCount != carried) state.SkipWithError("the carried stack was not recreated");
        const auto* physics = PhysicsWorld::Find(scene);
        state.counters["awake_bodies"] = double(physics ? physics->awakeBodyCount() : 0);

        uint64_t allocs = 0;
        for (auto _ : state) {
            // Reading the counter on both sides of RunFrame keeps allocations made elsewhere out
            // of the sum; kAvgIterations later divides it by the iteration count.
            const uint64_t a0 = gAllocations.load(std::memory_order_relaxed);
            scene.RunFrame(kFrame);
            allocs += gAllocations.load(std::memory_order_relaxed) - a0;
        }
        state.counters["allocs_per_frame"] =
            benchmark::Counter(double(allocs), benchmark::Counter::kAvgIterations);
    }
}
BENCHMARK(BM_FrameStandingBy100SleepingCash)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
