/*
 * Bakes the lit and shadowed ground into one texture and marks in the stencil where moving casters
 * may shade it. Update hashes the batches and the light; a new hash makes Start size the targets
 * and build both projections, and Step then does one stage per call: the casters' depth map, bands
 * of ground lit through that map, the mipmaps. DrawBatches issues the draws for the depth map and
 * the bands. Step and Mark share the depth program and the instance buffer, whose slot 0 holds an
 * identity in both.
 */
#include "platform/render/GroundBake.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>
#include <stdexcept>

#include "platform/render/DrawList.h"
#include "platform/render/Light.h"
#include "platform/render/Renderer.h"
#include "platform/render/ShaderProgram.h"
#include "platform/render/Shaders.h"
#include "platform/render/StaticBatches.h"
#include "platform/scene/SceneObject.h"

namespace cattery {
namespace {

// Texels of the baked ground per world unit: finer than a pixel of the main camera's usual view of the
// floor (about 60 pixels a unit at 720 x 1280), and no more than 2048 on a side.
constexpr float kGroundTexels = 64.0f;
// Caps the shadow map's side as well: a sun box wider than about 215 units (2048 * 0.105) gets
// coarser texels than kShadowTexel.
constexpr int kMaxSide = 2048;
// The bake's shadow texel in world units: the live shadow map's texel in the shop's usual view, so the
// static shadows' soft edges stay as wide as the moving ones'.
constexpr float kShadowTexel = 0.105f;

// FNV-1a's step, xor then multiply, so the order of the bytes counts. Passing the last result back
// in as h chains several blocks into one hash.
uint64_t Mix(uint64_t h, const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

// Moving the byte offset to instance `first` does the work of a base instance. The pointers are
// recorded in the vertex array bound at the time, so that has to be bound first.
void SetInstanceAttributes(GLuint vbo, size_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const size_t base = first * sizeof(Instance);
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + c * sizeof(glm::vec4)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(base + offsetof(Instance, tint)));
}

// The sun's orthographic box over the world box lo..hi, with room towards the sun for what stands
// behind it (walls, tall shelves); the same projection as the live shadow map's.
glm::mat4 SunBox(const Light& light, glm::vec3 lo, glm::vec3 hi, float extraTowardsSun, float& extent) {
    const glm::quat q = light.transform().rotation();
    const glm::vec3 right = q * glm::vec3(1, 0, 0), up = q * glm::vec3(0, 1, 0), fwd = q * glm::vec3(0, 0, 1);
    glm::vec3 l0(1e30f), l1(-1e30f);
    // Bit 0 of i picks x, bit 1 y and bit 2 z: i = 5 is (hi.x, lo.y, hi.z).
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 p((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        const glm::vec3 l(glm::dot(p, right), glm::dot(p, up), glm::dot(p, fwd));
        l0 = glm::min(l0, l);
        l1 = glm::max(l1, l);
    }
    // Square, from the longer side, so a texel is as wide as it is high; the two extra texels make
    // room for the border that the depth pass leaves undrawn.
    extent = std::max(l1.x - l0.x, l1.y - l0.y) + 2.0f * kShadowTexel;
    const float h = extent * 0.5f;
    const glm::vec2 c = glm::vec2(l0.x + l1.x, l0.y + l1.y) * 0.5f;
    const float zLo = l0.z - extraTowardsSun, zHi = l1.z + 1.0f;
    glm::mat4 view(1.0f);
    view[0] = glm::vec4(right.x, up.x, fwd.x, 0);
    view[1] = glm::vec4(right.y, up.y, fwd.y, 0);
    view[2] = glm::vec4(right.z, up.z, fwd.z, 0);
    glm::mat4 ortho(1.0f);
    ortho[0][0] = 1.0f / h;
    ortho[1][1] = 1.0f / h;
    // Depth grows along the light's forward axis, with no sign flip: zLo maps to -1 and zHi to 1.
    // With zLo = -40 and zHi = 10 the scale is 0.04 and the offset 0.6, so -40 gives -1.6 + 0.6 =
    // -1.
    ortho[2][2] = 2.0f / (zHi - zLo);
    ortho[3] = glm::vec4(-c.x / h, -c.y / h, -(zHi + zLo) / (zHi - zLo), 1.0f);
    return ortho * view;
}

}  // namespace

GroundBake::GroundBake() {
    depth_ = LinkProgram(shaders::kDepthVertex, shaders::kDepthFragment, "ground bake depth");
    depthViewProj_ = glGetUniformLocation(depth_, "uViewProj");
    glGenBuffers(1, &instances_);
    // The unit box the marks stretch over each caster's sweep.
    std::vector<ModelVertex> v;
    // Corner i has x, y and z in its bits 0, 1 and 2. The faces below all wind inwards; Mark's
    // matrices mirror the box, which turns them outwards.
    for (int i = 0; i < 8; ++i) {
        ModelVertex x{};
        x.position = glm::vec3(i & 1, (i >> 1) & 1, (i >> 2) & 1);
        v.push_back(x);
    }
    const std::vector<uint32_t> idx = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                       2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    GpuCache::Upload(box_, v, idx);
}

GroundBake::~GroundBake() {
    GpuCache::Free(box_);
    glDeleteBuffers(1, &instances_);
    glDeleteProgram(depth_);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTex_) glDeleteTextures(1, &shadowTex_);
    if (colorFbo_) glDeleteFramebuffers(1, &colorFbo_);
    if (colorTex_) glDeleteTextures(1, &colorTex_);
    if (colorDepth_) glDeleteRenderbuffers(1, &colorDepth_);
}

void GroundBake::DrawBatches(const StaticBatches& statics, bool casters, const LitProgram* textured,
                             const LitProgram* plain, GpuCache* gpu) {
    for (const StaticBatch& b : statics.batches()) {
        if ((casters ? !b.shadow : !b.ground) || !b.mesh.indexCount) continue;
        if (gpu) {
            const GLuint tex = gpu->TexId(b.texture);
            glUseProgram(tex == gpu->white() ? plain->id : textured->id);
            glBindTexture(GL_TEXTURE_2D, tex);
        }
        glBindVertexArray(b.mesh.vao);
        // Set again for each draw, since another pass may have pointed this vertex array at its
        // own instances. Slot 0 is the identity with a white tint that Step uploads.
        SetInstanceAttributes(instances_, 0);
        glDrawElementsInstanced(GL_TRIANGLES, b.mesh.indexCount, GL_UNSIGNED_INT, nullptr, 1);
    }
    glBindVertexArray(0);
}

void GroundBake::Update(const StaticBatches& statics, const Light* light, const LitProgram& textured,
                        const LitProgram& plain, GpuCache& gpu, RenderStats& stats) {
    glm::vec3 lo(1e30f), hi(-1e30f), castersHi(-1e30f);
    for (const StaticBatch& b : statics.batches()) {
        if (!b.mesh.indexCount) continue;
        if (b.shadow) castersHi = glm::max(castersHi, b.hi);
        if (!b.ground) continue;
        lo = glm::min(lo, b.lo);
        hi = glm::max(hi, b.hi);
    }
    // The bounds start inside out, so lo.x > hi.x still holds when no batch was ground. Clearing
    // the signature makes the ground bake again once it or the light returns, even unchanged.
    if (!light || lo.x > hi.x) {
        ready_ = false;
        step_ = -1;
        signature_ = 0;
        return;
    }
    uint64_t sig = 1469598103934665603ull;
    const uint64_t batches = statics.signature();
    sig = Mix(sig, &batches, sizeof batches);
    const glm::quat q = light->transform().rotation();
    // The light's position is left out, as SunBox reads only its rotation.
    const float lightBits[] = {q.x,
                               q.y,
                               q.z,
                               q.w,
                               light->color.r,
                               light->color.g,
                               light->color.b,
                               light->intensity,
                               light->ambientSky.r,
                               light->ambientSky.g,
                               light->ambientSky.b,
                               light->ambientGround.r,
                               light->ambientGround.g,
                               light->ambientGround.b,
                               light->shadowStrength};
    sig = Mix(sig, lightBits, sizeof lightBits);
    // A change halfway through a bake also lands here and starts over at step 0, so the ground
    // stays unready while the light changes every frame.
    if (sig != signature_) {
        // A new bake, in steps over the next frames; until it is done the ground is drawn lit.
        signature_ = sig;
        // Start replaces rect_ and may reallocate the texture while the bands are still to be
        // drawn, so the old result stops counting as ready first.
        ready_ = false;
        step_ = 0;
        ++stats.groundBakes;
        Start(lo, hi, castersHi, *light);
    }
    if (step_ >= 0) Step(statics, *light, textured, plain, gpu);
}

void GroundBake::Start(glm::vec3 lo, glm::vec3 hi, glm::vec3 castersHi, const Light& light) {
    // The ground's rectangle, a texel of margin round it, and the texture over it.
    const float margin = 1.0f / kGroundTexels;
    const glm::vec2 g0(lo.x - margin, lo.z - margin), g1(hi.x + margin, hi.z + margin);
    const glm::vec2 size = g1 - g0;
    // A ground of 10 x 20 units keeps 64 texels a unit and gets 642 x 1282, margins included. At
    // 40 units long the cap takes over, with about 51 a unit. The margin also keeps size above
    // zero for the divisions.
    const float texels = std::min(kGroundTexels, float(kMaxSide) / std::max(size.x, size.y));
    const int w = std::max(1, int(std::ceil(size.x * texels))),
              h = std::max(1, int(std::ceil(size.y * texels)));
    rect_ = glm::vec4(g0, 1.0f / size.x, 1.0f / size.y);
    // A bake of the same size draws into the storage it already has; only a new size allocates
    // again, under the same GL names.
    if (w != colorW_ || h != colorH_) {
        if (!colorTex_) glGenTextures(1, &colorTex_);
        glBindTexture(GL_TEXTURE_2D, colorTex_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // This filter needs the mip levels, which come only with the last step; before that a
        // newly made texture is incomplete and cannot be sampled properly.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (!colorDepth_) glGenRenderbuffers(1, &colorDepth_);
        glBindRenderbuffer(GL_RENDERBUFFER, colorDepth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        if (!colorFbo_) glGenFramebuffers(1, &colorFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, colorFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTex_, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, colorDepth_);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw std::runtime_error("renderer: the baked ground's framebuffer is incomplete");
        colorW_ = w;
        colorH_ = h;
    }

    // The sun's box for the static casters' shadow over the whole ground.
    float extent = 0.0f;
    // Only shadows that land on the ground matter, so x and z come from the ground alone, while
    // the top rises to the tallest caster. Without casters castersHi.y is still -1e30 and hi.y
    // wins.
    const glm::vec3 boxHi(hi.x, std::max(hi.y, castersHi.y), hi.z);
    sunViewProj_ = SunBox(light, glm::vec3(lo.x, lo.y - 0.2f, lo.z), boxHi, 40.0f, extent);
    // An extent of 20 units gives 20 / 0.105, rounded up to 191 texels. The lower bound leaves 14
    // texels inside the undrawn border.
    const int side = std::clamp(int(std::ceil(extent / kShadowTexel)), 16, kMaxSide);
    if (side != shadowSize_) {
        if (!shadowTex_) glGenTextures(1, &shadowTex_);
        glBindTexture(GL_TEXTURE_2D, shadowTex_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, side, side, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Lookups return the result of a depth comparison, not the depth, so the shader has to
        // read this through a shadow sampler.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
        // There is no colour attachment, and some GL versions call the framebuffer incomplete
        // unless its draw and read buffers are none.
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw std::runtime_error("renderer: the baked ground's shadow framebuffer is incomplete");
        shadowSize_ = side;
    }

    // The ground from straight above: world x across, world z up the texture, the highest surface
    // nearest.
    glm::mat4 top(0.0f);
    // Clip x comes from world x and clip y from world z: g0 maps to -1 and g1 to 1 on both axes.
    top[0][0] = 2.0f / size.x;
    top[3][0] = -(g0.x + g1.x) / size.x;
    top[2][1] = 2.0f / size.y;
    top[3][1] = -(g0.y + g1.y) / size.y;
    const float y0 = lo.y - 1.0f, y1 = hi.y + 1.0f;
    // The sign turns height into nearness: y0 maps to depth 1 and y1 to -1, so the depth test
    // keeps a rug over the floor beneath it.
    top[1][2] = -2.0f / (y1 - y0);
    top[3][2] = 1.0f + 2.0f * y0 / (y1 - y0);
    top[3][3] = 1.0f;
    topViewProj_ = top;
}

void GroundBake::Step(const StaticBatches& statics, const Light& light, const LitProgram& textured,
                      const LitProgram& plain, GpuCache& gpu) {
    const Instance identity{glm::mat4(1.0f), glm::vec4(1.0f)};
    glBindBuffer(GL_ARRAY_BUFFER, instances_);
    if (instanceCapacity_ < sizeof identity) {
        instanceCapacity_ = 64 * sizeof(Instance);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity_), nullptr, GL_DYNAMIC_DRAW);
    }
    // Sent at every step because Mark refills the same buffer between steps. The depth test and
    // depth writes must already be on, as nothing in Step enables them.
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof identity, &identity);
    if (step_ == 0) {
        // As the live shadow pass draws its casters: front faces culled, offset, off the border texels.
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glViewport(0, 0, shadowSize_, shadowSize_);
        // Cleared before the scissor goes on, so the border texels get the far depth too and no
        // caster covers them; with edge clamping, a lookup outside the map then reads as lit.
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 2.0f);
        glEnable(GL_SCISSOR_TEST);
        glScissor(1, 1, shadowSize_ - 2, shadowSize_ - 2);
        glUseProgram(depth_);
        glUniformMatrix4fv(depthViewProj_, 1, GL_FALSE, glm::value_ptr(sunViewProj_));
        DrawBatches(statics, true, nullptr, nullptr, nullptr);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glCullFace(GL_BACK);
    } else if (step_ <= kBands) {
        // A band of the texture's rows a frame. Both faces: the view from above turns the winding round.
        const int b0 = colorH_ * (step_ - 1) / kBands, b1 = colorH_ * step_ / kBands;
        glBindFramebuffer(GL_FRAMEBUFFER, colorFbo_);
        // The viewport stays the whole texture and only the scissor moves, so the bands share one
        // projection and meet without a seam. The scissor also limits the clear, which keeps the
        // bands already drawn.
        glViewport(0, 0, colorW_, colorH_);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, b0, colorW_, b1 - b0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_CULL_FACE);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowTex_);
        glActiveTexture(GL_TEXTURE0);
        // Both programs are set up front because DrawBatches switches between them by batch. The
        // values stay in the programs, so a later pass with another camera has to set its own.
        for (const LitProgram* p : {&textured, &plain}) {
            glUseProgram(p->id);
            glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, glm::value_ptr(topViewProj_));
            glUniformMatrix4fv(p->lightViewProj, 1, GL_FALSE, glm::value_ptr(sunViewProj_));
            glUniform1f(p->shadowStrength, light.shadowStrength);
        }
        DrawBatches(statics, false, &textured, &plain, &gpu);
        glDisable(GL_SCISSOR_TEST);
        glEnable(GL_CULL_FACE);
    } else {
        glBindTexture(GL_TEXTURE_2D, colorTex_);
        glGenerateMipmap(GL_TEXTURE_2D);
        ready_ = true;
        step_ = -1;
        // Returns before the increment below, which would turn the -1 into step 0 and start
        // another bake.
        return;
    }
    ++step_;
}

// Only ever writes 1, so the caller clears the stencil beforehand. Each sphere becomes one box
// drawn as an instance of box_.
void GroundBake::Mark(const glm::mat4& viewProj, const std::vector<glm::vec4>& casters,
                      glm::vec3 sunDirection, float lowest) {
    if (casters.empty()) return;
    std::vector<Instance>& boxes = boxes_;
    boxes.clear();
    // Keeps the identity in slot 0; the boxes follow from slot 1, where the draw below starts.
    boxes.push_back({glm::mat4(1.0f), glm::vec4(1.0f)});
    const bool sweeps = sunDirection.y < -1e-3f;
    for (const glm::vec4& s : casters) {
        const glm::vec3 c(s);
        // With c.y = 2, lowest = 0 and a sun direction of (0.6, -0.8, 0), t is 2.5 and the sweep
        // 2.5 long; a radius of 0.5 then makes a box of 1 x 1 x 3.5. A sun at or above the
        // horizon, or a centre below `lowest`, gives t = 0 and a box round the sphere alone.
        const float t = sweeps ? std::max(0.0f, (c.y - lowest) / -sunDirection.y) : 0.0f;
        const glm::vec3 e = c + sunDirection * t;
        // A box along the sweep, as wide as the sphere: the unit cube's z runs from c to e, r beyond each.
        const glm::vec3 d = e - c;
        const float len = glm::length(d);
        const glm::vec3 along = len > 1e-4f ? d / len : glm::vec3(0, -1, 0);
        // The cross product with the up axis shrinks to nothing as the sweep nears vertical, so
        // the x axis stands in there.
        const glm::vec3 side = glm::normalize(
            std::abs(along.y) < 0.99f ? glm::cross(along, glm::vec3(0, 1, 0)) : glm::vec3(1, 0, 0));
        const glm::vec3 third = glm::cross(side, along);
        const float r = s.w;
        glm::mat4 m(1.0f);
        m[0] = glm::vec4(side * (2.0f * r), 0.0f);
        m[1] = glm::vec4(third * (2.0f * r), 0.0f);
        m[2] = glm::vec4(along * (len + 2.0f * r), 0.0f);
        m[3] = glm::vec4(c - (side + third + along) * r, 1.0f);
        boxes.push_back({m, glm::vec4(1.0f)});
    }
    glBindBuffer(GL_ARRAY_BUFFER, instances_);
    const size_t bytes = boxes.size() * sizeof(Instance);
    if (bytes > instanceCapacity_) instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
    // Fresh storage on each call lets the driver keep the old contents for draws still under way
    // instead of waiting for them.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity_), nullptr, GL_DYNAMIC_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), boxes.data());
    glUseProgram(depth_);
    glUniformMatrix4fv(depthViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    // One side of each box: a closed box's front faces and its back faces each cover its outline once.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0xff);
    glStencilFunc(GL_ALWAYS, 1, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glBindVertexArray(box_.vao);
    SetInstanceAttributes(instances_, 1);
    glDrawElementsInstanced(GL_TRIANGLES, box_.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(casters.size()));
    glBindVertexArray(0);
    // The stencil function and operation stay as set here, so a pass that tests the marks has to
    // choose its own.
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

}  // namespace cattery
