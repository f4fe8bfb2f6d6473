#pragma once
// The lit passes: every active camera with a render target (by depth), then the main camera into the
// frame's main target, each drawing the part of the list it sees with the sun and its shadow. A camera
// whose target the frame shows nowhere (no interface graphic, no material drawn) is left out: a portrait
// scrolled out of view costs nothing.
#include <glm/glm.hpp>
#include <vector>

#include "platform/render/DrawList.h"
#include "platform/render/ShaderProgram.h"

namespace cattery {

class Camera;
class GpuCache;
class InterfacePass;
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
    // The main camera's items count as the frame's instances. `ui` is the frame's collected interface.
    void Build(const Scene& scene, Camera* main, DrawList& draws, const StaticBatches& statics, GpuCache& gpu,
               const InterfacePass& ui, RenderStats& stats);
    // The sun (a default one when there is none) and its shadow map, for both lit variants.
    void SetLight(const Light* light, const glm::mat4& shadowViewProj, GLuint shadowMap);
    // Draws what Build planned: the main camera into `mainFbo`, of `mainSize`, shadowed by
    // `mainShadowStrength`; the portrait cameras stand far from the shop, outside the sun's box, unshadowed.
    // With `mask`, the interface's opaque parts on a screen of `screen` pixels are masked in the main
    // target's depth right after it is cleared.
    void Draw(const DrawList& draws, const Camera* main, GLuint mainFbo, glm::ivec2 mainSize,
              float mainShadowStrength, GpuCache& gpu, InterfacePass* mask, glm::vec2 screen,
              RenderStats& stats);

private:
    struct Pass {
        Camera* cam;
        DrawList::Pass pass;
        glm::mat4 vp;
    };

    // Textured and plain: most of the shop is vertex colour only, and a plain pixel skips the texture.
    LitProgram textured_{"lit", "#define TEXTURED\n"}, plain_{"plain lit", ""};
    // Without the shadow lookup, for the passes that draw no shadow (the portraits).
    LitProgram texturedUnshadowed_{"unshadowed lit", "#define TEXTURED\n#define UNSHADOWED\n"},
        plainUnshadowed_{"unshadowed plain lit", "#define UNSHADOWED\n"};
    std::vector<Pass> passes_;
    std::vector<Camera*> cameras_;
};

}  // namespace cattery
