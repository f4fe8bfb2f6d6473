// Pets: (1) one JellyMesh step on a 500-vertex model that keeps moving (goal: 30 ns per vertex);
// (2) one frame of 100 idling pets, their turns (tweens) and delayed calls included (goal: 5 us per frame
// in total); both with heap allocations per step or frame counted by replacing the global operator new
// (goal: 0). (3) frames of 100 pets made from the authored template, with their clips and jelly bodies:
// idling at random, resting (every wobble asleep) and always walking (every wobble awake).
#include <benchmark/benchmark.h>

#include "CountingNew.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "app/Registration.h"
#include "pets/AIPet.h"
#include "pets/JellyMesh.h"
#include "platform/random/Random.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/Template.h"
#include "platform/time/Time.h"
#include "platform/tween/TweenManager.h"

namespace {

using namespace cattery;

constexpr int kVertices = 500;
constexpr int kPets = 100;
constexpr float kFrame = 1.0f / 120.0f;

void BM_JellyStep500Vertices(benchmark::State& state) {
    Time::Reset();
    Scene scene;
    SceneObject* o = scene.CreateObject("cat", nullptr, false);
    auto mesh = Mesh::Ellipsoid({0.09f, 0.08f, 0.17f}, 19, 24);  // 20 x 25 = 500 vertices
    o->AddComponent<SkinnedMeshRenderer>();
    o->AddComponent<MeshFilter>()->mesh = mesh;
    JellyMesh* jelly = o->AddComponent<JellyMesh>();
    scene.GoLive({o});
    scene.RunFrame(0.02f);  // Start: the clone and the springs
    if (jelly->jv.size() != size_t(kVertices)) state.SkipWithError("not a 500-vertex model");

    // The model walks and turns, so the springs never come to rest and snap.
    float t = 0.0f;
    uint64_t allocs = 0;
    for (auto _ : state) {
        t += 0.02f;
        o->transform().SetLocalPosition({std::sin(t * 3.0f) * 0.3f, 0.0f, t * 0.5f});
        o->transform().SetLocalEulerAngles({0.0f, t * 40.0f, 0.0f});
        const uint64_t a0 = gAllocations.load(std::memory_order_relaxed);
        jelly->FixedUpdate();
        allocs += gAllocations.load(std::memory_order_relaxed) - a0;
        benchmark::DoNotOptimize(jelly->MeshClone->vertices().data());
    }
    state.counters["per_vertex"] = benchmark::Counter(
        kVertices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_step"] =
        benchmark::Counter(double(allocs), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_JellyStep500Vertices);

// Beds and rooms with their pets, each pet a model root with an Animator, a skinned body and an AIPet.
void BM_Frame100IdlingPets(benchmark::State& state) {
    Time::Reset();
    Random::InitState(42);
    Scene scene;
    scene.Reserve(kPets * 4);
    TweenManager::Of(scene).Reserve(kPets * 2);
    std::vector<SceneObject*> staged;
    for (int place = 0; place < 10; ++place) {
        SceneObject* anchor = scene.CreateObject("catpos");
        anchor->transform().SetLocalPosition({float(place) * 3.0f, 0.4f, 0.0f});
        for (int i = 0; i < kPets / 10; ++i) {
            SceneObject* o = scene.CreateObject("pet", &anchor->transform(), false);
            o->transform().SetLocalPosition({0.1f * float(i) - 0.5f, 0.0f, 0.1f});
            o->AddComponent<Animator>();
            auto* ren = o->AddComponent<SkinnedMeshRenderer>();
            auto* pet = o->AddComponent<AIPet>();
            pet->ren = ren;
            staged.push_back(o);
        }
    }
    scene.GoLive(staged);
    for (size_t i = 0; i < staged.size(); i += 2)
        staged[i]->GetComponent<AIPet>()->SetInBedAndPaint(nullptr, "018");
    // Past everyone's first action, and long enough for the pools and parameter lists to be grown.
    for (int f = 0; f < 120 * 10; ++f)
        scene.RunFrame(kFrame);

    uint64_t allocs = 0;
    for (auto _ : state) {
        const uint64_t a0 = gAllocations.load(std::memory_order_relaxed);
        scene.RunFrame(kFrame);
        allocs += gAllocations.load(std::memory_order_relaxed) - a0;
    }
    int idling = 0;
    for (SceneObject* o : staged)
        idling += o->GetComponent<AIPet>()->AUTO() ? 1 : 0;
    if (idling != kPets) state.SkipWithError("not every pet is idling");
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(allocs), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Frame100IdlingPets);

// 100 pets made from the authored template, ten to an anchor as in beds and rooms; `each` adjusts every
// pet right after it is made. Runs 10 s of play first, so every pet is past its first action and the
// pools and parameter lists have grown.
struct TemplatePets {
    Scene scene;
    std::vector<JellyMesh*> bodies;
    bool loaded = false;

    template <class F>
    explicit TemplatePets(F each) {
        RegisterAllTypes();
        SceneLoader::RegisterResourceLoaders();
        Time::Reset();
        Random::InitState(42);
        auto prefab = Resources::Load<Template>("Pets/pet");
        if (!prefab) return;
        loaded = true;
        TweenManager::Of(scene).Reserve(kPets * 2);
        for (int place = 0; place < 10; ++place) {
            SceneObject* anchor = scene.CreateObject("catpos");
            anchor->transform().SetLocalPosition({float(place) * 3.0f, 0.4f, 0.0f});
            for (int i = 0; i < kPets / 10; ++i) {
                SceneObject* pet = scene.Instantiate(*prefab, &anchor->transform());
                each(*pet);
                bodies.push_back(pet->transform().Find("Body")->sceneObject().GetComponent<JellyMesh>());
            }
        }
        for (int f = 0; f < 120 * 10; ++f)
            scene.RunFrame(kFrame);
    }
    int Awake() const {
        int n = 0;
        for (const JellyMesh* j : bodies)
            n += j->asleep() ? 0 : 1;
        return n;
    }
};

void RunFrames(benchmark::State& state, TemplatePets& w) {
    uint64_t allocs = 0;
    int awake = 0;
    for (auto _ : state) {
        const uint64_t a0 = gAllocations.load(std::memory_order_relaxed);
        w.scene.RunFrame(kFrame);
        allocs += gAllocations.load(std::memory_order_relaxed) - a0;
        awake += w.Awake();
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(allocs), benchmark::Counter::kAvgIterations);
    // Pets whose wobble steps, on average over the measured frames.
    state.counters["awake_pets"] = benchmark::Counter(double(awake), benchmark::Counter::kAvgIterations);
}

// The pets idle as they do in a room: turns, walks and the other actions at random.
void BM_Frame100TemplatePets(benchmark::State& state) {
    TemplatePets w([](SceneObject&) {});
    if (!w.loaded) return state.SkipWithError("Pets/pet did not load");
    RunFrames(state, w);
}
BENCHMARK(BM_Frame100TemplatePets);

// Pets that do nothing, as carried ones: their wobble sleeps and no clip runs.
void BM_Frame100RestingTemplatePets(benchmark::State& state) {
    TemplatePets w([](SceneObject& pet) { pet.GetComponent<AIPet>()->HideAuto(); });
    if (!w.loaded) return state.SkipWithError("Pets/pet did not load");
    if (w.Awake() != 0) return state.SkipWithError("a resting pet's wobble is awake");
    RunFrames(state, w);
}
BENCHMARK(BM_Frame100RestingTemplatePets);

// Pets that only ever walk (their one action is the walk), so every wobble keeps stepping.
void BM_Frame100WalkingTemplatePets(benchmark::State& state) {
    TemplatePets w([](SceneObject& pet) { pet.GetComponent<AIPet>()->animType = 1; });
    if (!w.loaded) return state.SkipWithError("Pets/pet did not load");
    if (w.Awake() != kPets) return state.SkipWithError("a walking pet's wobble sleeps");
    RunFrames(state, w);
}
BENCHMARK(BM_Frame100WalkingTemplatePets);

}  // namespace

BENCHMARK_MAIN();
