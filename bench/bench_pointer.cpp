// The goal pointer's cost: its frame step alone in the states it reads most (the first zone, cash lying
// on the floor, the zones after the first sale), with the heap allocations of those steps (goal: none).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "CountingNew.h"
#include "app/CommandLine.h"
#include "app/Registration.h"
#include "platform/app/Engine.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Scene.h"
#include "ui/GoalPointer.h"

namespace cattery {
namespace {

void Prepare(PrefsStore& s, int state) {
    s.SetFloat("posx", 3.0f);
    s.SetFloat("posz", -2.0f);
    s.SetFloat("roty", 180.0f);
    if (state == 0) return;  // fresh: the room zone
    s.SetInt("Level", 1);
    s.SetString("currBuildValue_room1", "100");
    s.SetString("currBuildValue_bed1", "80");
    s.SetInt("选主room1", 1);
    s.SetString("雄性room1", "0");
    s.SetString("雌性room1", "1");
    s.SetString("babytexroom1", "01");
    if (state == 1) {  // the first sale's cash lying, twenty pickups
        s.SetInt("firstsale", 0);
        s.SetString("Money", "20");
        s.SetInt("floorcash", 20);
    } else {  // past the first sale, money for a few zones
        s.SetInt("firstsale", 1);
        s.SetString("Money", "1000");
    }
}

void BM_PointerStep(benchmark::State& state) {
    RegisterAllTypes();
    auto store = PrefsStore::OpenMemory();
    Prepare(*store, int(state.range(0)));
    Engine engine(*store);
    engine.LoadScene(MainScenePath());
    for (int f = 0; f < 240; ++f)  // the cash lands, the caches fill
        engine.RunFrame(1.0f / 120.0f);
    SceneObject* o = engine.scene().Find("GoalPointer");
    GoalPointer* pointer = o ? o->GetComponent<GoalPointer>() : nullptr;
    if (!pointer || pointer->goal() == GoalPointer::Goal::None) {
        state.SkipWithError("no pointer, or nothing pointed at");
        return;
    }
    const GoalPointer::Goal goal = pointer->goal();
    uint64_t allocs = 0;
    for (auto _ : state) {
        const uint64_t a0 = gAllocations.load(std::memory_order_relaxed);
        pointer->LateUpdate();
        allocs += gAllocations.load(std::memory_order_relaxed) - a0;
    }
    if (pointer->goal() != goal) state.SkipWithError("the goal changed while measured");
    state.counters["goal"] = double(int(goal));
    state.counters["allocs_per_step"] = double(allocs) / double(state.iterations());
}
BENCHMARK(BM_PointerStep)->ArgName("state")->Arg(0)->Arg(1)->Arg(2);

}  // namespace
}  // namespace cattery

BENCHMARK_MAIN();
