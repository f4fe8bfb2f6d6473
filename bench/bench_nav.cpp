// The shop's navmesh: a whole build, the frames after a bed and a room unlock (the tiles they touch
// rebuilt a few a frame at the navmesh stage), and one path search from the door to the counter.
//
// The unlock benchmarks run the real unlock: the zone is paid its last step through its own Update, so
// the bed or room pops in with its scale tween and the navmesh hears of it from the physics world. Each
// iteration is one unlock followed until no tile waits; the reported time is the navmesh stage's total
// over those frames, and the counters give the worst single frame of the stage (worst_stage_ms), the
// worst whole engine frame (worst_frame_ms), the frames it took and the tiles rebuilt.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/Registration.h"
#include "core/SaveManager.h"
#include "expansion/UnlockManager.h"
#include "platform/app/Engine.h"
#include "platform/nav/NavMesh.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Scene.h"

namespace {

using namespace cattery;
using Clock = std::chrono::steady_clock;

struct Shop {
    std::unique_ptr<PrefsStore> store = PrefsStore::OpenMemory();
    Engine engine{*store};
    Shop() {
        RegisterAllTypes();
        engine.LoadScene(MainScenePath());
    }
};

void BM_BuildShopNavmesh(benchmark::State& state) {
    Shop shop;
    NavMesh& nav = NavMesh::Of(shop.engine.scene());
    for (auto _ : state) {
        nav.MarkDirty();
        benchmark::DoNotOptimize(nav.EnsureBuilt());
    }
    state.counters["polys"] = nav.polygonCount();
    state.counters["tiles"] = nav.tileCount();
}
BENCHMARK(BM_BuildShopNavmesh)->Unit(benchmark::kMillisecond);

void RunUnlock(benchmark::State& state, const char* zonePath) {
    constexpr float kDt = 1.0f / 60;
    double worstStage = 0, worstFrame = 0, tiles = 0, frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto shop = std::make_unique<Shop>();
        Scene& scene = shop->engine.scene();
        NavMesh& nav = NavMesh::Of(scene);
        nav.settings.tilesPerFrame = static_cast<int>(state.range(0));
        for (int i = 0; i < 10; ++i)
            shop->engine.RunFrame(kDt);
        SceneObject* zoneObject = scene.Find(zonePath);
        UnlockManager* zone = zoneObject ? zoneObject->GetComponent<UnlockManager>() : nullptr;
        if (!zone || !SaveManager::instance) {
            state.SkipWithError("no unlock zone or no SaveManager in the shop");
            return;
        }
        zoneObject->SetActive(true);
        shop->engine.RunFrame(kDt);
        // One step short of paid, with the money for it: the next Update pays it and unlocks.
        PlayerPrefs::SetString("currBuildValue_" + zone->savestr, std::to_string(zone->needVale - 1));
        SaveManager::instance->UpdateMoney(1000);
        zone->currentNeedValue = 1;
        zone->curUnSpeed = zone->unSpeed;
        zone->unlocking = true;
        const int rebuiltBefore = nav.tileRebuildCount();
        state.ResumeTiming();

        // The scale tween re-marks the tiles each frame until it ends; then the queue drains.
        int quiet = 0, n = 0;
        double totalStage = 0;
        while (quiet < 10 && n < 2000) {
            const auto f0 = Clock::now();
            shop->engine.RunFrame(kDt);
            const double frameMs = std::chrono::duration<double, std::milli>(Clock::now() - f0).count();
            const double stageMs = nav.lastStageSeconds() * 1e3;
            worstStage = std::max(worstStage, stageMs);
            worstFrame = std::max(worstFrame, frameMs);
            totalStage += stageMs;
            ++n;
            quiet = nav.pendingTiles() == 0 ? quiet + 1 : 0;
        }
        state.SetIterationTime(totalStage / 1e3);
        tiles += nav.tileRebuildCount() - rebuiltBefore;
        frames += n - quiet;
        state.PauseTiming();
        if (scene.Find(zonePath)) state.SkipWithError("the zone did not unlock");
        shop.reset();
        state.ResumeTiming();
    }
    const double it = static_cast<double>(state.iterations());
    state.counters["worst_stage_ms"] = worstStage;
    state.counters["worst_frame_ms"] = worstFrame;
    state.counters["tiles_rebuilt"] = tiles / it;
    state.counters["frames_to_settle"] = frames / it;
}

void BM_UnlockBed(benchmark::State& state) {
    RunUnlock(state, "Shop/Reveal/Room1");
}
BENCHMARK(BM_UnlockBed)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Arg(1)->Arg(2);

void BM_UnlockRoom(benchmark::State& state) {
    RunUnlock(state, "Shop/RoomZone");
}
BENCHMARK(BM_UnlockRoom)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Arg(1)->Arg(2);

// The stage on a frame with nothing to rebuild and no path asked for: what every frame pays (the physics
// world brought in line to read its changes).
void BM_QuietStage(benchmark::State& state) {
    Shop shop;
    NavMesh& nav = NavMesh::Of(shop.engine.scene());
    for (int i = 0; i < 10; ++i)
        shop.engine.RunFrame(1.0f / 60);
    for (auto _ : state) {
        shop.engine.RunFrame(1.0f / 60);
        state.SetIterationTime(nav.lastStageSeconds());
    }
}
BENCHMARK(BM_QuietStage)->Unit(benchmark::kMicrosecond)->UseManualTime();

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
