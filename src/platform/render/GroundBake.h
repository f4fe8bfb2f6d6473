#pragma once
// The ground (the static batches flat on the floor that cast no shadow: floors, rugs, mats) lit and shadowed
// by what stands still, drawn once from above into a texture over its extent and drawn again only when the
// static batches or the sun change. A frame then draws the ground with one lookup of that texture, and
// draws it lit as before only where something that moves may throw its shadow on it: the screen area
// of each moving caster's sweep along the sun is marked in the stencil buffer first.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/render/DrawList.h"
#include "platform/render/GpuCache.h"

namespace cattery {

class Light;
class StaticBatches;
struct LitProgram;
struct RenderStats;

class GroundBake {
public:
    GroundBake();
    ~GroundBake();
    GroundBake(const GroundBake&) = delete;
    GroundBake& operator=(const GroundBake&) = delete;

    // Bakes again when the static batches or the light changed since the last bake, a step a frame
    // (the static casters' shadow, a band of the ground, ..., the mipmaps: a frame's share of the work,
    // not all of it at an unlock); not ready() until the last step. The lit programs draw the ground,
    // with the bake's own shadow map of the static casters. Leaves program, framebuffer and viewport
    // to the caller. Without ground or a light there is nothing baked.
    void Update(const StaticBatches& statics, const Light* light, const LitProgram& textured,
                const LitProgram& plain, GpuCache& gpu, RenderStats& stats);
    bool ready() const { return ready_; }
    GLuint texture() const { return colorTex_; }
    // x0, z0, 1 / width, 1 / depth: world x and z to the texture's coordinates.
    glm::vec4 rect() const { return rect_; }

    // Sets 1 in the stencil of the framebuffer bound where the sweep of each sphere (centre, radius)
    // along the sun down to `lowest` covers the screen. Writes no colour and no depth.
    void Mark(const glm::mat4& viewProj, const std::vector<glm::vec4>& casters, glm::vec3 sunDirection,
              float lowest);

    // The frames a bake takes.
    static constexpr int kBands = 4;
    static constexpr int kSteps = kBands + 2;

private:
    void Start(glm::vec3 lo, glm::vec3 hi, glm::vec3 castersHi, const Light& light);
    void Step(const StaticBatches& statics, const Light& light, const LitProgram& textured,
              const LitProgram& plain, GpuCache& gpu);
    // The static batches that cast shadows (casters) or the ground, with the program in use; with gpu,
    // each with its texture and the lit program for it.
    void DrawBatches(const StaticBatches& statics, bool casters, const LitProgram* textured,
                     const LitProgram* plain, GpuCache* gpu);

    GLuint depth_ = 0;  // the depth-only program: the bake's shadow map and the marks
    GLint depthViewProj_ = -1;
    GLuint shadowTex_ = 0, shadowFbo_ = 0;
    GLuint colorTex_ = 0, colorDepth_ = 0, colorFbo_ = 0;
    int shadowSize_ = 0, colorW_ = 0, colorH_ = 0;
    GpuMesh box_;
    GLuint instances_ = 0;
    size_t instanceCapacity_ = 0;
    std::vector<Instance> boxes_;
    uint64_t signature_ = 0;
    bool ready_ = false;
    int step_ = -1;  // the next step of the bake under way, or -1
    glm::mat4 sunViewProj_{1.0f}, topViewProj_{1.0f};
    glm::vec4 rect_{0.0f};
};

}  // namespace cattery
