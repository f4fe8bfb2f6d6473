/*
 * Plans and draws the lit colour passes of a frame. Build picks the cameras, appends what each one
 * sees to the shared DrawList, and keeps the resulting group range with the camera's
 * view-projection; Draw replays those ranges into each camera's framebuffer. The ranges are
 * indices into the draw list, so Build has to follow DrawList::Begin, and DrawList::Upload has to
 * run between Build and Draw. SetLight must also come before Draw, which sets only the per-camera
 * uniforms and relies on the shadow map being bound to unit 1.
 */
#include "platform/render/CameraPasses.h"

#include <algorithm>
#include <glm/gtc/type_ptr.hpp>

#include "platform/render/Camera.h"
#include "platform/render/GpuCache.h"
#include "platform/render/InterfacePass.h"
#include "platform/render/Light.h"
#include "platform/render/Renderer.h"
#include "platform/scene/SceneObject.h"

namespace cattery {

CameraPasses::CameraPasses() = default;

void CameraPasses::Build(const Scene& scene, Camera* main, DrawList& draws, const StaticBatches& statics,
                         GpuCache& gpu, const InterfacePass& ui, RenderStats& stats) {
    passes_.clear();
    cameras_.clear();
    for (Camera* c : Camera::All(scene))
        if (c != main && c->targetTexture && c->sceneObject().activeInHierarchy()) {
            const Texture* target = c->targetTexture.get();
            if (ui.Shows(target) || draws.Uses(target, statics)) cameras_.push_back(c);
        }
    // Cameras of equal depth come out in no fixed order, since std::sort is not stable.
    std::sort(cameras_.begin(), cameras_.end(),
              [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    // Appended after the sort, so a material or graphic that shows a camera's target in the main
    // view samples this frame's picture.
    if (main) cameras_.push_back(main);
    Plane planes[6];
    for (Camera* c : cameras_) {
        // Set before the matrices are taken, because aspect() divides these two: a 256 by 512
        // target gives 0.5. The lower bound of 1 matches the size GpuCache gives the target's
        // texture.
        if (c != main) {
            c->pixelWidth = std::max(1, c->targetTexture->width);
            c->pixelHeight = std::max(1, c->targetTexture->height);
        }
        const glm::mat4 vp = c->projectionMatrix() * c->worldToCameraMatrix();
        FrustumPlanes(vp, planes);
        passes_.push_back({c,
                           draws.Build(planes, c->cullingMask, false, c == main ? &stats.instances : nullptr,
                                       &statics, true, gpu),
                           vp});
    }
}

void CameraPasses::SetLight(const Light* light, const glm::mat4& shadowViewProj, GLuint shadowMap) {
    // Unit 0 is made active again because DrawList::Draw binds its textures to whichever unit is
    // active.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowMap);
    glActiveTexture(GL_TEXTURE0);
    // Points from the surface towards the light, hence the minus on the direction the light
    // shines.
    const glm::vec3 toLight =
        light ? -light->transform().forward() : glm::normalize(glm::vec3(0.3f, 1.0f, -0.4f));
    const glm::vec3 lightColor = light ? glm::vec3(light->color.vec()) * light->intensity : glm::vec3(0.9f);
    // Lends its default ambient colours when the scene has no light.
    const Light fallback;
    const Light& L = light ? *light : fallback;
    // Uniform values belong to a program, so each variant needs its own copy, whichever ones Draw
    // ends up using.
    for (const LitProgram* p : {&textured_, &plain_, &texturedUnshadowed_, &plainUnshadowed_}) {
        glUseProgram(p->id);
        glUniform1i(p->texture, 0);
        glUniform1i(p->shadowMap, 1);
        glUniform3fv(p->toLight, 1, glm::value_ptr(toLight));
        glUniform3fv(p->lightColor, 1, glm::value_ptr(lightColor));
        glUniform3f(p->sky, L.ambientSky.r, L.ambientSky.g, L.ambientSky.b);
        glUniform3f(p->ground, L.ambientGround.r, L.ambientGround.g, L.ambientGround.b);
        glUniformMatrix4fv(p->lightViewProj, 1, GL_FALSE, glm::value_ptr(shadowViewProj));
    }
}

void CameraPasses::Draw(const DrawList& draws, const Camera* main, GLuint mainFbo, glm::ivec2 mainSize,
                        float mainShadowStrength, GpuCache& gpu, InterfacePass* mask, glm::vec2 screen,
                        RenderStats& stats) {
    for (const Pass& cp : passes_) {
        Camera& c = *cp.cam;
        const bool isMain = &c == main;
        if (isMain) {
            glBindFramebuffer(GL_FRAMEBUFFER, mainFbo);
            glViewport(0, 0, mainSize.x, mainSize.y);
        } else {
            // TextureFor may have to create the target, which leaves framebuffer 0 bound, so the
            // bind comes after it.
            GpuTexture& g = gpu.TextureFor(c.targetTexture.get());
            glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
            glViewport(0, 0, g.width, g.height);
            ++c.targetTexture->renderedFrames;
        }
        glClearColor(c.backgroundColor.r, c.backgroundColor.g, c.backgroundColor.b, c.backgroundColor.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Has to follow the clear, which would wipe the masked depth.
        if (isMain && mask) mask->MaskOpaque(screen, mainSize, stats);
        const float strength = isMain ? mainShadowStrength : 0.0f;
        // At no strength the shadow changes nothing, so the variants without its lookup draw the same.
        LitProgram* textured = strength > 0.0f ? &textured_ : &texturedUnshadowed_;
        LitProgram* plain = strength > 0.0f ? &plain_ : &plainUnshadowed_;
        // Both programs are prepared up front because DrawList::Draw switches between them from
        // group to group.
        for (const LitProgram* p : {textured, plain}) {
            glUseProgram(p->id);
            glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, glm::value_ptr(cp.vp));
            glUniform1f(p->shadowStrength, strength);
        }
        draws.Draw(cp.pass, textured, plain, gpu.white(), stats);
    }
}

}  // namespace cattery
