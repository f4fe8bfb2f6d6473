// The preference store's cost to the main thread: a frame with five writes (five Set calls and
// EndFrame) on a file store, timed frame by frame; and the writer's commit throughput. Allocations
// on the main thread are counted by replacing the global operator new.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "platform/prefs/PrefsStore.h"

namespace {

thread_local bool tCounting = false;
thread_local uint64_t tAllocations = 0;

}  // namespace

void* operator new(std::size_t size) {
    if (tCounting) ++tAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Out of line: inlined, GCC sees `free` applied to what `operator new` returned and calls it a mismatch.
[[gnu::noinline]] static void Release(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "cattery-bench-prefs-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path operator/(const char* name) const { return path_ / name; }

private:
    fs::path path_;
};

const std::array<const char*, 4> kNames = {"小橘", "Mittens", "雪球🐱", "Tom"};

// The game's kind of frame: a few counters, a timer and a name change.
void WriteFrame(cattery::PrefsStore& store, int i) {
    store.SetInt("崽子数量bed2", i);
    store.SetInt("money", i * 3);
    store.SetFloat("clock", static_cast<float>(i) * 0.008f);
    store.SetString("选主room1", kNames[static_cast<size_t>(i) % kNames.size()]);
    store.SetInt("frame", i);
}

double Percentile(const std::vector<double>& sorted, double p) {
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(p * static_cast<double>(sorted.size())))];
}

// Args: the frame period in microseconds and the number of frames timed. The game runs at 120 fps
// (8333 µs); 100 µs keeps 100,000 frames to ten seconds while asking the writer for 80 times the
// game's batch rate. The 1000 µs run shows the steady state closer to the game's pace.
void BM_FrameWithFiveWrites(benchmark::State& state) {
    constexpr int kWarmup = 2000;
    const auto period = std::chrono::microseconds(state.range(0));
    const int frames = static_cast<int>(state.range(1));
    TempDir dir;
    auto store = cattery::PrefsStore::Open(dir / "save.db");
    std::atomic<uint64_t> committed{0};
    store->SetCommitListener([&](uint64_t seq) { committed.store(seq, std::memory_order_relaxed); });
    std::vector<double> micros(static_cast<size_t>(frames));
    uint64_t allocations = 0;
    uint64_t maxLag = 0;
    double flushMs = 0;

    for (auto _ : state) {
        tAllocations = 0;
        auto next = Clock::now();
        for (int i = -kWarmup; i < frames; ++i) {
            while (Clock::now() < next) {
            }
            next += period;
            const auto start = Clock::now();
            tCounting = i >= 0;
            WriteFrame(*store, i + kWarmup);
            const uint64_t seq = store->EndFrame();
            tCounting = false;
            const auto end = Clock::now();
            if (i < 0) continue;
            micros[static_cast<size_t>(i)] = std::chrono::duration<double, std::micro>(end - start).count();
            maxLag = std::max(maxLag, seq - committed.load(std::memory_order_relaxed));
        }
        allocations = tAllocations;
        const auto flushStart = Clock::now();
        if (!store->Flush()) state.SkipWithError("the writer failed to commit");
        flushMs = std::chrono::duration<double, std::milli>(Clock::now() - flushStart).count();
    }

    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = Percentile(micros, 0.5);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    state.counters["p999_us"] = Percentile(micros, 0.999);
    state.counters["max_us"] = micros.back();
    // Allocations on the main thread over all timed frames.
    state.counters["allocs"] = static_cast<double>(allocations);
    // Batches queued but not yet committed, at worst, seen at the end of a frame.
    state.counters["max_writer_lag"] = static_cast<double>(maxLag);
    state.counters["final_flush_ms"] = flushMs;
}
BENCHMARK(BM_FrameWithFiveWrites)
    ->Args({100, 100000})
    ->Args({1000, 10000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Frames of five writes as fast as the main thread can end them, then Flush: the writer's sustained
// commit rate, one transaction per batch, checkpoints included.
void BM_WriterThroughput(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    TempDir dir;
    auto store = cattery::PrefsStore::Open(dir / "save.db");
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < frames; ++i) {
            WriteFrame(*store, i);
            store->EndFrame();
        }
        if (!store->Flush()) state.SkipWithError("the writer failed to commit");
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["batches_per_s"] = frames / seconds;
}
BENCHMARK(BM_WriterThroughput)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
