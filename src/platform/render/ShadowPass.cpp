#include "platform/render/ShadowPass.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>
#include <stdexcept>

#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Renderer.h"
#include "platform/render/ShaderProgram.h"
#include "platform/render/Shaders.h"
#include "platform/render/StaticBatches.h"
#include "platform/scene/SceneObject.h"

namespace cattery {
namespace {

void DepthTarget(GLuint tex, GLuint fbo) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("renderer: the shadow map framebuffer is incomplete");
}

// The floor's underside: nothing in the shop receives a shadow lower.
constexpr float kLowestReceiver = -0.2f;

glm::mat4 ViewProj(const Camera& cam) {
    return cam.projectionMatrix() * cam.worldToCameraMatrix();
}

// An orthographic box along the sun around the main camera's view. Its size and place are snapped to a
// quarter of its width, with that much margin, so it stays put while the camera follows the player and
// the static casters' depth is drawn again only when it jumps.
glm::mat4 ShadowViewProj(const Camera& cam, const Light& light) {
    const glm::quat q = light.transform().rotation();
    const glm::vec3 right = q * glm::vec3(1, 0, 0), up = q * glm::vec3(0, 1, 0), fwd = q * glm::vec3(0, 0, 1);
    const glm::mat4 inv = glm::inverse(ViewProj(cam));
    const float farDist = std::min(cam.farClipPlane, light.shadowDistance);
    // Depth of farDist in clip space, to cut the frustum there.
    const glm::vec4 farClip = cam.projectionMatrix() * glm::vec4(0, 0, farDist, 1);
    const float zFar = farClip.z / farClip.w;
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (int i = 0; i < 8; ++i) {
        const glm::vec4 ndc((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? zFar : -1.0f, 1.0f);
        glm::vec4 w = inv * ndc;
        const glm::vec3 p = glm::vec3(w) / w.w;
        const glm::vec3 l(glm::dot(p, right), glm::dot(p, up), glm::dot(p, fwd));
        lo = glm::min(lo, l);
        hi = glm::max(hi, l);
    }
    const float extent = std::ceil(std::max(hi.x - lo.x, hi.y - lo.y));
    const float step = extent * 0.25f;
    const float h = (extent + step) * 0.5f;
    const glm::vec2 c = glm::round(glm::vec2(lo.x + hi.x, lo.y + hi.y) * 0.5f / step) * step;
    // Casters behind the view (walls, a tall shelf) still throw their shadows into it.
    const float zLo = std::floor((lo.z - 40.0f) / step) * step, zHi = std::ceil(hi.z / step) * step + step;
    glm::mat4 view(1.0f);
    view[0] = glm::vec4(right.x, up.x, fwd.x, 0);
    view[1] = glm::vec4(right.y, up.y, fwd.y, 0);
    view[2] = glm::vec4(right.z, up.z, fwd.z, 0);
    glm::mat4 ortho(1.0f);
    ortho[0][0] = 1.0f / h;
    ortho[1][1] = 1.0f / h;
    ortho[2][2] = 2.0f / (zHi - zLo);
    ortho[3] = glm::vec4(-c.x / h, -c.y / h, -(zHi + zLo) / (zHi - zLo), 1.0f);
    return ortho * view;
}

}  // namespace

ShadowPass::ShadowPass() {
    depth_ = LinkProgram(shaders::kDepthVertex, shaders::kDepthFragment, "depth");
    depthViewProj_ = glGetUniformLocation(depth_, "uViewProj");

    glGenTextures(1, &shadowTex_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size_, size_, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    DepthTarget(shadowTex_, shadowFbo_);
    glGenTextures(1, &staticShadowTex_);
    glBindTexture(GL_TEXTURE_2D, staticShadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size_, size_, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenFramebuffers(1, &staticShadowFbo_);
    DepthTarget(staticShadowTex_, staticShadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

ShadowPass::~ShadowPass() {
    glDeleteTextures(1, &shadowTex_);
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteTextures(1, &staticShadowTex_);
    glDeleteFramebuffers(1, &staticShadowFbo_);
    glDeleteProgram(depth_);
}

glm::mat4 ShadowPass::Build(const Camera& main, const Light& light, DrawList& draws,
                            const StaticBatches& statics, GpuCache& gpu) {
    viewProj_ = ShadowViewProj(main, light);
    movingCasters_ = 0;
    Plane planes[6];
    FrustumPlanes(viewProj_, planes);
    staticSignature_ = statics.signature();
    redrawStatic_ = viewProj_ != cachedViewProj_ || staticSignature_ != cachedStaticSignature_;
    if (redrawStatic_) staticPass_ = draws.Build(planes, -1, true, nullptr, &statics, false, gpu);
    // Of what moves, only what throws its shadow into the main camera's view: the sun's box is made
    // for the static casters behind the view too, and is much larger than what the camera sees.
    ShadowReach reach;
    FrustumPlanes(ViewProj(main), reach.view);
    reach.sunDirection = glm::normalize(light.transform().forward());
    reach.lowestReceiver = kLowestReceiver;
    movingPass_ = draws.Build(planes, -1, true, &movingCasters_, nullptr, true, gpu, &reach);
    return viewProj_;
}

void ShadowPass::Draw(const DrawList& draws, RenderStats& stats) {
    glViewport(0, 0, size_, size_);
    glCullFace(GL_FRONT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(depth_);
    glUniformMatrix4fv(depthViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj_));
    // Casters stay off the outermost texels, which keep the cleared depth: the lit shader reads past the
    // map's edge as lit without a test of its own.
    glScissor(1, 1, size_ - 2, size_ - 2);
    if (redrawStatic_) {
        glBindFramebuffer(GL_FRAMEBUFFER, staticShadowFbo_);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        draws.Draw(staticPass_, nullptr, nullptr, 0, stats);
        glDisable(GL_SCISSOR_TEST);
        cachedViewProj_ = viewProj_;
        cachedStaticSignature_ = staticSignature_;
        ++stats.staticShadowDraws;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, staticShadowFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbo_);
    glBlitFramebuffer(0, 0, size_, size_, 0, 0, size_, size_, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glEnable(GL_SCISSOR_TEST);
    draws.Draw(movingPass_, nullptr, nullptr, 0, stats);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glCullFace(GL_BACK);
}

}  // namespace cattery
