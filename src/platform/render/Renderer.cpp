#include "platform/render/Gl.h"
// epoxy first: it must precede any header that pulls in the system GL headers.
#include "platform/render/Renderer.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/render/Camera.h"
#include "platform/render/CameraPasses.h"
#include "platform/render/DrawList.h"
#include "platform/render/GpuCache.h"
#include "platform/render/InterfacePass.h"
#include "platform/render/Light.h"
#include "platform/render/ShadowPass.h"
#include "platform/render/StaticBatches.h"
#include "platform/scene/Scene.h"

namespace cattery {

std::string GlDescription() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return fmt::format("{}, {}", version ? version : "?", renderer ? renderer : "?");
}

bool GlIsEs() {
    return !epoxy_is_desktop_gl();
}

// The members are made in this order for a reason: GL names are handed out in the order things are
// made, and moving filters are drawn sorted by texture name.
struct Renderer::Impl {
    CameraPasses cameras;
    GpuCache gpu;
    ShadowPass shadow;
    InterfacePass ui;
    DrawList draws;
    StaticBatches statics;

    int screenW = 720, screenH = 1280;
    GLuint screenFbo = 0;
    // The main camera's own target when it draws below the screen's resolution, drawn up to the screen
    // before the interface.
    float renderScale = 1.0f;
    GLuint sceneTex = 0, sceneDepth = 0, sceneFbo = 0;
    int sceneW = 0, sceneH = 0;
    uint64_t frame = 0;

    ~Impl() { FreeSceneTarget(); }

    void FreeSceneTarget() {
        if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
        if (sceneTex) glDeleteTextures(1, &sceneTex);
        if (sceneDepth) glDeleteRenderbuffers(1, &sceneDepth);
        sceneFbo = sceneTex = sceneDepth = 0;
        sceneW = sceneH = 0;
    }

    // The framebuffer the main camera draws into this frame, with its size.
    GLuint MainTarget(int& w, int& h) {
        w = std::max(1, int(std::lround(float(screenW) * renderScale)));
        h = std::max(1, int(std::lround(float(screenH) * renderScale)));
        if (w >= screenW && h >= screenH) {
            FreeSceneTarget();
            w = screenW;
            h = screenH;
            return screenFbo;
        }
        if (sceneFbo && sceneW == w && sceneH == h) return sceneFbo;
        FreeSceneTarget();
        glGenTextures(1, &sceneTex);
        glBindTexture(GL_TEXTURE_2D, sceneTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenRenderbuffers(1, &sceneDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glGenFramebuffers(1, &sceneFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneTex, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw std::runtime_error(
                fmt::format("renderer: a {} x {} scene framebuffer is incomplete", w, h));
        sceneW = w;
        sceneH = h;
        return sceneFbo;
    }
};

Renderer::Renderer(Scene& scene) : scene_(scene) {
#if defined(__SANITIZE_ADDRESS__)
    // Compiling the first shaders starts the driver's worker threads, whose few blocks live as long as the
    // process: not ours to report.
    __lsan_disable();
#endif
    impl_ = std::make_unique<Impl>();
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
}
Renderer::~Renderer() = default;

void Renderer::SetScreen(int width, int height, uint32_t framebuffer) {
    impl_->screenW = std::max(1, width);
    impl_->screenH = std::max(1, height);
    impl_->screenFbo = framebuffer;
}

void Renderer::SetRenderScale(float scale) {
    impl_->renderScale = std::isfinite(scale) ? std::clamp(scale, 0.25f, 1.0f) : 1.0f;
}

float Renderer::renderScale() const {
    return impl_->renderScale;
}

void Renderer::Render() {
    DrawFrame();
}

void Renderer::DrawFrame() {
#if defined(__SANITIZE_ADDRESS__)
    // The driver starts its rasteriser threads at the first frame it draws (see the constructor).
    const bool first = impl_->frame == 0;
    if (first) __lsan_disable();
#endif
    DrawFrameImpl();
#if defined(__SANITIZE_ADDRESS__)
    if (first) {
        glFinish();
        __lsan_enable();
    }
#endif
}

void Renderer::DrawFrameImpl() {
    Impl& I = *impl_;
    stats_.drawCalls = 0;
    stats_.maskDraws = 0;
    stats_.instances = 0;
    stats_.triangles = 0;
    stats_.shadowCasters = 0;
    if (++I.frame % 600 == 0) I.gpu.Prune();

    // What each pass draws, then every pass's instances to the GPU at once.
    I.statics.Update(scene_, stats_);
    I.draws.Begin(scene_, I.gpu);
    Camera* main = Camera::main(scene_);
    if (main) {
        main->pixelWidth = I.screenW;
        main->pixelHeight = I.screenH;
    }
    const Light* light = Light::main(scene_);
    const bool shadows = main && light && light->shadowStrength > 0.0f;
    const glm::mat4 shadowVP =
        shadows ? I.shadow.Build(*main, *light, I.draws, I.statics, I.gpu) : glm::mat4(1.0f);
    if (shadows) stats_.shadowCasters = I.shadow.movingCasters();
    // The interface first: the cameras need to know what it shows and where it hides the scene.
    const glm::vec2 screen(float(I.screenW), float(I.screenH));
    I.ui.Collect(scene_, screen, I.gpu);
    I.cameras.Build(scene_, main, I.draws, I.statics, I.gpu, I.ui, stats_);
    I.draws.Upload();

    // The passes: the shadow map, the cameras (the main one last, into the scene target when it draws
    // below the screen's resolution), the interface.
    int mainW = 0, mainH = 0;
    const GLuint mainFbo = I.MainTarget(mainW, mainH);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    if (shadows) I.shadow.Draw(I.draws, stats_);
    I.cameras.SetLight(light, shadowVP, I.shadow.texture());
    I.cameras.Draw(I.draws, main, mainFbo, {mainW, mainH}, shadows ? light->shadowStrength : 0.0f, I.gpu,
                   &I.ui, screen, stats_);

    glBindFramebuffer(GL_FRAMEBUFFER, I.screenFbo);
    glViewport(0, 0, I.screenW, I.screenH);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    if (main && mainFbo != I.screenFbo) I.ui.DrawSceneToScreen(I.sceneTex, stats_);
    if (!main) {
        glClearColor(0.96f, 0.86f, 0.84f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    I.ui.Draw(overlay_, screen, I.gpu, stats_);
    overlay_.Clear();
}

OffscreenTarget::OffscreenTarget(int width, int height, int samples) : width_(width), height_(height) {
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    samples = std::clamp(samples, 1, std::max(1, int(maxSamples)));
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &color_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    if (samples > 1)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    if (samples > 1)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error(
            fmt::format("renderer: a {} x {} off-screen framebuffer is incomplete", width, height));
    if (samples > 1) {
        glGenFramebuffers(1, &resolveFbo_);
        glGenRenderbuffers(1, &resolveColor_);
        glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

OffscreenTarget::~OffscreenTarget() {
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &color_);
    glDeleteRenderbuffers(1, &depth_);
    if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
    if (resolveColor_) glDeleteRenderbuffers(1, &resolveColor_);
}

void OffscreenTarget::ReadPixels(std::vector<uint8_t>& rgba) {
    GLuint from = fbo_;
    if (resolveFbo_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        from = resolveFbo_;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, from);
    std::vector<uint8_t> up(size_t(width_) * height_ * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, up.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    rgba.resize(up.size());
    const size_t row = size_t(width_) * 4;
    for (int y = 0; y < height_; ++y)
        std::copy_n(&up[size_t(height_ - 1 - y) * row], row, &rgba[size_t(y) * row]);
    // Everything drawn is opaque; the interface's blending leaves alpha below one where it is translucent.
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
}

}  // namespace cattery
