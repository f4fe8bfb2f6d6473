// The bot playing a whole shop headless from an empty save, as `cattery sim --autoplay --memory` does:
// how many times faster than real time one core plays it (goal: 2000x), and what a frame costs. Run it
// pinned to one core: taskset -c 0 build/release/bench/bench_autoplay
//
// Counters: x_real_time (seconds of play per second of wall time), us_per_frame (wall time of a frame,
// the bot's look included), bot_us_per_frame (the bot's look and decision alone), play_s and frames
// (how long the game was), finished (1 when every zone was paid).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "app/Autoplay.h"
#include "app/CommandLine.h"
#include "app/Registration.h"
#include "app/ScriptedInput.h"
#include "platform/app/Engine.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/random/Random.h"

namespace {

using namespace cattery;

void PlayWhole(benchmark::State& state, const std::string& scene, double fps) {
    RegisterAllTypes();
    AutoplayResult r;
    for (auto _ : state) {
        auto store = PrefsStore::OpenMemory();
        Engine engine(*store);
        Random::InitState(1);
        engine.LoadScene(scene);
        ScriptedInput input(engine.scene(), glm::vec2(720, 1280));
        r = PlayShop(engine, input, int64_t(60.0 * 60.0 * fps), float(1.0 / fps), nullptr);
        benchmark::DoNotOptimize(r.frames);
    }
    state.counters["x_real_time"] = r.seconds / r.wallSeconds;
    state.counters["us_per_frame"] = 1e6 * r.wallSeconds / double(r.frames);
    state.counters["bot_us_per_frame"] = 1e6 * r.botSeconds / double(r.frames);
    state.counters["play_s"] = r.seconds;
    state.counters["frames"] = double(r.frames);
    state.counters["finished"] = r.finished ? 1.0 : 0.0;
}

// The shop played: the main one, or CATTERY_AUTOPLAY_SCENE's file (a layout being tried).
std::string Shop() {
    const char* scene = std::getenv("CATTERY_AUTOPLAY_SCENE");
    return scene && *scene ? std::string(scene) : MainScenePath().string();
}

// The shop at the game's 120 frames a second.
void BM_AutoplayShop(benchmark::State& state) {
    PlayWhole(state, Shop(), 120.0);
}
BENCHMARK(BM_AutoplayShop)->Unit(benchmark::kSecond)->Iterations(1);

// The same at 30 frames a second: a sim may run coarser frames.
void BM_AutoplayShop30fps(benchmark::State& state) {
    PlayWhole(state, Shop(), 30.0);
}
BENCHMARK(BM_AutoplayShop30fps)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
