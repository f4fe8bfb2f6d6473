/*
 * Drives the game in an SDL window until it is closed, quit from the menu or stopped by a limit in
 * the options. RunDesktop lends its local renderer and canvas pointer to the scene and the input
 * sink, and takes them back before returning. Each pass drains the events, measures the elapsed
 * time, fills the overlay, then either runs an engine frame or, when paused, redraws with the menu
 * on it, and finally swaps and waits. The paused flag decides who gets the events, while size and
 * toPixels convert window positions to pixels for both the menu and the overlay.
 */
#include "platform/render/Gl.h"
// epoxy first (see Gl.h).
#include "platform/app/DesktopLoop.h"

#include <SDL2/SDL.h>
#include <fmt/format.h>
#include <algorithm>
#include <cstdio>

#include "platform/app/Engine.h"
#include "platform/app/GlWindow.h"
#include "platform/app/PauseMenu.h"
#include "platform/core/Log.h"
#include "platform/input/InputSink.h"
#include "platform/input/JoystickSwitch.h"
#include "platform/input/KeyShortcut.h"
#include "platform/input/OnScreenJoystick.h"
#include "platform/render/Renderer.h"
#include "platform/render/UiBatch.h"
#include "platform/resources/Resources.h"
#include "platform/time/Time.h"
#include "platform/ui/CanvasPointer.h"
#include "platform/ui/Sprite.h"

namespace cattery {
namespace {

uint64_t RealMilliseconds() {
    return SDL_GetTicks64();
}

}  // namespace

void DrawJoystick(UiBatch& b, const JoystickView& v, glm::ivec2 drawable, glm::vec2 toPixels) {
    if (!v.visible) return;
    // Window y runs down from the top and drawable y up from the bottom. With a scale of 2 and a
    // drawable 800 high, window point (100, 50) becomes (200, 700).
    auto at = [&](glm::vec2 window) {
        return glm::vec2(window.x * toPixels.x, drawable.y - window.y * toPixels.y);
    };
    auto disc = [&](const char* sprite, glm::vec2 centre, float radius, Color fallback) {
        const glm::vec2 c = at(centre);
        // Scaled per axis like the centre, so the disc keeps its proportion to the window even if
        // the two factors differ.
        const glm::vec2 r(radius * toPixels.x, radius * toPixels.y);
        const auto sp = Resources::Load<Sprite>(sprite);
        if (sp && sp->texture)
            b.Quad(c - r, c + r, Color::White(), UITexture{sp->texture.get(), nullptr});
        else
            b.Quad(c - r, c + r, fallback);
    };
    disc(OnScreenJoystick::kBaseSprite, v.base, v.radius, Color(1.0f, 1.0f, 1.0f, 0.35f));
    disc(OnScreenJoystick::kKnobSprite, v.knob, v.knobRadius, Color(1.0f, 1.0f, 1.0f, 0.8f));
}

int RunDesktop(Engine& engine, GlWindow& window, InputSink* input, const DesktopOptions& options) {
    Time::SetRealClock(&RealMilliseconds);
    Renderer renderer(engine.scene());
    renderer.SetRenderScale(options.renderScale);
    engine.scene().AddSystem(&renderer);
    // The router offers presses to the scene's buttons and lists before the joystick.
    CanvasPointer canvasPointer(engine.scene());
    if (input) input->SetInterfacePointer(&canvasPointer);
    const JoystickGate joystickGate(engine.scene());
    if (options.report)
        Log::Info("window: {} driver, GL {}, x11 window {:#x}", window.videoDriver(), GlDescription(),
                  window.x11Window());

    const uint64_t freq = SDL_GetPerformanceFrequency();
    const uint64_t start = SDL_GetPerformanceCounter();
    uint64_t last = start;
    bool running = true, paused = false;
    int64_t framesShown = 0;
    PauseMenu menu;
    // Outside the drawable until the first motion event arrives.
    glm::vec2 mouse(-1.0f);
    // Asking for the current state does nothing, so onPause runs once per change, for example when
    // focus is lost while the menu is already up.
    auto setPaused = [&](bool p, const char* why) {
        if (p == paused) return;
        paused = p;
        if (options.onPause) options.onPause(p);
        if (options.report) Log::Info("{} ({})", p ? "paused" : "resumed", why);
    };
    // Everything laid out in drawable pixels follows the window's sizes as the window reports them.
    glm::ivec2 size(0), wsize(0);
    glm::vec2 toPixels(1.0f);
    auto relayout = [&] {
        if (window.drawableSize() == size && window.windowSize() == wsize) return;
        size = window.drawableSize();
        wsize = window.windowSize();
        // Drawable pixels per window unit: a window 400 units wide with 800 pixels gives 2. A zero
        // size falls back to 1 instead of dividing by zero.
        toPixels = {wsize.x > 0 ? float(size.x) / wsize.x : 1.0f,
                    wsize.y > 0 ? float(size.y) / wsize.y : 1.0f};
        menu.Layout(size);
        if (options.report) Log::Info("window: {} x {} pixels", size.x, size.y);
    };
    // Needed before the first event, since the menu's layout and the pointer conversion depend on
    // it.
    relayout();

    uint64_t measuredFrom = 0, measuredFrames = 0;
    while (running) {
        const uint64_t frameStart = SDL_GetPerformanceCounter();
        if (options.reportFps) {
            // Zero means counting has not begun. The first frame to start at least one second in
            // sets the mark and is itself counted.
            if (!measuredFrom && double(frameStart - start) / double(freq) >= 1.0) measuredFrom = frameStart;
            if (measuredFrom) ++measuredFrames;
        }
        // The last frame may have hidden or shown the joystick's object.
        if (input) input->SetOnScreenJoystick(joystickGate.onScreenAllowed());
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            // The queue is still drained after this; the check behind the event loop then leaves
            // before another frame is run.
            if (e.type == SDL_QUIT) {
                running = false;
                continue;
            }
            if (window.HandleEvent(e)) relayout();
            // Pausing here also sends this event and those queued behind it to the paused branch,
            // so the sink does not see them; onPause has to release what was held.
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                setPaused(true, "focus lost");
            // Auto-repeats skip these commands, so holding Esc does not flicker between paused and
            // running, but they still reach the sink while the game runs.
            if (e.type == SDL_KEYDOWN && !e.key.repeat) {
                if (e.key.keysym.sym == SDLK_F11) {
                    window.SetFullscreen(!window.fullscreen());
                    relayout();
                    continue;
                }
                // The scene's shortcuts first: Esc closes an open panel before it pauses.
                if (!paused && KeyShortcut::Press(engine.scene(), SDL_GetKeyName(e.key.keysym.sym))) {
                    if (options.report) Log::Info("key {} taps a button", SDL_GetKeyName(e.key.keysym.sym));
                    continue;
                }
                if (e.key.keysym.sym == SDLK_ESCAPE) {
                    setPaused(!paused, "Esc");
                    continue;
                }
                if (paused) {
                    const PauseMenu::Choice choice = PauseMenu::Key(e.key.keysym.sym);
                    if (choice == PauseMenu::Choice::Resume) setPaused(false, "key");
                    if (choice == PauseMenu::Choice::Quit) running = false;
                    // A key that resumed has already cleared paused, so without this it would fall
                    // through to the sink and act in the game as well.
                    if (choice != PauseMenu::Choice::None) continue;
                }
            }
            // Followed during play too, so the menu knows where the pointer is as soon as it
            // opens.
            if (e.type == SDL_MOUSEMOTION)
                mouse = {e.motion.x * toPixels.x, size.y - e.motion.y * toPixels.y};
            if (paused) {
                if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT) {
                    const glm::vec2 p(e.button.x * toPixels.x, size.y - e.button.y * toPixels.y);
                    const PauseMenu::Choice choice = menu.Click(p);
                    if (choice == PauseMenu::Choice::Resume) setPaused(false, "Resume");
                    if (choice == PauseMenu::Choice::Quit) running = false;
                }
                // Reached even when the click has just resumed the game, which keeps that click
                // from the sink.
                continue;
            }
            if (input) input->HandleEvent(e);
        }
        if (!running) break;

        const uint64_t now = SDL_GetPerformanceCounter();
        // A long stall (a dragged window, a debugger) is not a jump of game time.
        const float dt = std::min(0.1f, float(double(now - last) / double(freq)));
        // Updated in paused frames as well, so the time spent in the menu is not handed to the
        // game on resuming.
        last = now;
        renderer.SetScreen(size.x, size.y, 0);
        // The overlay has to be filled before the scene is drawn, which happens inside RunFrame
        // or, when paused, in DrawFrame.
        if (options.drawOverlay) options.drawOverlay(renderer.overlay(), size, toPixels);
        if (paused) {
            menu.Draw(renderer.overlay(), size, mouse);
            // Draws without Engine::RunFrame, so the scene does not advance and nothing is
            // committed to the store.
            renderer.DrawFrame();
        } else {
            // Input goes first so that the engine frame right after it acts on this pass's events.
            if (input) input->Frame(dt);
            engine.RunFrame(dt);
        }
        window.Swap();
        // Paused frames count too, as they are swapped like the others. The break skips the pacing
        // wait.
        if (options.quitAfterFrames > 0 && ++framesShown >= options.quitAfterFrames) {
            fmt::print("shown {} frames\n", framesShown);
            std::fflush(stdout);
            break;
        }

        if (options.quitAfter > 0.0 &&
            double(SDL_GetPerformanceCounter() - start) / double(freq) >= options.quitAfter) {
            if (options.report) Log::Info("quit after {} s", options.quitAfter);
            running = false;
        }
        const int fps = options.reportFps ? 0 : Time::targetFrameRate();
        if (fps > 0) {
            // Counted from the start of the frame, so its work is part of the budget. At 60 fps, 6
            // ms of work leaves about 10.7 ms: a 9 ms sleep, then spinning for the rest. A frame
            // that ran over leaves at once, and the next gets a full budget because no debt is
            // carried.
            const double target = double(frameStart) + double(freq) / fps;
            // Sleep most of the wait, spin the last millisecond: SDL_Delay is only millisecond-precise.
            for (;;) {
                const double left = (target - double(SDL_GetPerformanceCounter())) / double(freq);
                if (left <= 0.0) break;
                if (left > 0.002) SDL_Delay(Uint32((left - 0.001) * 1000.0));
            }
        }
    }
    if (options.reportFps) {
        // The frames counted began at measuredFrom; the last of them ended now.
        const double seconds = double(SDL_GetPerformanceCounter() - measuredFrom) / double(freq);
        if (measuredFrames > 0 && measuredFrom)
            fmt::print("frames: {} in {:.2f} s, mean frame {:.2f} ms, {:.1f} fps ({} x {} pixels)\n",
                       measuredFrames, seconds, seconds * 1e3 / double(measuredFrames),
                       double(measuredFrames) / seconds, size.x, size.y);
        else
            fmt::print("frames: none after the first second\n");
    }
    // The engine and the sink outlive this call but the renderer and the pointer do not, so both
    // must be detached before these locals are destroyed.
    if (input) input->SetInterfacePointer(nullptr);
    engine.scene().RemoveSystem(&renderer);
    Time::SetRealClock(nullptr);
    return 0;
}

}  // namespace cattery
