#pragma once
// What is drawn over the scene into the screen's framebuffer, blended and without depth: the scene itself
// when it was drawn below the screen's resolution (filtered up), then every canvas in draw order fitted to
// the screen, then the overlay in screen pixels. The canvases are gathered before the cameras draw, so
// that a camera whose target nothing shows can be left out and the scene under opaque parts of the
// interface is not shaded.
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/render/Gl.h"
#include "platform/render/UiBatch.h"

namespace cattery {

class Canvas;
class GpuCache;
class Graphic;
class Scene;
class Texture;
struct RenderStats;

class InterfacePass {
public:
    InterfacePass();
    ~InterfacePass();
    InterfacePass(const InterfacePass&) = delete;
    InterfacePass& operator=(const InterfacePass&) = delete;

    // The scaled scene over the whole screen, filtered; a quad rather than a blit, which a multisampled
    // screen would refuse.
    void DrawSceneToScreen(GLuint sceneTexture, RenderStats& stats);
    // Rebuilds what changed and batches every canvas for a screen of `screen` pixels; finds the
    // textures shown and where the interface is opaque.
    void Collect(const Scene& scene, glm::vec2 screen, GpuCache& gpu);
    // Whether a graphic collected this frame draws with `t`.
    bool Shows(const Texture* t) const;
    // Sets the depth of the bound framebuffer, `target` pixels that are drawn up to a screen of `screen`
    // pixels, to the nearest wherever the collected interface will cover it opaque, so that what is drawn
    // there next is not shaded. Depth testing is left on with GL_LEQUAL.
    void MaskOpaque(glm::vec2 screen, glm::ivec2 target, RenderStats& stats);
    // Window pixels (y up) the collected interface paints opaque, contained ones dropped.
    const std::vector<glm::ivec4>& opaqueRects() const { return opaque_; }
    // The collected canvases and the overlay, on a screen of `screen` pixels, each graphic left out
    // where an opaque one drawn later covers it (the screen's depth buffer is used for that); leaves
    // blending off and depth writes on.
    void Draw(const UiBatch& overlay, glm::vec2 screen, GpuCache& gpu, RenderStats& stats);

private:
    struct CanvasBatch {
        UiBatch batch;
        glm::mat4 proj{1.0f};
    };
    struct Occluder {
        glm::ivec4 rect;
        uint32_t slot;  // the graphic's place in the frame's drawing order
    };
    void AddMaskRect(glm::vec2 a, glm::vec2 b, float ndcDepth);
    // The mask vertices at their depths, into the bound framebuffer of `target` pixels.
    void DrawMask(glm::vec2 target, RenderStats& stats);
    void DrawBatch(const UiBatch& batch, const glm::mat4& proj, GpuCache& gpu, RenderStats& stats);

    GLuint program_ = 0;
    GLint projection_ = -1, texture_ = -1;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
    size_t capacity_ = 0, indexCapacity_ = 0;
    GLuint quadVao_ = 0, quadVbo_ = 0;
    std::vector<Canvas*> canvases_;
    std::vector<Graphic*> graphics_;
    std::vector<CanvasBatch> batches_;  // the first `used_` hold this frame's canvases; kept for capacity
    size_t used_ = 0;
    std::vector<const Texture*> shown_;
    std::vector<glm::ivec4> opaque_, quads_;
    std::vector<Occluder> occluders_;
    std::vector<const Texture*> opaqueTargets_;
    bool depthOrdered_ = false;
    GLuint maskProgram_ = 0;
    GLint maskProjection_ = -1;
    GLuint maskVao_ = 0, maskVbo_ = 0;
    size_t maskCapacity_ = 0;
    std::vector<glm::vec3> maskVertices_;
};

}  // namespace cattery
