#include "platform/render/Gl.h"
// epoxy before SDL: SDL_syswm.h can pull in the system GL headers.
#include "platform/app/GlWindow.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <fmt/format.h>
#include <algorithm>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/core/LibraryNoise.h"
// Last: Xlib's macros (None, Bool, Status) would reach the headers above.
#if defined(SDL_VIDEO_DRIVER_X11)
#include <epoxy/glx.h>
#endif

namespace cattery {

GlWindow::DriverAllocations::DriverAllocations() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
}

GlWindow::DriverAllocations::~DriverAllocations() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
}

#if defined(__SANITIZE_ADDRESS__)
// The driver's threads keep blocks of their own too; those are named by the driver's libraries, which
// stay loaded in sanitizer builds (see ~GlWindow) so the report can tell them apart from ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libgallium\nleak:libLLVM\nleak:libEGL_mesa.so\nleak:libGLX_mesa.so\n";
}
#endif

namespace {

// How long a window manager may take to put a window in full screen before we do it ourselves.
constexpr Uint32 kFullscreenWaitMs = 250;

bool TryContext(SDL_Window* w, bool es, void** out) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    *out = SDL_GL_CreateContext(w);
    if (!*out) return false;
    // "At least": Mesa answers a 3.3 core request with 4.5 core.
    const int version = epoxy_gl_version();
    if (version >= (es ? 30 : 33) && epoxy_is_desktop_gl() == !es) return true;
    SDL_GL_DeleteContext(*out);
    *out = nullptr;
    return false;
}

}  // namespace

std::unique_ptr<GlWindow> GlWindow::Open(const WindowOptions& o, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return nullptr;
    };
    [[maybe_unused]] const DriverAllocations driver;
    // SDL tries its drivers in turn, and the libraries behind them say why they cannot run.
    [[maybe_unused]] const LibraryNoise quiet;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(fmt::format("no display: {}", SDL_GetError()));
    std::unique_ptr<GlWindow> win(new GlWindow());
    win->driver_ = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";

    int w = o.width, h = o.height;
    SDL_Rect usable;
    if (o.fitToDisplay && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        // Leave room for the title bar and keep the portrait shape.
        const double s = std::min({1.0, 0.92 * usable.h / double(h), 0.95 * usable.w / double(w)});
        w = std::max(1, int(w * s));
        h = std::max(1, int(h * s));
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    if (o.samples > 1) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, o.samples);
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    win->window_ =
        SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!win->window_) return fail(fmt::format("cannot open a window: {}", SDL_GetError()));
    if (!TryContext(win->window_, false, &win->context_) && !TryContext(win->window_, true, &win->context_))
        return fail(fmt::format("no OpenGL 3.3 or OpenGL ES 3.0 context on the \"{}\" video driver: {}",
                                win->driver_, SDL_GetError()));
    SDL_GL_MakeCurrent(win->window_, win->context_);
    // Frame pacing is ours: vsync would tie the frame rate to the display.
    SDL_GL_SetSwapInterval(0);
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(win->window_, &info) && info.subsystem == SDL_SYSWM_X11 &&
        epoxy_has_glx(info.info.x11.display) && glXGetCurrentContext()) {
        win->glxDisplay_ = glXGetCurrentDisplay();
        win->glxDrawable_ = glXGetCurrentDrawable();
    }
#endif
    win->Refresh();
    return win;
}

GlWindow::~GlWindow() {
    [[maybe_unused]] const DriverAllocations driver;
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
#if !defined(__SANITIZE_ADDRESS__)
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
#endif
}

glm::ivec2 GlWindow::GlDrawableSize() const {
#if defined(SDL_VIDEO_DRIVER_X11)
    // SDL's own figure is what it last asked for or was told: without a window manager, full screen
    // changes it while the window stays as it was. X servers answer this for a plain window too (GLX 1.2
    // windows have no GLX drawable of their own).
    if (glxDisplay_) {
        unsigned w = 0, h = 0;
        auto* d = static_cast<Display*>(glxDisplay_);
        glXQueryDrawable(d, glxDrawable_, GLX_WIDTH, &w);
        glXQueryDrawable(d, glxDrawable_, GLX_HEIGHT, &h);
        if (w > 0 && h > 0) return {int(w), int(h)};
    }
#endif
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

bool GlWindow::Refresh() {
    int sw = 0, sh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &sw, &sh);
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    const glm::ivec2 drawable = GlDrawableSize();
    // Window units per pixel from SDL's two figures, which agree with each other even when both are stale.
    const glm::ivec2 size =
        dw > 0 && dh > 0 && drawable != glm::ivec2(dw, dh)
            ? glm::ivec2(glm::round(glm::vec2(drawable) * glm::vec2(sw, sh) / glm::vec2(dw, dh)))
            : glm::ivec2(sw, sh);
    const bool changed = drawable != drawable_ || size != size_;
    drawable_ = drawable;
    size_ = size;
    return changed;
}

bool GlWindow::HandleEvent(const SDL_Event& e) {
    if (e.type == SDL_DISPLAYEVENT) return Refresh();
    if (e.type != SDL_WINDOWEVENT || e.window.windowID != SDL_GetWindowID(window_)) return false;
    switch (e.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            return Refresh();
        default:
            return false;
    }
}

void GlWindow::ReleaseContext() {
    SDL_GL_MakeCurrent(window_, nullptr);
}

bool GlWindow::TakeContext() {
    return SDL_GL_MakeCurrent(window_, context_) == 0;
}

void GlWindow::Swap() {
    SDL_GL_SwapWindow(window_);
}

void GlWindow::SetFullscreen(bool on) {
    if (on == fullscreen_) return;
    if (ownFullscreen_) {
        SDL_SetWindowSize(window_, windowedSize_.x, windowedSize_.y);
        SDL_SetWindowPosition(window_, windowedPosition_.x, windowedPosition_.y);
        ownFullscreen_ = fullscreen_ = false;
        Refresh();
        return;
    }
    const glm::ivec2 before = GlDrawableSize();
    if (on) {
        SDL_GetWindowPosition(window_, &windowedPosition_.x, &windowedPosition_.y);
        windowedSize_ = size_;
    }
    // Once nobody granted full screen, nobody will: later toggles skip the SDL request and its wait.
    if (on && noWindowManager_ && glxDisplay_) {
        SDL_Rect display;
        if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &display) == 0) {
            SDL_SetWindowPosition(window_, display.x, display.y);
            SDL_SetWindowSize(window_, display.w, display.h);
            ownFullscreen_ = fullscreen_ = true;
            Refresh();
            return;
        }
    }
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
    SDL_Rect display;
    if (fullscreen_ && on && glxDisplay_ &&
        SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &display) == 0) {
        // A window manager resizes the window in its own time; without one nothing ever does.
        const Uint64 end = SDL_GetTicks64() + kFullscreenWaitMs;
        bool granted = before == glm::ivec2(display.w, display.h);
        while (!granted && SDL_GetTicks64() < end) {
            SDL_Delay(10);
            granted = GlDrawableSize() != before;
        }
        if (!granted) {
            noWindowManager_ = true;
            SDL_SetWindowFullscreen(window_, 0);
            SDL_SetWindowPosition(window_, display.x, display.y);
            SDL_SetWindowSize(window_, display.w, display.h);
            ownFullscreen_ = true;
        }
    }
    Refresh();
}

unsigned long GlWindow::x11Window() const {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) return info.info.x11.window;
#endif
    return 0;
}

}  // namespace cattery
