#pragma once
// What is drawn over the scene into the screen's framebuffer, blended and without depth: the scene itself
// when it was drawn below the screen's resolution (filtered up), then every canvas in draw order fitted to
// the screen, then the overlay in screen pixels.
#include <cstddef>
#include <glm/glm.hpp>
#include <vector>

#include "platform/render/Gl.h"
#include "platform/render/UiBatch.h"

namespace cattery {

class Canvas;
class GpuCache;
class Graphic;
class Scene;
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
    // The canvases and the overlay, on a screen of `screen` pixels; leaves blending off.
    void Draw(const Scene& scene, const UiBatch& overlay, glm::vec2 screen, GpuCache& gpu,
              RenderStats& stats);

private:
    void DrawBatch(const UiBatch& batch, const glm::mat4& proj, GpuCache& gpu, RenderStats& stats);

    GLuint program_ = 0;
    GLint projection_ = -1, texture_ = -1;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
    size_t capacity_ = 0, indexCapacity_ = 0;
    GLuint quadVao_ = 0, quadVbo_ = 0;
    std::vector<Canvas*> canvases_;
    std::vector<Graphic*> graphics_;
    UiBatch batch_;
};

}  // namespace cattery
