// The shop's navmesh: a whole rebuild (what an unlock costs today, on the main thread) and one path search
// from the door to the counter, both on the main scene's colliders.
#include <benchmark/benchmark.h>

#include "app/CommandLine.h"
#include "app/Registration.h"
#include "platform/app/Engine.h"
#include "platform/nav/NavMesh.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Scene.h"

namespace {

using namespace cattery;

struct Shop {
    std::unique_ptr<PrefsStore> store = PrefsStore::OpenMemory();
    Engine engine{*store};
    Shop() {
        RegisterAllTypes();
        engine.LoadScene(MainScenePath());
    }
};

void BM_RebuildShopNavmesh(benchmark::State& state) {
    Shop shop;
    NavMesh& nav = NavMesh::Of(shop.engine.scene());
    for (auto _ : state) {
        nav.MarkDirty();
        benchmark::DoNotOptimize(nav.EnsureBuilt());
    }
    state.counters["polys"] = nav.polygonCount();
}
BENCHMARK(BM_RebuildShopNavmesh)->Unit(benchmark::kMillisecond);

void BM_PathDoorToCounter(benchmark::State& state) {
    Shop shop;
    NavMesh& nav = NavMesh::Of(shop.engine.scene());
    nav.EnsureBuilt();
    NavPath p;
    for (auto _ : state) {
        nav.ComputePath({0, 0, -12}, {0, 0, 4.5f}, p);
        benchmark::DoNotOptimize(p.length);
    }
    state.counters["corners"] = static_cast<double>(p.vectorPath.size());
}
BENCHMARK(BM_PathDoorToCounter)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
