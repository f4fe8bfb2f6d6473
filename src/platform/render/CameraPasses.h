#pragma once
// The lit passes: every active camera with a render target (by depth), then the main camera into the
// frame's main target, each drawing the part of the list it sees with the sun and its shadow.
#include <glm/glm.hpp>
#include <vector>

#include "platform/render/DrawList.h"
#include "platform/render/ShaderProgram.h"

namespace cattery {

class Camera;
class GpuCache;
class Light;
class Scene;
class StaticBatches;
struct RenderStats;

class CameraPasses {
public:
    CameraPasses();
    CameraPasses(const CameraPasses&) = delete;
    CameraPasses& operator=(const CameraPasses&) = delete;

    // Adds each camera's pass to the list, and gives the cameras with targets their targets' pixel size.
    // The main camera's items count as the frame's instances.
    void Build(const Scene& scene, Camera* main, DrawList& draws, const StaticBatches& statics, GpuCache& gpu,
               RenderStats& stats);
    // The sun (a default one when there is none) and its shadow map, for both lit variants.
    void SetLight(const Light* light, const glm::mat4& shadowViewProj, GLuint shadowMap);
    // Draws what Build planned: the main camera into `mainFbo`, of `mainSize`, shadowed by
    // `mainShadowStrength`; the portrait cameras stand far from the shop, outside the sun's box, unshadowed.
    void Draw(const DrawList& draws, const Camera* main, GLuint mainFbo, glm::ivec2 mainSize,
              float mainShadowStrength, GpuCache& gpu, RenderStats& stats);

private:
    struct Pass {
        Camera* cam;
        DrawList::Pass pass;
        glm::mat4 vp;
    };

    // Textured and plain: most of the shop is vertex colour only, and a plain pixel skips the texture.
    LitProgram textured_{"lit", "#define TEXTURED\n"}, plain_{"plain lit", ""};
    std::vector<Pass> passes_;
    std::vector<Camera*> cameras_;
};

}  // namespace cattery
