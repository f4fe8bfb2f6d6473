#pragma once
// An SDL window with a current GL context: OpenGL 3.3 core or newer, else OpenGL ES 3.0. Works under
// X11/Wayland and with SDL_VIDEODRIVER=offscreen (EGL, no display server), where the window is never
// seen and drawing goes to framebuffers of our own.
#include <glm/glm.hpp>
#include <memory>
#include <string>

struct SDL_Window;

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
    // Null with `error` set when there is no display or no usable GL context.
    static std::unique_ptr<GlWindow> Open(const WindowOptions& options, std::string* error);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    SDL_Window* sdl() const { return window_; }
    // Pixels of the framebuffer (may differ from window units on high-density displays).
    glm::ivec2 drawableSize() const;
    glm::ivec2 windowSize() const;
    void Swap();
    void SetFullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }
    // "x11", "wayland", "offscreen", ...
    const std::string& videoDriver() const { return driver_; }
    // The X11 window id; 0 on other drivers.
    unsigned long x11Window() const;

private:
    GlWindow() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool fullscreen_ = false;
    std::string driver_;
};

}  // namespace cattery
