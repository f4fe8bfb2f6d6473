// The tween engine: (1) the cost of one update per running tween, with 1,000 long local moves and scales
// on 1,000 objects (goal: 5 ns per tween per frame), and with world moves, world turns and floats under a
// turned parent (goal: 12 ns); (2) heap allocations per started tween once the pool has grown (goal: 0),
// counted by replacing the global operator new.
#include <benchmark/benchmark.h>

#include "CountingNew.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"

namespace {

using namespace cattery;

constexpr int kTweens = 1000;
constexpr float kFrame = 1.0f / 120.0f;

std::vector<Transform*> MakeObjects(Scene& scene, int n) {
    std::vector<Transform*> out;
    scene.Reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        out.push_back(&scene.CreateObject("o")->transform());
    return out;
}

void BM_UpdateOf1000RunningTweens(benchmark::State& state) {
    Time::Reset();
    Scene scene;
    std::vector<Transform*> objs = MakeObjects(scene, kTweens);
    TweenManager& m = TweenManager::Of(scene);
    m.Reserve(kTweens);
    for (int i = 0; i < kTweens; ++i) {
        if (i % 2)
            tween::LocalMove(*objs[i], glm::vec3(float(i), 1.0f, 2.0f), 1e6f);
        else
            tween::Scale(*objs[i], 2.0f, 1e6f);
    }
    m.Update();  // start values read, lists merged
    uint64_t allocs = 0;
    for (auto _ : state) {
        Time::BeginFrame(kFrame);
        const uint64_t a0 = gAllocations.load(std::memory_order_relaxed);
        m.Update();
        allocs += gAllocations.load(std::memory_order_relaxed) - a0;
    }
    if (m.active() != static_cast<size_t>(kTweens)) state.SkipWithError("tweens ended early");
    // Seconds per tween per update, printed with an SI prefix ("9n" is 9 ns).
    state.counters["per_tween"] = benchmark::Counter(
        kTweens, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_update"] =
        benchmark::Counter(double(allocs), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UpdateOf1000RunningTweens);

// The same with the heavier kinds: world moves and world rotations under a rotated parent, plus floats
// with a callback. The parent stands still, as most parents do while their children move.
// state.range(0) = 1: the parent moves every frame, so every world tween works out its ends again.
void BM_UpdateOf1000WorldTweens(benchmark::State& state) {
    const bool movingParent = state.range(0) != 0;
    Time::Reset();
    Scene scene;
    Transform& parent = scene.CreateObject("parent")->transform();
    parent.SetLocalRotation(EulerToQuat({0, 30, 0}));
    std::vector<Transform*> objs;
    for (int i = 0; i < kTweens; ++i)
        objs.push_back(&scene.CreateObject("o", &parent)->transform());
    TweenManager& m = TweenManager::Of(scene);
    m.Reserve(kTweens);
    float sink = 0.0f;
    for (int i = 0; i < kTweens; ++i) {
        switch (i % 3) {
            case 0:
                tween::Move(*objs[i], glm::vec3(float(i), 1.0f, 2.0f), 1e6f);
                break;
            case 1:
                tween::Rotate(*objs[i], {0, 170, 0}, 1e6f);
                break;
            default:
                tween::Float(objs[i]->sceneObject(), 0.0f, 1.0f, 1e6f, [&sink](float v) { sink += v; });
                break;
        }
    }
    m.Update();
    float x = 0.0f;
    for (auto _ : state) {
        Time::BeginFrame(kFrame);
        if (movingParent) parent.SetLocalPosition({x += 0.001f, 0.0f, 0.0f});
        m.Update();
    }
    benchmark::DoNotOptimize(sink);
    state.counters["per_tween"] = benchmark::Counter(
        kTweens, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateOf1000WorldTweens)->ArgName("moving_parent")->Arg(0)->Arg(1);

// Starts a batch the way game code does: each kind with callbacks, and a sequence every tenth.
void StartBatch(std::vector<Transform*>& objs, int* completes) {
    for (int i = 0; i < kTweens; ++i) {
        Transform& t = *objs[i];
        switch (i % 10) {
            case 0:
                tween::LocalMoveY(t, 4.0f, 0.15f).OnComplete([completes] { ++*completes; });
                break;
            case 1:
                tween::Scale(t, 2.0f, 0.15f).SetEase(Ease::OutBack);
                break;
            case 2:
                tween::Move(t, {1, 2, 3}, 0.2f).SetDelay(0.05f);
                break;
            case 3:
                tween::LocalRotate(t, {0, 90, 0}, 0.2f).OnUpdate([completes] {
                    benchmark::DoNotOptimize(completes);
                });
                break;
            case 4:
                tween::LookAt(t, {5, 0, 5}, 0.1f);
                break;
            case 5:
                tween::Float(t.sceneObject(), 0.0f, 1.0f, 0.1f,
                             [&t](float v) { t.SetLocalScale(glm::vec3(v)); });
                break;
            case 6:
                tween::Sequence(t.sceneObject())
                    .Append(tween::LocalMoveX(t, 1.0f, 0.1f))
                    .Join(tween::Scale(t, 1.5f, 0.1f))
                    .AppendInterval(0.05f)
                    .AppendCallback([completes] { ++*completes; })
                    .OnComplete([completes] { ++*completes; });
                break;
            default:
                tween::LocalMove(t, {1, 0, 1}, 0.1f);
                break;
        }
    }
}

void BM_StartTweensAfterWarmUp(benchmark::State& state) {
    Time::Reset();
    Scene scene;
    std::vector<Transform*> objs = MakeObjects(scene, kTweens);
    TweenManager& m = TweenManager::Of(scene);
    int completes = 0;
    // Warm-up: a batch grows the pool and the lists, then runs to its end and is recycled.
    StartBatch(objs, &completes);
    for (int f = 0; f < 60; ++f)
        scene.RunFrame(kFrame);
    if (m.active() != 0) state.SkipWithError("warm-up batch did not finish");

    uint64_t startAllocs = 0, frameAllocs = 0, started = 0;
    for (auto _ : state) {
        const uint64_t a0 = gAllocations.load();
        StartBatch(objs, &completes);
        startAllocs += gAllocations.load() - a0;
        started += kTweens;
        state.PauseTiming();
        const uint64_t a1 = gAllocations.load();
        for (int f = 0; f < 60; ++f)
            scene.RunFrame(kFrame);
        frameAllocs += gAllocations.load() - a1;
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(completes);
    state.counters["allocs_per_start"] = double(startAllocs) / double(started);
    state.counters["allocs_per_frame_running"] = double(frameAllocs) / (60.0 * double(state.iterations()));
    state.counters["per_start"] = benchmark::Counter(
        kTweens, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StartTweensAfterWarmUp);

}  // namespace

BENCHMARK_MAIN();
