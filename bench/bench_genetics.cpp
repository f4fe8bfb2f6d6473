// Gene mixing and haptic pulses. Goals: MixDNA at most 200 ns a call for the twelve known codes;
// HapTic (store read plus bridge call, headless) at most 200 ns.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

#include "genetics/GeneticSave.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsStore.h"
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

}  // namespace

BENCHMARK_MAIN();
