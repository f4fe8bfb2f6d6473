// The renderer on the software driver (SDL_VIDEODRIVER=offscreen, llvmpipe), on the main scene.
//   BM_SubmitFrame      main-thread CPU time to build and submit one frame (goal: 0.5 ms or less)
//   BM_FloorScene/N     whole frames at 720 x 1280, finished, the scene drawn at N % of that on each axis
//                       (goal: 120 fps or more; the "fps" counter)
//   BM_FinishedShopFrame/N  as BM_FloorScene/N on the finished shop of CATTERY_BENCH_SAVE=FILE (read only)
//                       (goal: 120 fps or more at /100); BM_FinishedShop10Frames and 40Frames the same
//                       over fixed numbers of frames, for instruction counts
//   BM_FirstFrame       video start, window, GL context, scene load, first frame drawn (goal: 500 ms)
//   BM_GeneticPanel/N   whole frames as BM_FloorScene/100 with the genetics panel closed (0) or open with
//                       its 12 cells (1) (goal: open at most 1.3 x the closed frame); the portraits of
//                       the cells the list shows are live, those scrolled out of view are not drawn
// Run on two cores as `LP_NUM_THREADS=2 taskset -c 0,1 build/release/bench/bench_render`.
// The software driver shades vertices and sets up triangles on the thread that submits, and
// BM_SubmitFrame counts that. With `mesa_glthread=true` the driver does that work on a thread of its own
// and BM_SubmitFrame is then our own part alone: building the frame and recording its GL calls. The game
// leaves the GL thread off: it does not make frames faster here, and it makes their times uneven.
// CATTERY_BENCH_SCENE=FILE measures another scene than the main one.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "app/CommandLine.h"
#include "app/Registration.h"
#include "genetics/GeneticSave.h"
#include "platform/app/Engine.h"
#include "platform/app/GlWindow.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"

namespace cattery {
namespace {

struct Fixture {
    std::unique_ptr<GlWindow> window;
    std::unique_ptr<PrefsStore> store;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<OffscreenTarget> target;

    // save: a save file opened read-only (what the frames write stays in memory), or empty for a new game.
    bool Open(benchmark::State& state, const char* save = nullptr) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        RegisterAllTypes();
        std::string why;
        WindowOptions o;
        o.hidden = true;
        o.fitToDisplay = false;
        window = GlWindow::Open(o, &why);
        if (!window) {
            state.SkipWithError(("no GL: " + why).c_str());
            return false;
        }
        try {
            store = save ? PrefsStore::OpenReadOnly(save) : PrefsStore::OpenMemory();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return false;
        }
        engine = std::make_unique<Engine>(*store);
        engine->LoadScene(std::getenv("CATTERY_BENCH_SCENE")
                              ? std::filesystem::path(std::getenv("CATTERY_BENCH_SCENE"))
                              : MainScenePath());
        for (int i = 0; i < 120; ++i)
            engine->RunFrame(1.0f / 120.0f);
        renderer = std::make_unique<Renderer>(engine->scene());
        target = std::make_unique<OffscreenTarget>(720, 1280, 1);
        renderer->SetScreen(target->width(), target->height(), target->framebuffer());
        renderer->DrawFrame();
        glFinish();
        return true;
    }
};

void BM_SubmitFrame(benchmark::State& state) {
    Fixture f;
    if (!f.Open(state)) return;
    for (auto _ : state) {
        f.renderer->DrawFrame();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["draw_calls"] = f.renderer->stats().drawCalls;
    state.counters["triangles"] = double(f.renderer->stats().triangles);
    state.counters["static_rebuilds"] = f.renderer->stats().staticRebuilds;
}
BENCHMARK(BM_SubmitFrame)->Unit(benchmark::kMillisecond);

// Runs and draws one frame per iteration and reports where a frame's time goes: the game's update,
// building and submitting the frame, and waiting for the driver to finish drawing it.
void TimeFrames(Fixture& f, benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Clock::duration update{}, submit{}, finish{};
    timespec cpu0{}, cpu1{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        f.engine->RunFrame(1.0f / 120.0f);
        const auto t1 = Clock::now();
        f.renderer->DrawFrame();
        const auto t2 = Clock::now();
        glFinish();
        const auto t3 = Clock::now();
        update += t1 - t0;
        submit += t2 - t1;
        finish += t3 - t2;
    }
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    // The process's CPU time a frame, the driver's rasteriser threads included: the work a frame costs,
    // which a loaded machine stretches less than the wall-clock times.
    state.counters["cpu_ms"] =
        (double(cpu1.tv_sec - cpu0.tv_sec) * 1e3 + double(cpu1.tv_nsec - cpu0.tv_nsec) * 1e-6) / n;
    auto ms = [&](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / n; };
    state.counters["update_ms"] = ms(update);
    state.counters["submit_ms"] = ms(submit);
    state.counters["finish_ms"] = ms(finish);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = f.renderer->stats().drawCalls;
    state.counters["static_shadow_draws"] = f.renderer->stats().staticShadowDraws;
    state.counters["static_rebuilds"] = f.renderer->stats().staticRebuilds;
    state.counters["instances"] = f.renderer->stats().instances;
    state.counters["shadow_casters"] = f.renderer->stats().shadowCasters;
}

void BM_FloorScene(benchmark::State& state) {
    Fixture f;
    if (!f.Open(state)) return;
    f.renderer->SetRenderScale(float(state.range(0)) / 100.0f);
    TimeFrames(f, state);
}
// The argument is the render scale in percent: the scene's resolution on each axis, the interface always
// at the full 720 x 1280.
BENCHMARK(BM_FloorScene)->Arg(100)->Arg(75)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// The finished shop: every zone, room and bed of a save the autoplay finished (CATTERY_BENCH_SAVE=FILE,
// e.g. made by `cattery sim --autoplay --save FILE`), its customers and helpers at work, at 720 x 1280.
void BM_FinishedShopFrame(benchmark::State& state) {
    const char* save = std::getenv("CATTERY_BENCH_SAVE");
    if (!save) {
        state.SkipWithError("CATTERY_BENCH_SAVE=FILE names the finished shop's save");
        return;
    }
    Fixture f;
    if (!f.Open(state, save)) return;
    f.renderer->SetRenderScale(float(state.range(0)) / 100.0f);
    TimeFrames(f, state);
    state.counters["triangles"] = double(f.renderer->stats().triangles);
}
BENCHMARK(BM_FinishedShopFrame)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
// Fixed numbers of frames, for instruction counts a loaded machine does not move: the difference of the
// totals of `valgrind --tool=callgrind` over the two runs, divided by 30, is a frame's count, the
// driver's threads included.
void BM_FinishedShop10Frames(benchmark::State& state) {
    BM_FinishedShopFrame(state);
}
void BM_FinishedShop40Frames(benchmark::State& state) {
    BM_FinishedShopFrame(state);
}
BENCHMARK(BM_FinishedShop10Frames)->Arg(100)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FinishedShop40Frames)->Arg(100)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GeneticPanel(benchmark::State& state) {
    Fixture f;
    if (!f.Open(state)) return;
    GeneticSave* panel = nullptr;
    if (SceneObject* o = f.engine->scene().Find("GeneticSave")) panel = o->GetComponent<GeneticSave>();
    if (!panel) {
        state.SkipWithError("the scene has no GeneticSave object");
        return;
    }
    if (state.range(0)) panel->ShowPanel(nullptr, 1);
    f.engine->RunFrame(1.0f / 120.0f);
    f.renderer->DrawFrame();
    glFinish();
    TimeFrames(f, state);
    state.counters["mask_draws"] = f.renderer->stats().maskDraws;
    state.counters["cells"] = double(panel->allCell.size());
}
// On a loaded machine compare medians with the two interleaved, so a change of load weighs on both:
// --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true.
BENCHMARK(BM_GeneticPanel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    RegisterAllTypes();
    for (auto _ : state) {
        std::string why;
        auto window = GlWindow::Open(WindowOptions{}, &why);
        if (!window) {
            state.SkipWithError(("no GL: " + why).c_str());
            return;
        }
        auto store = PrefsStore::OpenMemory();
        {
            Engine engine(*store);
            engine.LoadScene(MainScenePath());
            Renderer renderer(engine.scene());
            const glm::ivec2 size = window->drawableSize();
            renderer.SetScreen(size.x, size.y, 0);
            engine.scene().AddSystem(&renderer);
            engine.RunFrame(1.0f / 120.0f);
            window->Swap();
            glFinish();
            state.PauseTiming();
            engine.scene().RemoveSystem(&renderer);
        }
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace cattery

BENCHMARK_MAIN();
