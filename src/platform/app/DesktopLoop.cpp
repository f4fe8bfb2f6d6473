#include "platform/render/Gl.h"
// epoxy first (see Gl.h).
#include "platform/app/DesktopLoop.h"

#include <SDL2/SDL.h>
#include <algorithm>

#include "platform/app/Engine.h"
#include "platform/app/GlWindow.h"
#include "platform/core/Log.h"
#include "platform/input/InputSink.h"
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

// The pause menu, laid out in drawable pixels from the bottom left.
struct PauseMenu {
    struct Box {
        glm::vec2 min, max;
        bool Contains(glm::vec2 p) const {
            return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
        }
    };
    Box panel, resume, quit;
    float unit = 1.0f;

    void Layout(glm::ivec2 size) {
        unit = std::min(size.x / 720.0f, size.y / 1280.0f);
        const glm::vec2 c(size.x * 0.5f, size.y * 0.5f);
        const glm::vec2 half(230.0f * unit, 190.0f * unit);
        panel = {c - half, c + half};
        const glm::vec2 button(180.0f * unit, 42.0f * unit);
        resume = {c + glm::vec2(-button.x, 10.0f * unit - button.y),
                  c + glm::vec2(button.x, 10.0f * unit + button.y)};
        quit = {c + glm::vec2(-button.x, -100.0f * unit - button.y),
                c + glm::vec2(button.x, -100.0f * unit + button.y)};
    }

    void Draw(UiBatch& b, glm::ivec2 size, glm::vec2 mouse) const {
        b.Quad({0, 0}, glm::vec2(size), Color(0.18f, 0.12f, 0.2f, 0.45f));
        const float r = 6.0f * unit;
        b.Quad(panel.min - r, panel.max + r, Color(1.0f, 0.82f, 0.55f));
        b.Quad(panel.min, panel.max, Color(1.0f, 0.97f, 0.92f));
        b.Text({(panel.min.x + panel.max.x) * 0.5f, panel.max.y - 80.0f * unit}, "Paused", int(64 * unit),
               Color(0.45f, 0.3f, 0.36f));
        // The interface's pill button when the generated sprites are there, plain bars otherwise.
        const auto pill = Resources::Load<Sprite>("UI/button");
        auto button = [&](const Box& box, const char* label, Color base) {
            const bool hot = box.Contains(mouse);
            const Color c = hot ? Color(base.r * 0.9f, base.g * 0.9f, base.b * 0.9f) : base;
            if (pill && pill->texture) {
                b.Quad(box.min, box.max, c, UITexture{pill->texture.get(), nullptr});
            } else {
                b.Quad(box.min + glm::vec2(0, -5.0f * unit), box.max + glm::vec2(0, -5.0f * unit),
                       Color(base.r * 0.7f, base.g * 0.7f, base.b * 0.7f));
                b.Quad(box.min, box.max, c);
            }
            b.Text((box.min + box.max) * 0.5f + glm::vec2(0, 3.0f * unit), label, int(40 * unit),
                   Color::White());
        };
        button(resume, "Resume", Color(0.45f, 0.78f, 0.55f));
        button(quit, "Quit", Color(0.93f, 0.5f, 0.5f));
    }
};

}  // namespace

void DrawJoystick(UiBatch& b, const JoystickView& v, glm::ivec2 drawable, glm::vec2 toPixels) {
    if (!v.visible) return;
    auto at = [&](glm::vec2 window) {
        return glm::vec2(window.x * toPixels.x, drawable.y - window.y * toPixels.y);
    };
    auto disc = [&](const char* sprite, glm::vec2 centre, float radius, Color fallback) {
        const glm::vec2 c = at(centre);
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
    if (options.report)
        Log::Info("window: {} driver, GL {}, x11 window {:#x}", window.videoDriver(), GlDescription(),
                  window.x11Window());

    const uint64_t freq = SDL_GetPerformanceFrequency();
    const uint64_t start = SDL_GetPerformanceCounter();
    uint64_t last = start;
    bool running = true, paused = false;
    PauseMenu menu;
    glm::vec2 mouse(-1.0f);
    auto setPaused = [&](bool p, const char* why) {
        if (p == paused) return;
        paused = p;
        if (options.onPause) options.onPause(p);
        if (options.report) Log::Info("{} ({})", p ? "paused" : "resumed", why);
    };

    while (running) {
        const uint64_t frameStart = SDL_GetPerformanceCounter();
        const glm::ivec2 size = window.drawableSize();
        const glm::ivec2 wsize = window.windowSize();
        const glm::vec2 toPixels(wsize.x > 0 ? float(size.x) / wsize.x : 1.0f,
                                 wsize.y > 0 ? float(size.y) / wsize.y : 1.0f);
        menu.Layout(size);
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) {
                running = false;
                continue;
            }
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                setPaused(true, "focus lost");
            if (e.type == SDL_KEYDOWN && !e.key.repeat) {
                if (e.key.keysym.sym == SDLK_F11) {
                    window.SetFullscreen(!window.fullscreen());
                    continue;
                }
                if (e.key.keysym.sym == SDLK_ESCAPE) {
                    setPaused(!paused, "Esc");
                    continue;
                }
                if (paused && (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_SPACE)) {
                    setPaused(false, "key");
                    continue;
                }
                if (paused && e.key.keysym.sym == SDLK_q) {
                    running = false;
                    continue;
                }
            }
            if (e.type == SDL_MOUSEMOTION)
                mouse = {e.motion.x * toPixels.x, size.y - e.motion.y * toPixels.y};
            if (paused) {
                if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT) {
                    const glm::vec2 p(e.button.x * toPixels.x, size.y - e.button.y * toPixels.y);
                    if (menu.resume.Contains(p)) setPaused(false, "Resume");
                    if (menu.quit.Contains(p)) running = false;
                }
                continue;
            }
            if (input) input->HandleEvent(e);
        }
        if (!running) break;

        const uint64_t now = SDL_GetPerformanceCounter();
        // A long stall (a dragged window, a debugger) is not a jump of game time.
        const float dt = std::min(0.1f, float(double(now - last) / double(freq)));
        last = now;
        renderer.SetScreen(size.x, size.y, 0);
        if (options.drawOverlay) options.drawOverlay(renderer.overlay(), size, toPixels);
        if (paused) {
            menu.Draw(renderer.overlay(), size, mouse);
            renderer.DrawFrame();
        } else {
            if (input) input->Frame(dt);
            engine.RunFrame(dt);
        }
        window.Swap();

        if (options.quitAfter > 0.0 &&
            double(SDL_GetPerformanceCounter() - start) / double(freq) >= options.quitAfter) {
            if (options.report) Log::Info("quit after {} s", options.quitAfter);
            running = false;
        }
        const int fps = Time::targetFrameRate();
        if (fps > 0) {
            const double target = double(frameStart) + double(freq) / fps;
            // Sleep most of the wait, spin the last millisecond: SDL_Delay is only millisecond-precise.
            for (;;) {
                const double left = (target - double(SDL_GetPerformanceCounter())) / double(freq);
                if (left <= 0.0) break;
                if (left > 0.002) SDL_Delay(Uint32((left - 0.001) * 1000.0));
            }
        }
    }
    if (input) input->SetInterfacePointer(nullptr);
    engine.scene().RemoveSystem(&renderer);
    Time::SetRealClock(nullptr);
    return 0;
}

}  // namespace cattery
