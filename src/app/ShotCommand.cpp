// The two commands that draw: `play` (the window) and `shot` (one frame off-screen to a PNG).
#include <SDL2/SDL.h>
#include <fmt/format.h>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "app/CommandLine.h"
#include "app/PlayerInput.h"
#include "app/Script.h"
#include "app/ScriptedInput.h"
#include "app/Startup.h"
#include "platform/app/DesktopLoop.h"
#include "platform/app/Engine.h"
#include "platform/app/GlWindow.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/LibraryNoise.h"
#include "platform/core/Log.h"
#include "platform/device/GamepadVibrator.h"
#include "platform/device/JavaBridge.h"
#include "platform/input/InputRouter.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/render/Camera.h"
#include "platform/render/ImageIO.h"
#include "platform/render/Renderer.h"
#include "platform/render/TextureDecode.h"
#include "platform/scene/Scene.h"
#include "platform/ui/FontAtlas.h"
#include "player/CameraFollow.h"
#include "player/PlayerController.h"
#include "settings/MultiHaptic.h"

namespace cattery {
// Where the window's joystick and scripted sticks go.
using PlayerJoystick = PlayerInputFor<PlayerController>;

std::unique_ptr<ScriptTarget> MakePlayerScriptTarget() {
    return std::make_unique<PlayerJoystick>();
}

int RunShot(const Options& o) {
    LibraryNoise::Show(o.verbose);
    // Off-screen unless the caller chose a driver: a shot never needs a display server.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!OutputFileOrReport(o.out, "--out")) return 1;
    std::vector<ScriptEvent> events;
    if (!LoadScriptOrReport(o, events)) return 1;
    std::string why;
    WindowOptions wo;
    wo.width = o.width;
    wo.height = o.height;
    wo.fitToDisplay = false;
    wo.hidden = true;
    auto window = GlWindow::Open(wo, &why);
    if (!window) {
        Log::Error("cattery shot: cannot render: {}", why);
        return 1;
    }
    // A save is only read: what the shot's frames write stays in memory.
    std::unique_ptr<PrefsStore> store;
    try {
        store = o.save.empty() ? PrefsStore::OpenMemory() : PrefsStore::OpenReadOnly(o.save);
    } catch (const std::exception& e) {
        Log::Error("cattery shot: {}", e.what());
        return 1;
    }
    Engine engine(*store);
    if (!StartScene(engine, o)) return 1;
    if (o.camera) {
        Camera* cam = Camera::main(engine.scene());
        if (!cam) {
            Log::Error("cattery shot: --camera: the scene has no main camera");
            return 1;
        }
        std::vector<CameraFollow*> followers;
        cam->sceneObject().GetComponents<CameraFollow>(followers);
        for (CameraFollow* f : followers)
            f->SetEnabled(false);
        const auto& c = *o.camera;
        cam->transform().SetPosition({c[0], c[1], c[2]});
        cam->transform().SetEulerAngles({c[3], c[4], 0.0f});
    }
    // Game code that places labels with WorldToScreenPoint sees the shot's size from the first frame.
    if (Camera* cam = Camera::main(engine.scene())) {
        cam->pixelWidth = o.width;
        cam->pixelHeight = o.height;
    }
    ScriptPlayer script(std::move(events), o.script.string());
    ScriptedInput input(engine.scene(), glm::vec2(o.width, o.height));
    const int64_t frames = std::llround(o.at * o.fps);
    // A shot at time 0 shows the scene after its start-up (Start, the first updates), as the window's
    // first frame does, not the objects as they were loaded: one frame of no time.
    const bool ran = frames == 0 ? RunScriptedFrames(engine, script, input, 1, 0.0f)
                                 : RunScriptedFrames(engine, script, input, frames, float(1.0 / o.fps));
    if (!ran) return 1;
    Image8 image;
    try {
        Renderer renderer(engine.scene());
        OffscreenTarget fb(o.width, o.height);
        renderer.SetScreen(o.width, o.height, fb.framebuffer());
        renderer.SetRenderScale(float(o.renderScale));
        renderer.DrawFrame();
        image.width = o.width;
        image.height = o.height;
        fb.ReadPixels(image.rgba);
    } catch (const std::exception& e) {
        Log::Error("cattery shot: {}", e.what());
        return 1;
    }
    if (!WritePng(o.out, image, &why)) {
        Log::Error("cattery shot: {}", why);
        return 1;
    }
    return 0;
}

int RunPlay(const Options& o) {
    LibraryNoise::Show(o.verbose);
    // The window and its GL context (mostly the GL driver loading and starting) open on a thread of their
    // own while this one reads the save and loads the scene, which needs no GL; then the context comes
    // over here. Nothing else starts SDL meanwhile, and while the opener keeps the graphics libraries
    // quiet only our own log lines reach stderr (see LibraryNoise).
    std::string why;
    std::unique_ptr<GlWindow> window;
    std::thread opener([&] {
        window = GlWindow::Open(WindowOptions{}, &why);
        if (window) window->ReleaseContext();
        // SDL frees what it keeps per thread (its error text, the current context) only for threads it
        // made itself.
        SDL_TLSCleanup();
    });
    struct Joined {
        std::thread& t;
        ~Joined() {
            if (t.joinable()) t.join();
        }
    } joined{opener};
    std::unique_ptr<PrefsStore> store = OpenSave(o);
    if (!store) return 1;
    int status = 0;
    // Gamepads and their rumble as the vibrator, and sound: each falls back to nothing when absent.
    GamepadVibrator vibrator(MultiHaptic::kPlayerClass);
    {
        Engine engine(*store);
        // The vibrator belongs to the engine's world, as the search paths and the seed do.
        JavaBridge::SetBackend(&vibrator);
        const bool started = StartScene(engine, o);
        // What the first frame would read before it draws is read while the window opens: the loaded
        // textures' pixels, and the interface font (found through fontconfig and parsed on first use).
        if (started) {
            DecodeTexturesAhead();
            FontAtlas::Default();
        }
        opener.join();
        // With no display SDL falls back to its offscreen driver: a window nobody sees is no window.
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if (window && window->videoDriver() == "offscreen" &&
            !(asked && std::string_view(asked) == "offscreen")) {
            window.reset();
            why = "no display: only the offscreen video driver is available";
        }
        if (window && !window->TakeContext()) {
            window.reset();
            why = fmt::format("cannot make the GL context current: {}", SDL_GetError());
        }
        if (!window) {
            fmt::print(
                stderr,
                "cattery: cannot open the game window ({}).\n"
                "`cattery sim` runs the game without a display; `cattery shot --out FILE.png` renders a "
                "frame.\n"
                "{}",
                why, o.verbose ? "" : "`--verbose` shows what the graphics libraries said.\n");
            return 1;
        }
        if (!started) return 1;
        // The sound device is looked for while the first frame draws; gamepads first, so SDL's subsystems
        // start on this thread before the probe's.
        InputRouter::InitGamepads();
        AudioDevice::OpenInBackground();
        PlayerJoystick player;
        InputRouter input(&player);
        const glm::ivec2 ws = window->windowSize();
        input.SetWindowSize(ws.x, ws.y);
        DesktopOptions d;
        d.quitAfter = o.quitAfter;
        d.quitAfterFrames = o.quitAfterFrames;
        d.report = o.quitAfter > 0.0;
        d.reportFps = o.reportFps;
        d.renderScale = float(o.renderScale);
        d.onPause = [&](bool paused) {
            if (paused) input.ReleaseAll();
        };
        d.drawOverlay = [&](UiBatch& overlay, glm::ivec2 drawable, glm::vec2 toPixels) {
            DrawJoystick(overlay, input.joystickView(), drawable, toPixels);
        };
        status = RunDesktop(engine, *window, &input, d);
    }
    AudioDevice::Close();
    // The engine is gone: its last frame's writes are queued; wait for them to reach the disk.
    if (!FlushOrReport(*store)) return 1;
    return status;
}

}  // namespace cattery
