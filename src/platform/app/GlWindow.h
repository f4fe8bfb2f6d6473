#pragma once
// An SDL window with a current GL context: OpenGL 3.3 core or newer, else OpenGL ES 3.0. Works under
// X11/Wayland and with SDL_VIDEODRIVER=offscreen (EGL, no display server), where the window is never
// seen and drawing goes to framebuffers of our own.
#include <glm/glm.hpp>
#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace cattery {

struct WindowOptions {
    std::string title = "Cattery";
    // The phone layout; shrunk, keeping its shape, to fit the display.
    int width = 720;
    int height = 1280;
    bool fitToDisplay = true;
    bool hidden = false;
    int samples = 0;  // multisampling of the window's framebuffer; 0 off
};

class GlWindow {
public:
    // While one lives, what the GL driver allocates is left out of the leak report of sanitizer builds:
    // the driver keeps blocks from its start, and from its mipmap blits, for the life of the process and
    // frees them in no way we can call. Put one round driver calls that make such blocks.
    struct DriverAllocations {
        DriverAllocations();
        ~DriverAllocations();
        DriverAllocations(const DriverAllocations&) = delete;
        DriverAllocations& operator=(const DriverAllocations&) = delete;
    };

    // Null with `error` set when there is no display or no usable GL context.
    static std::unique_ptr<GlWindow> Open(const WindowOptions& options, std::string* error);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;
    // Pixels of the framebuffer GL draws into (may differ from window units on high-density displays),
    // and the window's size in the units pointer events come in, as of the last change seen.
    glm::ivec2 drawableSize() const { return drawable_; }
    glm::ivec2 windowSize() const { return size_; }
    // Reads both sizes again after an event that may have changed them (a resize, a move to another
    // display, a display change); true when they changed.
    bool HandleEvent(const SDL_Event& e);
    void Swap();
    // The context is current on one thread at a time: a thread that opened the window for another lets
    // go of it, and the thread that draws takes it (false with SDL's error when it cannot).
    void ReleaseContext();
    bool TakeContext();
    // Full screen on the window's display, or back. On X11 with no window manager to grant it, the window
    // itself is moved over the whole display and back (SDL would report the display's size for a window
    // that never changed).
    void SetFullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }
    // "x11", "wayland", "offscreen", ...
    const std::string& videoDriver() const { return driver_; }
    // The X11 window id; 0 on other drivers.
    unsigned long x11Window() const;

private:
    GlWindow() = default;
    // The size of the drawable GL really draws into: asked of the X server under GLX, SDL's otherwise.
    glm::ivec2 GlDrawableSize() const;
    bool Refresh();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool fullscreen_ = false;
    std::string driver_;
    glm::ivec2 drawable_{0};
    glm::ivec2 size_{0};
    // GLX's display and drawable when SDL draws through GLX; null otherwise.
    void* glxDisplay_ = nullptr;
    unsigned long glxDrawable_ = 0;
    // Full screen by our own hand (no window manager), and the placement to go back to.
    bool ownFullscreen_ = false;
    bool noWindowManager_ = false;  // a full-screen request once went ungranted
    glm::ivec2 windowedPosition_{0};
    glm::ivec2 windowedSize_{0};
};

}  // namespace cattery
