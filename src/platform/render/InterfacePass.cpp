#include "platform/render/InterfacePass.h"

#include <algorithm>
#include <cstddef>
#include <glm/gtc/type_ptr.hpp>

#include "platform/render/GpuCache.h"
#include "platform/render/Renderer.h"
#include "platform/render/ShaderProgram.h"
#include "platform/render/Shaders.h"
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
}

InterfacePass::~InterfacePass() {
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

void InterfacePass::Draw(const Scene& scene, const UiBatch& overlay, glm::vec2 screen, GpuCache& gpu,
                         RenderStats& stats) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    Canvas::FindAll(scene, canvases_);
    const float W = screen.x, H = screen.y;
    for (Canvas* cv : canvases_) {
        batch_.Clear();
        graphics_.clear();
        cv->CollectGraphics(graphics_);
        for (const Graphic* g : graphics_)
            batch_.Add(g->mesh(), g->mainTexture());
        const Canvas::Fit fit = cv->FitTo({W, H});
        const float s = fit.scale;
        const glm::vec2 off = fit.offset;
        glm::mat4 proj(1.0f);
        proj[0][0] = 2.0f * s / W;
        proj[1][1] = 2.0f * s / H;
        proj[3] = glm::vec4(2.0f * off.x / W - 1.0f, 2.0f * off.y / H - 1.0f, 0.0f, 1.0f);
        DrawBatch(batch_, proj, gpu, stats);
    }
    glm::mat4 pixels(1.0f);
    pixels[0][0] = 2.0f / W;
    pixels[1][1] = 2.0f / H;
    pixels[3] = glm::vec4(-1.0f, -1.0f, 0.0f, 1.0f);
    DrawBatch(overlay, pixels, gpu, stats);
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
