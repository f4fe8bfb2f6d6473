// Gene mixing, haptic pulses and the genetics panel. Goals: MixDNA at most 200 ns a call for the twelve
// known codes; HapTic (store read plus bridge call, headless) at most 200 ns; opening the panel of the
// main scene (12 cells and their portrait cameras made, headless) at most 1 ms.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/Registration.h"
#include "genetics/GeneticSave.h"
#include "platform/app/Engine.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "settings/MultiHaptic.h"

namespace {

using namespace cattery;

const std::array<std::string, 12> kKnown = {"0",  "1",  "2",  "8",   "01",  "08",
                                            "12", "18", "28", "012", "018", "128"};

// Walks all 144 ordered pairs, so every step of the rule is in the mix.
void BM_MixDNA_KnownPairs(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        std::string baby = GeneticSave::MixDNA(kKnown[i % 12], kKnown[(i / 12) % 12]);
        benchmark::DoNotOptimize(baby);
        ++i;
    }
}
BENCHMARK(BM_MixDNA_KnownPairs);

// The slowest path: no containment, no pair, joined.
void BM_MixDNA_Joined(benchmark::State& state) {
    for (auto _ : state) {
        std::string baby = GeneticSave::MixDNA(kKnown[4], kKnown[7]);
        benchmark::DoNotOptimize(baby);
    }
}
BENCHMARK(BM_MixDNA_Joined);

void HapTicWithSwitch(benchmark::State& state, int32_t haptic) {
    auto store = PrefsStore::OpenMemory();
    PlayerPrefs::SetStore(store.get());
    PlayerPrefs::SetInt("Haptic", haptic);
    for (auto _ : state)
        MultiHaptic::HapTic(2);
    PlayerPrefs::SetStore(nullptr);
}

void BM_HapTic_On(benchmark::State& state) {
    HapTicWithSwitch(state, 1);
}
BENCHMARK(BM_HapTic_On);

void BM_HapTic_Off(benchmark::State& state) {
    HapTicWithSwitch(state, 0);
}
BENCHMARK(BM_HapTic_Off);

// ShowPanel alone; closing it and the frame that destroys the cells and cameras are not timed.
void BM_OpenPanel(benchmark::State& state) {
    RegisterAllTypes();
    auto store = PrefsStore::OpenMemory();
    Engine engine(*store);
    engine.LoadScene(MainScenePath());
    for (int i = 0; i < 3; ++i)
        engine.RunFrame(1.0f / 120.0f);
    SceneObject* o = engine.scene().Find("GeneticSave");
    GeneticSave* panel = o ? o->GetComponent<GeneticSave>() : nullptr;
    if (!panel) {
        state.SkipWithError("the scene has no GeneticSave object");
        return;
    }
    for (auto _ : state) {
        panel->ShowPanel(nullptr, 1);
        state.PauseTiming();
        panel->HidePanel();
        engine.RunFrame(1.0f / 120.0f);
        state.ResumeTiming();
    }
    state.counters["cells"] = double(panel->allCell.size());
}
BENCHMARK(BM_OpenPanel)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
