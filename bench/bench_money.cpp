// The short number form runs for every money change and every label refresh; goal: 100 ns a call.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/SaveManager.h"

namespace {

using cattery::SaveManager;

// Counts as the game shows them: balances, prices, payment steps, and one of each unit.
constexpr int64_t kCounts[] = {0,         200,   999,   1050, 1234, 999950,        2500000000, 1500000000000,
                               INT64_MAX, -5000, 12340, 800,  3750, 1000000000000, 99999};

void BM_NumDispose(benchmark::State& state) {
    const auto digits = static_cast<int32_t>(state.range(0));
    size_t i = 0;
    for (auto _ : state) {
        std::string s = SaveManager::NumDispose(kCounts[i], digits);
        benchmark::DoNotOptimize(s);
        i = i + 1 == std::size(kCounts) ? 0 : i + 1;
    }
}
BENCHMARK(BM_NumDispose)->Arg(1)->Arg(2);

void BM_NumDisposeNegativeClamp(benchmark::State& state) {
    for (auto _ : state) {
        std::string s = SaveManager::NumDispose(INT64_MIN, 1);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_NumDisposeNegativeClamp);

}  // namespace

BENCHMARK_MAIN();
