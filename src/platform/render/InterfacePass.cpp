#include "platform/render/InterfacePass.h"

#include <algorithm>
#include <cstddef>
#include <glm/gtc/type_ptr.hpp>

#include "platform/image/Texture.h"
#include "platform/render/GpuCache.h"
#include "platform/render/Renderer.h"
#include "platform/render/ShaderProgram.h"
#include "platform/render/Shaders.h"
#include "platform/render/UiOcclusion.h"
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
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex),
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
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(glm::vec2), nullptr);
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

}  // namespace

void InterfacePass::Collect(const Scene& scene, glm::vec2 screen, GpuCache& gpu) {
    Canvas::FindAll(scene, canvases_);
    if (batches_.size() < canvases_.size()) batches_.resize(canvases_.size());
    used_ = 0;
    shown_.clear();
    opaque_.clear();
    const float W = screen.x, H = screen.y;
    for (Canvas* cv : canvases_) {
        const Canvas::Fit fit = cv->FitTo({W, H});
        CanvasBatch& cb = batches_[used_++];
        cb.batch.Clear();
        graphics_.clear();
        cv->CollectGraphics(graphics_);
        for (const Graphic* g : graphics_) {
            const UITexture tex = g->mainTexture();
            cb.batch.Add(g->mesh(), tex);
            if (tex.texture) shown_.push_back(tex.texture);
            if (tex.fontAtlas || g->mesh().indices.empty()) continue;
            if (!tex.texture) {
                OpaqueQuads(g->mesh(), true, {1, 1}, {0, 0, 1, 1}, fit.scale, fit.offset, opaque_);
            } else if (!tex.texture->file.empty()) {
                // Render targets count as see-through: their content is their camera's.
                const GpuTexture& gt = gpu.TextureFor(tex.texture);
                OpaqueQuads(g->mesh(), false, {gt.width, gt.height}, gt.opaque, fit.scale, fit.offset,
                            opaque_);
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
    DropContained(opaque_);
}

bool InterfacePass::Shows(const Texture* t) const {
    return std::find(shown_.begin(), shown_.end(), t) != shown_.end();
}

void InterfacePass::MaskOpaque(glm::vec2 screen, glm::ivec2 target, RenderStats& stats) {
    if (opaque_.empty()) return;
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
        for (const glm::vec2& v : {a, glm::vec2(a.x, b.y), b, b, glm::vec2(b.x, a.y), a})
            maskVertices_.push_back(v);
    }
    if (maskVertices_.empty()) return;
    glUseProgram(maskProgram_);
    const glm::mat4 proj = PixelProjection(glm::vec2(target));
    glUniformMatrix4fv(maskProjection_, 1, GL_FALSE, glm::value_ptr(proj));
    glBindVertexArray(maskVao_);
    glBindBuffer(GL_ARRAY_BUFFER, maskVbo_);
    const size_t bytes = maskVertices_.size() * sizeof(glm::vec2);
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

void InterfacePass::Draw(const UiBatch& overlay, glm::vec2 screen, GpuCache& gpu, RenderStats& stats) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (size_t i = 0; i < used_; ++i)
        DrawBatch(batches_[i].batch, batches_[i].proj, gpu, stats);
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
