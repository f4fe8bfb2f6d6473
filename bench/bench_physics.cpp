// Physics steps of a shop-sized scene: a floor, 100 small crates, 10 trigger volumes (bed-sized, on the
// floor) and the player walking a circle through them with its own trigger volume.
//   BM_RestingStep: the crates asleep on the floor; one frame of exactly one physics step, and the heap
//                   allocations such a step makes (counted by replacing the global operator new).
//   BM_DropAndSettle: the crates dropped from 2.5 m; the cost per step until every crate sleeps, and the
//                     simulated time that takes.
#include <benchmark/benchmark.h>

#include "CountingNew.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "platform/anim/Animator.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "player/PickManager.h"
#include "player/PlayerController.h"

namespace {

using namespace cattery;

constexpr float kStep = 0.02f;
constexpr int kCrates = 100;
// Also fixes the resting height: a crate lying on the floor has its centre at half of this, 0.15.
constexpr float kCrateSize = 0.3f;
// The player's circle: centre and radius.
constexpr float kCircleX = -5.0f, kCircleZ = -5.0f, kCircleR = 3.0f;

// Owns the scene and the store behind PlayerPrefs, and drives the player one frame at a time. The
// store must outlive the scene, and PlayerPrefs must not keep pointing at it afterwards.
struct Shop {
    std::unique_ptr<PrefsStore> store;
    std::unique_ptr<Scene> scene;
    PlayerController* player = nullptr;
    PhysicsWorld* world = nullptr;
    // Counts calls of Frame() and alone determines the steering angle.
    int frame = 0;

    // Builds everything in the order it depends on: clock reset, store installed, then the scene.
    // crateHeight is the height of the crates' centres above the floor's top, which lies at y = 0.
    explicit Shop(float crateHeight) {
        Time::Reset();
        store = PrefsStore::OpenMemory();
        PlayerPrefs::SetStore(store.get());
        scene = std::make_unique<Scene>();
        scene->Reserve(256);
        SceneObject* floor = scene->CreateObject("Floor");
        floor->transform().SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->size = {40, 1, 40};
        for (int i = 0; i < kCrates; ++i) {
            SceneObject* c = scene->CreateObject("Crate");
            // Crates 0.3 wide stand 0.6 apart, leaving 0.3 between neighbours, so they do not
            // touch: i = 37 goes to x = 6.2, z = 3.8.
            c->transform().SetPosition(
                {2.0f + 0.6f * float(i % 10), crateHeight, 2.0f + 0.6f * float(i / 10)});
            c->AddComponent<RigidBody>();
            c->AddComponent<BoxCollider>()->size = glm::vec3(kCrateSize);
        }
        // Eight volumes on the player's circle, two over the crates.
        for (int i = 0; i < 10; ++i) {
            SceneObject* v = scene->CreateObject("Bed");
            v->tag = "Bed";
            // Dividing by 8 spaces the first eight volumes 45 degrees apart; i = 2 gives 90
            // degrees, so (-5, 1, -2). The last two ignore the angle and sit at x = 3.5 and 6.5.
            const float a = float(i) * 6.2831853f / 8.0f;
            const glm::vec3 p =
                i < 8 ? glm::vec3(kCircleX + kCircleR * std::cos(a), 1, kCircleZ + kCircleR * std::sin(a))
                      : glm::vec3(3.5f + 3.0f * float(i - 8), 1, 4.5f);
            v->transform().SetPosition(p);
            auto* box = v->AddComponent<BoxCollider>();
            box->size = {3, 2, 3};
            box->isTrigger = true;
        }
        SceneObject* p = scene->CreateObject("Player", nullptr, false);
        p->tag = "Player";
        // Angle 0 of the circle, where Frame() begins steering, and also the centre of the first
        // volume in plan.
        p->transform().SetPosition({kCircleX + kCircleR, 0, kCircleZ});
        auto* rb = p->AddComponent<RigidBody>();
        rb->freezeRotationX = rb->freezeRotationY = rb->freezeRotationZ = true;
        p->AddComponent<CapsuleCollider>()->center = {0, 1, 0};
        p->AddComponent<Animator>();
        p->AddComponent<PickManager>();
        player = p->AddComponent<PlayerController>();
        player->speed = 4.0f;
        SceneObject* volume = scene->CreateObject("PlayerVolume", &p->transform(), false);
        volume->transform().SetLocalPosition({0, 1, 0});
        auto* s = volume->AddComponent<SphereCollider>();
        s->radius = 1.0f;
        s->isTrigger = true;
        // Both objects were created held back, so the player and its child volume go live
        // together, fully set up.
        scene->GoLive({p, volume});
        world = PhysicsWorld::Find(*scene);
    }
    // The scene goes first, while its components can still reach the prefs; then the global
    // pointer is cleared, before the store member itself is destroyed.
    ~Shop() {
        scene.reset();
        PlayerPrefs::SetStore(nullptr);
    }

    // Steering along the circle; one physics step per frame.
    void Frame() {
        // Distance per frame over the radius: 0.02 s * 4 / 3 = 0.0267 rad, about 236 frames a lap.
        // The 4 must match player->speed, because the angle comes from the frame count and not
        // from the player's position; otherwise the path would no longer follow the circle.
        const float a = float(frame++) * kStep * 4.0f / kCircleR;
        player->Move({-std::sin(a), std::cos(a)});
        scene->RunFrame(kStep);
    }
    // One awake body is allowed for the player, who keeps walking.
    bool CratesAsleep() const { return world->awakeBodyCount() <= 1; }
};

void BM_RestingStep(benchmark::State& state) {
    Shop shop(kCrateSize * 0.5f);
    int warm = 0;
    // Gives up after 500 frames, 10 s of simulated time, so crates that never settle cannot hang
    // the run.
    while (!shop.CratesAsleep() && warm < 500) {
        shop.Frame();
        ++warm;
    }
    if (!shop.CratesAsleep()) state.SkipWithError("the crates did not fall asleep");
    for (int i = 0; i < 100; ++i)
        shop.Frame();
    const uint64_t before = gAllocations.load();
    uint64_t frames = 0;
    for (auto _ : state) {
        shop.Frame();
        ++frames;
    }
    // If the benchmark was skipped the loop ran no frames, and the fallback to 1 avoids dividing
    // by zero.
    state.counters["allocs_per_step"] = double(gAllocations.load() - before) / double(frames ? frames : 1);
    state.counters["awake_bodies"] = double(shop.world->awakeBodyCount());
    state.counters["trigger_contacts"] = double(shop.world->triggerContactCount());
}
BENCHMARK(BM_RestingStep)->Unit(benchmark::kMicrosecond);

// Each iteration drops a fresh set of crates; building and destroying the shop happen with the
// timer paused.
void BM_DropAndSettle(benchmark::State& state) {
    double steps = 0;
    double sleepSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto shop = std::make_unique<Shop>(2.5f);
        state.ResumeTiming();
        int n = 0;
        // At least one step runs before the sleep count is first read. The cap of 1000 steps
        // equals the 20 s named in the error.
        do {
            shop->Frame();
            ++n;
        } while (!shop->CratesAsleep() && n < 1000);
        state.PauseTiming();
        steps += n;
        // Overwritten on each iteration, so the counter shows the last drop, while steps adds up
        // over all of them; n = 150 gives 3 s.
        sleepSeconds = n * kStep;
        if (!shop->CratesAsleep()) state.SkipWithError("the crates did not fall asleep within 20 s");
        shop.reset();
        state.ResumeTiming();
    }
    // The rate is steps per measured second, and inverting it gives seconds per step: 300 steps in
    // 0.03 s come out as 100 us.
    state.counters["per_step"] =
        benchmark::Counter(steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["sleep_s"] = sleepSeconds;
}
BENCHMARK(BM_DropAndSettle)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
