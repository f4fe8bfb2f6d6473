#include "platform/render/InterfacePass.h"

#include <algorithm>
#include <cstddef>
#include <glm/gtc/type_ptr.hpp>

#include "platform/image/Texture.h"
#include "platform/render/Camera.h"
#include "platform/render/GpuCache.h"
#include "platform/render/Renderer.h"
#include "platform/render/ShaderProgram.h"
#include "platform/render/Shaders.h"
#include "platform/render/UiOcclusion.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"

namespace cattery {

InterfacePass::InterfacePass() {
    program_ = LinkProgram(shaders::kUiVertex, shaders::kUiFragment, "interface");
    projection_ = glGetUniformLocation(program_, "uProjection");
    texture_ = glGetUniformLocation(program_, "uTexture");

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(UIVertex),
                          reinterpret_cast<void*>(offsetof(UIVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex),
                          reinterpret_cast<void*>(offsetof(UIVertex, uv0)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UIVertex),
                          reinterpret_cast<void*>(offsetof(UIVertex, color)));
    glBindVertexArray(0);

    maskProgram_ = LinkProgram(shaders::kMaskVertex, shaders::kDepthFragment, "interface mask");
    maskProjection_ = glGetUniformLocation(maskProgram_, "uProjection");
    glGenVertexArrays(1, &maskVao_);
    glGenBuffers(1, &maskVbo_);
    glBindVertexArray(maskVao_);
    glBindBuffer(GL_ARRAY_BUFFER, maskVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
    glBindVertexArray(0);
}

InterfacePass::~InterfacePass() {
    glDeleteBuffers(1, &maskVbo_);
    glDeleteVertexArrays(1, &maskVao_);
    glDeleteProgram(maskProgram_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteVertexArrays(1, &vao_);
    if (quadVao_) glDeleteVertexArrays(1, &quadVao_);
    if (quadVbo_) glDeleteBuffers(1, &quadVbo_);
    glDeleteProgram(program_);
}

void InterfacePass::DrawSceneToScreen(GLuint sceneTexture, RenderStats& stats) {
    if (!quadVao_) {
        const float quad[] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};
        glGenVertexArrays(1, &quadVao_);
        glGenBuffers(1, &quadVbo_);
        glBindVertexArray(quadVao_);
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                              reinterpret_cast<void*>(2 * sizeof(float)));
    }
    glUseProgram(program_);
    const glm::mat4 identity(1.0f);
    glUniformMatrix4fv(projection_, 1, GL_FALSE, glm::value_ptr(identity));
    glUniform1i(texture_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneTexture);
    glBindVertexArray(quadVao_);
    // The colour attribute is off in this array: every vertex takes this white.
    glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    ++stats.drawCalls;
}

namespace {

glm::mat4 PixelProjection(glm::vec2 screen) {
    glm::mat4 pixels(1.0f);
    pixels[0][0] = 2.0f / screen.x;
    pixels[1][1] = 2.0f / screen.y;
    pixels[3] = glm::vec4(-1.0f, -1.0f, 0.0f, 1.0f);
    return pixels;
}

// Graphic n of the frame, in drawing order, is hidden where an opaque graphic drawn after it lies over
// it: the opaque rectangles of graphic n go into the depth buffer at depth 1 - (n + 1) step, the last
// one over a pixel winning, and the graphic's own triangles come half a step nearer than its
// rectangles' depth, passing GL_LEQUAL against its own and earlier rectangles, failing against later
// ones. Steps are far apart next to depth's 24 bits, so rounding cannot move a graphic past another.
constexpr float kDepthStep = 1.0f / 16384.0f;
constexpr uint32_t kDepthSlots = 16000;

float MaskDepth(uint32_t n) {
    return 1.0f - float(n + 1) * kDepthStep;
}

// In clip space: the vertex shaders pass z through with w = 1.
float Ndc(float windowDepth) {
    return windowDepth * 2.0f - 1.0f;
}

}  // namespace

void InterfacePass::Collect(const Scene& scene, glm::vec2 screen, GpuCache& gpu) {
    Canvas::FindAll(scene, canvases_);
    if (batches_.size() < canvases_.size()) batches_.resize(canvases_.size());
    used_ = 0;
    shown_.clear();
    opaque_.clear();
    occluders_.clear();
    // A target is opaque when a camera other than the main one (that draws to the screen whatever its
    // target) clears it to an opaque colour this frame: the lit shaders write alpha 1, and a shown
    // target is drawn before the interface.
    opaqueTargets_.clear();
    const Camera* main = Camera::main(scene);
    for (const Camera* c : Camera::All(scene))
        if (c != main && c->targetTexture && c->backgroundColor.a >= 1.0f &&
            c->sceneObject().activeInHierarchy())
            opaqueTargets_.push_back(c->targetTexture.get());
    const float W = screen.x, H = screen.y;
    uint32_t n = 0;
    for (Canvas* cv : canvases_) {
        cv->SetScreen({W, H});
        const Canvas::Fit fit = cv->FitTo({W, H});
        CanvasBatch& cb = batches_[used_++];
        cb.batch.Clear();
        graphics_.clear();
        cv->CollectGraphics(graphics_);
        for (const Graphic* g : graphics_) {
            const UITexture tex = g->mainTexture();
            const uint32_t slot = std::min(n++, kDepthSlots);
            cb.batch.Add(g->mesh(), tex, Ndc(MaskDepth(slot) - 0.5f * kDepthStep));
            if (tex.texture) shown_.push_back(tex.texture);
            if (tex.fontAtlas || g->mesh().indices.empty() || slot == kDepthSlots) continue;
            quads_.clear();
            if (!tex.texture || std::find(opaqueTargets_.begin(), opaqueTargets_.end(), tex.texture) !=
                                    opaqueTargets_.end()) {
                // Targets have no mip levels and clamp at their edges: opaque texels throughout.
                OpaqueQuads(g->mesh(), true, {1, 1}, {0, 0, 1, 1}, fit.scale, fit.offset, quads_);
            } else if (!tex.texture->file.empty()) {
                const GpuTexture& gt = gpu.TextureFor(tex.texture);
                OpaqueQuads(g->mesh(), false, {gt.width, gt.height}, gt.opaque, fit.scale, fit.offset,
                            quads_);
            }
            for (const glm::ivec4& r : quads_) {
                occluders_.push_back({r, slot});
                opaque_.push_back(r);
            }
        }
        const float s = fit.scale;
        const glm::vec2 off = fit.offset;
        glm::mat4 proj(1.0f);
        proj[0][0] = 2.0f * s / W;
        proj[1][1] = 2.0f * s / H;
        proj[3] = glm::vec4(2.0f * off.x / W - 1.0f, 2.0f * off.y / H - 1.0f, 0.0f, 1.0f);
        cb.proj = proj;
    }
    // Past the last slot graphics would share depths: the interface then draws without hiding any. Hiding
    // costs a clear of the screen's depth and a test on every pixel drawn, which pays only when opaque
    // graphics cover much of it.
    int64_t covered = 0;
    for (const Occluder& o : occluders_)
        covered += int64_t(o.rect.z - o.rect.x) * int64_t(o.rect.w - o.rect.y);
    depthOrdered_ = n <= kDepthSlots && covered * 8 >= int64_t(W) * int64_t(H);
    DropContained(opaque_);
}

bool InterfacePass::Shows(const Texture* t) const {
    return std::find(shown_.begin(), shown_.end(), t) != shown_.end();
}

void InterfacePass::AddMaskRect(glm::vec2 a, glm::vec2 b, float ndcDepth) {
    for (const glm::vec2& v : {a, glm::vec2(a.x, b.y), b, b, glm::vec2(b.x, a.y), a})
        maskVertices_.push_back(glm::vec3(v, ndcDepth));
}

void InterfacePass::DrawMask(glm::vec2 target, RenderStats& stats) {
    if (maskVertices_.empty()) return;
    glUseProgram(maskProgram_);
    const glm::mat4 proj = PixelProjection(target);
    glUniformMatrix4fv(maskProjection_, 1, GL_FALSE, glm::value_ptr(proj));
    glBindVertexArray(maskVao_);
    glBindBuffer(GL_ARRAY_BUFFER, maskVbo_);
    const size_t bytes = maskVertices_.size() * sizeof(glm::vec3);
    if (bytes > maskCapacity_) maskCapacity_ = std::max(bytes, maskCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(maskCapacity_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), maskVertices_.data());
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(maskVertices_.size()));
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glBindVertexArray(0);
    ++stats.drawCalls;
    ++stats.maskDraws;
}

void InterfacePass::MaskOpaque(glm::vec2 screen, glm::ivec2 target, RenderStats& stats) {
    maskVertices_.clear();
    const glm::vec2 k = glm::vec2(target) / screen;
    const bool scaled = target != glm::ivec2(screen);
    for (const glm::ivec4& r : opaque_) {
        glm::vec2 a(r.x, r.y), b(r.z, r.w);
        if (scaled) {
            // A smaller target is filtered up: each of its pixels reaches the screen pixels within one
            // pixel of its own, so only those well inside a rectangle may be skipped.
            a = glm::ceil(a * k) + 1.0f;
            b = glm::floor(b * k) - 1.0f;
            if (!(b.x > a.x && b.y > a.y)) continue;
        }
        AddMaskRect(a, b, -1.0f);
    }
    DrawMask(glm::vec2(target), stats);
}

void InterfacePass::Draw(const UiBatch& overlay, glm::vec2 screen, GpuCache& gpu, RenderStats& stats) {
    const bool hide = depthOrdered_ && !occluders_.empty();
    if (hide) {
        glDepthMask(GL_TRUE);
        glClearDepth(1.0);
        glClear(GL_DEPTH_BUFFER_BIT);
        maskVertices_.clear();
        for (const Occluder& o : occluders_)
            AddMaskRect(glm::vec2(o.rect.x, o.rect.y), glm::vec2(o.rect.z, o.rect.w), Ndc(MaskDepth(o.slot)));
        DrawMask(screen, stats);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
    }
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (size_t i = 0; i < used_; ++i)
        DrawBatch(batches_[i].batch, batches_[i].proj, gpu, stats);
    if (hide) {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
    }
    DrawBatch(overlay, PixelProjection(screen), gpu, stats);
    glDisable(GL_BLEND);
}

void InterfacePass::DrawBatch(const UiBatch& batch, const glm::mat4& proj, GpuCache& gpu,
                              RenderStats& stats) {
    if (batch.empty()) return;
    glUseProgram(program_);
    glUniformMatrix4fv(projection_, 1, GL_FALSE, glm::value_ptr(proj));
    glUniform1i(texture_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const size_t vbytes = batch.vertices().size() * sizeof(UIVertex);
    if (vbytes > capacity_) capacity_ = std::max(vbytes, capacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vbytes), batch.vertices().data());
    const size_t ibytes = batch.indices().size() * sizeof(uint32_t);
    if (ibytes > indexCapacity_) indexCapacity_ = std::max(ibytes, indexCapacity_ * 2);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexCapacity_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ibytes), batch.indices().data());
    for (const UiBatch::Run& r : batch.runs()) {
        glBindTexture(GL_TEXTURE_2D, gpu.UiTexId(r.texture));
        glDrawElements(GL_TRIANGLES, GLsizei(r.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(size_t(r.firstIndex) * sizeof(uint32_t)));
        ++stats.drawCalls;
    }
    glBindVertexArray(0);
}

}  // namespace cattery
