#pragma once
// The sun's shadow map over what the main camera sees. The static casters' depth (the costly part) is
// drawn into a map of its own only when the sun's box or the static batches change, and copied under the
// moving casters each frame.
#include <glm/glm.hpp>

#include "platform/render/DrawList.h"
#include "platform/render/Gl.h"

namespace cattery {

class Camera;
class GpuCache;
class Light;
class StaticBatches;
struct RenderStats;

class ShadowPass {
public:
    ShadowPass();
    ~ShadowPass();
    ShadowPass(const ShadowPass&) = delete;
    ShadowPass& operator=(const ShadowPass&) = delete;

    // Adds this frame's shadow passes to the list; returns the sun's view-projection.
    glm::mat4 Build(const Camera& main, const Light& light, DrawList& draws, const StaticBatches& statics,
                    GpuCache& gpu);
    // Draws what Build planned, after the list's upload. Leaves culling, the polygon offset and the
    // scissor test as it found them (back faces, both off) and the map's framebuffer bound.
    void Draw(const DrawList& draws, RenderStats& stats);

    // The moving casters Build put in this frame's map.
    int movingCasters() const { return movingCasters_; }
    // The map the lit shaders sample, with depth comparison.
    GLuint texture() const { return shadowTex_; }

private:
    GLuint depth_ = 0;
    GLint depthViewProj_ = -1;
    GLuint shadowTex_ = 0, shadowFbo_ = 0;
    // The static casters' depth alone, copied into shadowTex_ each frame before the moving casters.
    GLuint staticShadowTex_ = 0, staticShadowFbo_ = 0;
    int size_ = 512;
    glm::mat4 cachedViewProj_{0.0f};
    uint64_t cachedStaticSignature_ = 0;
    // This frame's plan.
    glm::mat4 viewProj_{1.0f};
    uint64_t staticSignature_ = 0;
    bool redrawStatic_ = false;
    int movingCasters_ = 0;
    DrawList::Pass staticPass_{0, 0}, movingPass_{0, 0};
};

}  // namespace cattery
