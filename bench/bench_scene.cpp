// One frame of a scene of 1,000 components that only Update; and the heap allocations such a steady
// frame makes (counted by replacing the global operator new).
#include <benchmark/benchmark.h>

#include "CountingNew.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace {

using namespace cattery;

struct Ticker : Component {
    uint64_t ticks = 0;
    void Update() override { benchmark::DoNotOptimize(++ticks); }
};

void BuildScene(Scene& scene, int n) {
    scene.Reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        scene.CreateObject("ticker")->AddComponent<Ticker>();
    scene.RunFrame(1.0f / 120.0f);  // Start runs, the lists fill
}

void BM_FrameOf1000Updates(benchmark::State& state) {
    Time::Reset();
    Scene scene;
    const int n = 1000;
    BuildScene(scene, n);
    for (auto _ : state)
        scene.RunFrame(1.0f / 120.0f);
    // Seconds per component per frame (printed with an SI prefix: "25n" is 25 ns).
    state.counters["per_component"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameOf1000Updates);

void BM_SteadyFrameAllocations(benchmark::State& state) {
    Time::Reset();
    Scene scene;
    BuildScene(scene, 1000);
    for (int i = 0; i < 10; ++i)
        scene.RunFrame(1.0f / 120.0f);  // warm-up
    const uint64_t before = gAllocations.load();
    uint64_t frames = 0;
    for (auto _ : state) {
        scene.RunFrame(1.0f / 120.0f);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(frames ? frames : 1);
}
BENCHMARK(BM_SteadyFrameAllocations);

}  // namespace

BENCHMARK_MAIN();
