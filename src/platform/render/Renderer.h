#pragma once
// The scene renderer (OpenGL 3.3 core or GLES 3.0; a context must be current while it lives).
//
// A frame: a shadow map of the sun over what the main camera sees, then every camera with a render
// target, then the main camera into the given framebuffer, then the interface canvases and the overlay.
// Software GL pays for every draw call, so static filters are merged into one mesh per texture and the
// other filters are drawn instanced, one call per model and texture.
#include <cstdint>
#include <memory>

#include "platform/render/UiBatch.h"
#include "platform/scene/SceneSystem.h"

namespace cattery {

class Scene;

struct RenderStats {
    int drawCalls = 0;
    int instances = 0;          // filters drawn by the main camera, static ones included
    int64_t triangles = 0;      // sent by every pass of the last frame, shadow passes included
    int staticRebuilds = 0;     // since the renderer was made
    int staticShadowDraws = 0;  // times the static casters' shadow depth was drawn, since then
    int maskDraws = 0;          // of drawCalls: the depth masks under the opaque interface
    int shadowCasters = 0;      // moving filters drawn into the last frame's shadow map
};

class Renderer : public SceneSystem {
public:
    explicit Renderer(Scene& scene);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Where Render() (the scene's hook after LateUpdate) draws the main camera: framebuffer 0 is the
    // window. The main camera's pixel size follows.
    void SetScreen(int width, int height, uint32_t framebuffer = 0);
    // The main camera's share of the screen's resolution on each axis (0.25 to 1): below 1 the scene is
    // drawn smaller and filtered up to the screen, and the interface stays sharp. Fill rate is what a
    // software renderer on few cores runs out of first.
    void SetRenderScale(float scale);
    float renderScale() const;
    void Render() override;
    void DrawFrame();

    // Drawn over everything in screen pixels (y up) after the next frame, then cleared.
    UiBatch& overlay() { return overlay_; }
    const RenderStats& stats() const { return stats_; }

    struct Impl;

private:
    void DrawFrameImpl();
    Scene& scene_;
    std::unique_ptr<Impl> impl_;
    UiBatch overlay_;
    RenderStats stats_;
};

// A framebuffer of its own for drawing without a window (screenshots, benchmarks), multisampled when
// samples > 1 and resolved on reading.
class OffscreenTarget {
public:
    OffscreenTarget(int width, int height, int samples = 4);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    uint32_t framebuffer() const { return fbo_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // RGBA rows from the top, as image files keep them.
    void ReadPixels(std::vector<uint8_t>& rgba);

private:
    int width_, height_;
    uint32_t fbo_ = 0, color_ = 0, depth_ = 0;
    uint32_t resolveFbo_ = 0, resolveColor_ = 0;
};

// What the current context is, for messages: "4.5 (Core Profile) Mesa 22.3.6, llvmpipe (LLVM 15.0.6, 256
// bits)".
std::string GlDescription();
// True for a GLES context (shaders then start with "#version 300 es").
bool GlIsEs();

}  // namespace cattery
