#include "platform/render/Gl.h"
// epoxy first: it must precede any header that pulls in the system GL headers.
#include "platform/render/Renderer.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <unordered_map>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/ImageIO.h"
#include "platform/render/Light.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Shaders.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FontAtlas.h"
#include "platform/ui/Graphic.h"

namespace cattery {
namespace {

struct Instance {
    glm::mat4 model;
    glm::vec4 tint;
};

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    glm::vec3 center{0.0f};
    float radius = 0.0f;
    uint32_t version = 0;
    std::weak_ptr<Resource> owner;
};

// Keyed by address: textures are resources the store keeps, so an address is not reused while the
// renderer lives; the file and size recorded here catch the rare case where it is.
struct GpuTexture {
    GLuint tex = 0, fbo = 0, depth = 0;
    int width = 0, height = 0;
    std::filesystem::path file;
    uint64_t atlasVersion = ~0ull;
};

GLuint CompileStage(GLenum stage, const char* body, const char* name, const char* defines) {
    const std::string src = std::string(GlIsEs() ? "#version 300 es\nprecision highp float;\n"
                                                   "precision highp sampler2DShadow;\n"
                                                 : "#version 330 core\n") +
                            defines + body;
    const GLuint s = glCreateShader(stage);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        throw std::runtime_error(fmt::format("renderer: the {} shader does not compile: {}", name, log));
    }
    return s;
}

GLuint Program(const char* vs, const char* fs, const char* name, const char* defines = "") {
    const GLuint v = CompileStage(GL_VERTEX_SHADER, vs, name, defines),
                 f = CompileStage(GL_FRAGMENT_SHADER, fs, name, defines);
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        throw std::runtime_error(fmt::format("renderer: the {} shaders do not link: {}", name, log));
    }
    return p;
}

struct Plane {
    glm::vec3 n;
    float d;
};

void FrustumPlanes(const glm::mat4& vp, Plane out[6]) {
    const glm::vec4 r0(vp[0][0], vp[1][0], vp[2][0], vp[3][0]);
    const glm::vec4 r1(vp[0][1], vp[1][1], vp[2][1], vp[3][1]);
    const glm::vec4 r2(vp[0][2], vp[1][2], vp[2][2], vp[3][2]);
    const glm::vec4 r3(vp[0][3], vp[1][3], vp[2][3], vp[3][3]);
    const glm::vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i) {
        const float len = glm::length(glm::vec3(p[i]));
        out[i] = {glm::vec3(p[i]) / len, p[i].w / len};
    }
}

bool SphereVisible(const Plane planes[6], const glm::vec3& c, float r) {
    for (int i = 0; i < 6; ++i)
        if (glm::dot(planes[i].n, c) + planes[i].d < -r) return false;
    return true;
}

float MaxScale(const glm::mat4& m) {
    return std::sqrt(
        std::max({glm::dot(glm::vec3(m[0]), glm::vec3(m[0])), glm::dot(glm::vec3(m[1]), glm::vec3(m[1])),
                  glm::dot(glm::vec3(m[2]), glm::vec3(m[2]))}));
}

void PackColor(const glm::vec4& c, uint8_t out[4], uint8_t alpha) {
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<uint8_t>(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255.0f));
    out[3] = alpha;
}

// The pets' meshes carry positions and UVs only: smooth normals from the faces, coat texture everywhere.
void MeshVertices(const Mesh& mesh, std::vector<ModelVertex>& v, std::vector<uint32_t>& idx) {
    const auto& pos = mesh.vertices();
    v.resize(pos.size());
    idx = mesh.indices();
    if (idx.empty())
        for (uint32_t i = 0; i < pos.size(); ++i)
            idx.push_back(i);
    for (size_t i = 0; i < pos.size(); ++i) {
        v[i].position = pos[i];
        v[i].normal = glm::vec3(0.0f);
        v[i].uv = mesh.uv().empty() ? glm::vec2(0.0f) : mesh.uv()[i];
        v[i].color[0] = v[i].color[1] = v[i].color[2] = v[i].color[3] = 255;
    }
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        const glm::vec3 n = glm::cross(pos[idx[t + 1]] - pos[idx[t]], pos[idx[t + 2]] - pos[idx[t]]);
        for (int k = 0; k < 3; ++k)
            v[idx[t + k]].normal += n;
    }
    for (ModelVertex& x : v)
        x.normal = glm::length(x.normal) > 1e-12f ? glm::normalize(x.normal) : glm::vec3(0, 1, 0);
}

constexpr GLsizei kInstanceStride = sizeof(Instance);
constexpr float kStaticCell = 8.0f;  // world units

}  // namespace

std::string GlDescription() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return fmt::format("{}, {}", version ? version : "?", renderer ? renderer : "?");
}

bool GlIsEs() {
    return !epoxy_is_desktop_gl();
}

// A lit shader variant and where its uniforms are.
struct LitProgram {
    GLuint id = 0;
    GLint viewProj = -1, lightViewProj = -1, texture = -1, shadowMap = -1, toLight = -1, lightColor = -1,
          sky = -1, ground = -1, shadowStrength = -1;

    LitProgram(const char* name, const char* defines) {
        id = Program(shaders::kLitVertex, shaders::kLitFragment, name, defines);
        viewProj = glGetUniformLocation(id, "uViewProj");
        lightViewProj = glGetUniformLocation(id, "uLightViewProj");
        texture = glGetUniformLocation(id, "uTexture");
        shadowMap = glGetUniformLocation(id, "uShadowMap");
        toLight = glGetUniformLocation(id, "uToLight");
        lightColor = glGetUniformLocation(id, "uLightColor");
        sky = glGetUniformLocation(id, "uSky");
        ground = glGetUniformLocation(id, "uGround");
        shadowStrength = glGetUniformLocation(id, "uShadowStrength");
    }
    ~LitProgram() { glDeleteProgram(id); }
    LitProgram(const LitProgram&) = delete;
    LitProgram& operator=(const LitProgram&) = delete;
};

struct Renderer::Impl {
    // Textured and plain: most of the shop is vertex colour only, and a plain pixel skips the texture.
    LitProgram litTextured{"lit", "#define TEXTURED\n"}, litPlain{"plain lit", ""};
    GLuint depth = 0, ui = 0;
    GLint depthViewProj = -1, uiProjection = -1, uiTexture = -1;

    std::map<std::pair<const void*, int>, GpuMesh> meshes;
    std::unordered_map<const Texture*, GpuTexture> textures;
    std::unordered_map<const FontAtlas*, GpuTexture> atlases;
    GLuint white = 0;
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0;
    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
    size_t uiCapacity = 0, uiIndexCapacity = 0;
    std::vector<Canvas*> canvases;
    std::vector<Graphic*> graphics;
    struct Pass {
        size_t firstGroup, groupCount;
    };
    struct CamPass {
        Camera* cam;
        Pass pass;
        glm::mat4 vp;
    };
    std::vector<CamPass> camPasses;
    std::vector<Camera*> targets;
    GLuint shadowTex = 0, shadowFbo = 0;
    // The static casters' depth alone, copied into shadowTex each frame before the moving casters.
    GLuint staticShadowTex = 0, staticShadowFbo = 0;
    glm::mat4 cachedShadowVP{0.0f};
    uint64_t cachedStaticSignature = 0;
    int shadowSize = 512;

    struct Item {
        const GpuMesh* mesh;
        GLuint tex;
        int layer;
        bool shadow;
        glm::vec3 center;
        float radius;
        Instance inst;
    };
    std::vector<Item> items;
    const std::vector<Item> noItems;
    struct Group {
        const GpuMesh* mesh;
        GLuint tex;
        uint32_t first, count;
    };
    std::vector<Instance> staging;
    std::vector<Group> groups;  // every pass's groups, in pass order

    struct StaticBatch {
        GpuMesh mesh;
        const Texture* texture = nullptr;
        int layer = 0;
        bool shadow = true;
    };
    std::vector<StaticBatch> statics;
    std::vector<StaticBatch> noStatics;
    uint64_t staticSignature = 0;
    std::vector<ModelVertex> scratchV;
    std::vector<uint32_t> scratchI;

    int screenW = 720, screenH = 1280;
    GLuint screenFbo = 0;
    // The main camera's own target when it draws below the screen's resolution, drawn up to the screen
    // before the interface.
    float renderScale = 1.0f;
    GLuint sceneTex = 0, sceneDepth = 0, sceneFbo = 0;
    int sceneW = 0, sceneH = 0;
    GLuint quadVao = 0, quadVbo = 0;
    UiBatch ui_;
    uint64_t frame = 0;

    Impl() {
        depth = Program(shaders::kDepthVertex, shaders::kDepthFragment, "depth");
        ui = Program(shaders::kUiVertex, shaders::kUiFragment, "interface");
        depthViewProj = glGetUniformLocation(depth, "uViewProj");
        uiProjection = glGetUniformLocation(ui, "uProjection");
        uiTexture = glGetUniformLocation(ui, "uTexture");

        const uint8_t px[4] = {255, 255, 255, 255};
        glGenTextures(1, &white);
        glBindTexture(GL_TEXTURE_2D, white);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

        glGenBuffers(1, &instanceVbo);

        glGenTextures(1, &shadowTex);
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        DepthTarget(shadowTex, shadowFbo);
        glGenTextures(1, &staticShadowTex);
        glBindTexture(GL_TEXTURE_2D, staticShadowTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glGenFramebuffers(1, &staticShadowFbo);
        DepthTarget(staticShadowTex, staticShadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);

        glGenVertexArrays(1, &uiVao);
        glGenBuffers(1, &uiVbo);
        glGenBuffers(1, &uiIbo);
        glBindVertexArray(uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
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

        items.reserve(1024);
        staging.reserve(4096);
        groups.reserve(512);
    }

    ~Impl() {
        for (auto& [k, m] : meshes)
            Free(m);
        for (StaticBatch& b : statics)
            Free(b.mesh);
        for (auto& [k, t] : textures)
            Free(t);
        for (auto& [k, t] : atlases)
            Free(t);
        glDeleteTextures(1, &white);
        glDeleteTextures(1, &shadowTex);
        glDeleteFramebuffers(1, &shadowFbo);
        glDeleteTextures(1, &staticShadowTex);
        glDeleteFramebuffers(1, &staticShadowFbo);
        glDeleteBuffers(1, &instanceVbo);
        glDeleteBuffers(1, &uiVbo);
        glDeleteBuffers(1, &uiIbo);
        glDeleteVertexArrays(1, &uiVao);
        FreeSceneTarget();
        if (quadVao) glDeleteVertexArrays(1, &quadVao);
        if (quadVbo) glDeleteBuffers(1, &quadVbo);
        glDeleteProgram(depth);
        glDeleteProgram(ui);
    }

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

    // The scaled scene over the whole screen, filtered; a quad rather than a blit, which a multisampled
    // screen would refuse.
    void DrawSceneToScreen(RenderStats& stats) {
        if (!quadVao) {
            const float quad[] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};
            glGenVertexArrays(1, &quadVao);
            glGenBuffers(1, &quadVbo);
            glBindVertexArray(quadVao);
            glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
            glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                                  reinterpret_cast<void*>(2 * sizeof(float)));
        }
        glUseProgram(ui);
        const glm::mat4 identity(1.0f);
        glUniformMatrix4fv(uiProjection, 1, GL_FALSE, glm::value_ptr(identity));
        glUniform1i(uiTexture, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, sceneTex);
        glBindVertexArray(quadVao);
        // The colour attribute is off in this array: every vertex takes this white.
        glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBindVertexArray(0);
        ++stats.drawCalls;
    }

    static void DepthTarget(GLuint tex, GLuint fbo) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw std::runtime_error("renderer: the shadow map framebuffer is incomplete");
    }

    static void Free(GpuMesh& m) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        m = GpuMesh{};
    }
    static void Free(GpuTexture& t) {
        glDeleteTextures(1, &t.tex);
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
        t = GpuTexture{};
    }

    void Upload(GpuMesh& m, const std::vector<ModelVertex>& v, const std::vector<uint32_t>& idx) {
        if (!m.vao) {
            glGenVertexArrays(1, &m.vao);
            glGenBuffers(1, &m.vbo);
            glGenBuffers(1, &m.ibo);
            glBindVertexArray(m.vao);
            glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ModelVertex),
                                  reinterpret_cast<void*>(offsetof(ModelVertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(ModelVertex),
                                  reinterpret_cast<void*>(offsetof(ModelVertex, normal)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(ModelVertex),
                                  reinterpret_cast<void*>(offsetof(ModelVertex, uv)));
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ModelVertex),
                                  reinterpret_cast<void*>(offsetof(ModelVertex, color)));
            for (GLuint a = 4; a <= 8; ++a) {
                glEnableVertexAttribArray(a);
                glVertexAttribDivisor(a, 1);
            }
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
            glBindVertexArray(0);
        }
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(ModelVertex)), v.data(), GL_STATIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint32_t)), idx.data(),
                     GL_STATIC_DRAW);
        glBindVertexArray(0);
        m.indexCount = GLsizei(idx.size());
        glm::vec3 lo(1e30f), hi(-1e30f);
        for (const ModelVertex& x : v) {
            lo = glm::min(lo, x.position);
            hi = glm::max(hi, x.position);
        }
        if (v.empty()) lo = hi = glm::vec3(0.0f);
        m.center = (lo + hi) * 0.5f;
        m.radius = glm::length(hi - lo) * 0.5f;
    }

    const GpuMesh* MeshFor(const MeshFilter& f) { return MeshFor(f.model, f.part, f.mesh); }

    const GpuMesh* MeshFor(const std::shared_ptr<Model>& model_, const std::string& partName,
                           const std::shared_ptr<Mesh>& mesh_) {
        if (model_) {
            const Model& model = *model_;
            const int part = partName.empty() ? -1 : model.FindPart(partName);
            if (!partName.empty() && part < 0) return nullptr;
            GpuMesh& m = meshes[{&model, part}];
            if (m.vao && m.version == model.version && !m.owner.expired()) return &m;
            scratchV.clear();
            scratchI.clear();
            for (size_t i = 0; i < model.parts.size(); ++i) {
                if (part >= 0 && int(i) != part) continue;
                const ModelPart& p = model.parts[i];
                const uint32_t base = uint32_t(scratchV.size());
                scratchV.insert(scratchV.end(), p.vertices.begin(), p.vertices.end());
                for (uint32_t x : p.indices)
                    scratchI.push_back(base + x);
            }
            Upload(m, scratchV, scratchI);
            m.version = model.version;
            m.owner = model_;
            return m.indexCount ? &m : nullptr;
        }
        if (mesh_) {
            const Mesh& mesh = *mesh_;
            GpuMesh& m = meshes[{&mesh, -2}];
            if (m.vao && m.version == mesh.version() && !m.owner.expired()) return &m;
            MeshVertices(mesh, scratchV, scratchI);
            Upload(m, scratchV, scratchI);
            m.version = mesh.version();
            m.owner = mesh_;
            return m.indexCount ? &m : nullptr;
        }
        return nullptr;
    }

    GpuTexture& TextureFor(const Texture* t) {
        GpuTexture& g = textures[t];
        const auto* rt = dynamic_cast<const RenderTexture*>(t);
        if (g.tex && g.file == t->file &&
            (!rt || (g.width == std::max(1, rt->width) && g.height == std::max(1, rt->height))))
            return g;
        if (g.tex) Free(g);
        g.file = t->file;
        glGenTextures(1, &g.tex);
        glBindTexture(GL_TEXTURE_2D, g.tex);
        if (rt) {
            g.width = std::max(1, rt->width);
            g.height = std::max(1, rt->height);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, g.width, g.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glGenRenderbuffers(1, &g.depth);
            glBindRenderbuffer(GL_RENDERBUFFER, g.depth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, g.width, g.height);
            glGenFramebuffers(1, &g.fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.tex, 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.depth);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return g;
        }
        Image8 img;
        std::string why;
        if (t->file.empty() || !ReadPng(t->file, img, &why)) {
            if (!t->file.empty()) Log::Error("texture \"{}\": {}", t->file.string(), why);
            const uint8_t px[4] = {255, 255, 255, 255};
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            g.width = g.height = 1;
            return g;
        }
        // Files keep the top row first; GL's first row is the bottom one, where UV v = 0 is.
        std::vector<uint8_t> flipped(img.rgba.size());
        const size_t row = size_t(img.width) * 4;
        for (int y = 0; y < img.height; ++y)
            std::copy_n(&img.rgba[size_t(img.height - 1 - y) * row], row, &flipped[size_t(y) * row]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     flipped.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        g.width = img.width;
        g.height = img.height;
        return g;
    }

    GLuint TexId(const Texture* t) { return t ? TextureFor(t).tex : white; }

    // The glyph atlas as an alpha texture that samples as white: texture times vertex colour then works
    // for glyphs as for images. Only the rows that changed are sent again.
    GLuint AtlasFor(const FontAtlas* atlas) {
        GpuTexture& g = atlases[atlas];
        if (!atlas->pixels()) return white;
        const bool fresh = !g.tex;
        if (fresh) {
            glGenTextures(1, &g.tex);
            glBindTexture(GL_TEXTURE_2D, g.tex);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas->width(), atlas->height(), 0, GL_RED,
                         GL_UNSIGNED_BYTE, atlas->pixels());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
            for (int i = 0; i < 4; ++i)
                glTexParameteri(GL_TEXTURE_2D, GLenum(GL_TEXTURE_SWIZZLE_R + i), swizzle[i]);
            g.width = atlas->width();
            g.height = atlas->height();
        } else if (g.atlasVersion != atlas->version()) {
            const FontAtlas::RowRange rows = atlas->changedRows();
            glBindTexture(GL_TEXTURE_2D, g.tex);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            const int begin = rows.end > rows.begin ? rows.begin : 0;
            const int end = rows.end > rows.begin ? rows.end : atlas->height();
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, begin, atlas->width(), end - begin, GL_RED, GL_UNSIGNED_BYTE,
                            atlas->pixels() + size_t(begin) * size_t(atlas->width()));
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        }
        g.atlasVersion = atlas->version();
        // The renderer is the atlas's only reader of changed rows.
        const_cast<FontAtlas*>(atlas)->ClearChangedRows();
        return g.tex;
    }

    GLuint UiTexId(const UITexture& t) {
        if (t.texture) return TexId(t.texture);
        if (t.fontAtlas) return AtlasFor(t.fontAtlas);
        return white;
    }

    void Prune() {
        for (auto it = meshes.begin(); it != meshes.end();)
            if (it->second.owner.expired()) {
                Free(it->second);
                it = meshes.erase(it);
            } else {
                ++it;
            }
    }

    static const Material* MaterialOf(const MeshFilter& f) {
        const MeshRenderer* r = f.meshRenderer();
        return r ? r->drawnMaterial() : nullptr;
    }

    static bool Hidden(const MeshFilter& f) {
        const MeshRenderer* r = f.meshRenderer();
        return r && !r->enabled();
    }

    // Merges every static filter into one mesh per texture and layer, in world space, when any of them
    // changed since the last frame.
    void UpdateStatics(const Scene& scene, RenderStats& stats) {
        uint64_t sig = 1469598103934665603ull;
        auto mix = [&](uint64_t v) { sig = (sig ^ v) * 1099511628211ull; };
        for (const MeshFilter* f : MeshFilter::All(scene)) {
            if (!f->isStatic || Hidden(*f)) continue;
            const Material* mat = MaterialOf(*f);
            mix(reinterpret_cast<uintptr_t>(f));
            mix(f->transform().version());
            mix(reinterpret_cast<uintptr_t>(mat ? mat->mainTexture.get() : nullptr));
            if (mat) {
                uint32_t bits[4];
                std::memcpy(bits, &mat->color, sizeof bits);
                for (uint32_t b : bits)
                    mix(b);
            }
            mix(reinterpret_cast<uintptr_t>(f->model.get()) ^ (f->model ? f->model->version : 0));
            mix(uint64_t(f->sceneObject().layer) * 2 + (f->castShadows ? 1 : 0));
        }
        if (sig == staticSignature) return;
        staticSignature = sig;
        ++stats.staticRebuilds;
        for (StaticBatch& b : statics)
            Free(b.mesh);
        statics.clear();
        struct Pending {
            const Texture* tex;
            int layer;
            bool shadow;
            glm::ivec2 cell;
            std::vector<ModelVertex> v;
            std::vector<uint32_t> i;
        };
        std::vector<Pending> pending;
        std::vector<ModelVertex> local;
        std::vector<uint32_t> localIdx;
        for (const MeshFilter* f : MeshFilter::All(scene)) {
            if (!f->isStatic || Hidden(*f)) continue;
            const Material* mat = MaterialOf(*f);
            const Texture* tex = mat ? mat->mainTexture.get() : nullptr;
            const glm::vec4 tint = mat ? mat->color.vec() : glm::vec4(1.0f);
            local.clear();
            localIdx.clear();
            if (f->model) {
                const int part = f->part.empty() ? -1 : f->model->FindPart(f->part);
                for (size_t i = 0; i < f->model->parts.size(); ++i) {
                    if (!f->part.empty() && int(i) != part) continue;
                    const ModelPart& p = f->model->parts[i];
                    const uint32_t base = uint32_t(local.size());
                    local.insert(local.end(), p.vertices.begin(), p.vertices.end());
                    for (uint32_t x : p.indices)
                        localIdx.push_back(base + x);
                }
            } else if (f->mesh) {
                MeshVertices(*f->mesh, local, localIdx);
            }
            if (local.empty()) continue;
            const int layer = f->sceneObject().layer;
            const glm::mat4& m = f->transform().localToWorldMatrix();
            // Batches are split by floor cells too, so each pass skips the cells it cannot see.
            const glm::ivec2 cell = glm::ivec2(glm::floor(glm::vec2(m[3].x, m[3].z) / kStaticCell));
            auto it = std::find_if(pending.begin(), pending.end(), [&](const Pending& p) {
                return p.tex == tex && p.layer == layer && p.shadow == f->castShadows && p.cell == cell;
            });
            if (it == pending.end()) {
                pending.push_back({tex, layer, f->castShadows, cell, {}, {}});
                it = pending.end() - 1;
            }
            const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
            const uint32_t base = uint32_t(it->v.size());
            for (ModelVertex x : local) {
                x.position = glm::vec3(m * glm::vec4(x.position, 1.0f));
                x.normal = glm::normalize(nm * x.normal);
                const glm::vec4 c(x.color[0] / 255.0f * tint.r, x.color[1] / 255.0f * tint.g,
                                  x.color[2] / 255.0f * tint.b, 1.0f);
                PackColor(c, x.color, x.color[3]);
                it->v.push_back(x);
            }
            for (uint32_t x : localIdx)
                it->i.push_back(base + x);
        }
        // Shadow casters first and the ground (floor, rugs: no shadows) last, so the depth test spares
        // most of the floor's pixels the lighting that objects standing on it would overwrite.
        std::stable_sort(pending.begin(), pending.end(),
                         [](const Pending& a, const Pending& b) { return a.shadow > b.shadow; });
        for (Pending& p : pending) {
            StaticBatch b;
            Upload(b.mesh, p.v, p.i);
            b.texture = p.tex;
            b.layer = p.layer;
            b.shadow = p.shadow;
            statics.push_back(std::move(b));
        }
    }

    void AddItem(const GpuMesh* mesh, const Material* mat, const SceneObject& o, bool castShadows) {
        Item it;
        it.mesh = mesh;
        it.tex = mat && mat->mainTexture ? TextureFor(mat->mainTexture.get()).tex : white;
        it.layer = o.layer;
        it.shadow = castShadows;
        it.inst.model = o.transform().localToWorldMatrix();
        it.inst.tint = mat ? mat->color.vec() : glm::vec4(1.0f);
        it.center = glm::vec3(it.inst.model * glm::vec4(mesh->center, 1.0f));
        it.radius = mesh->radius * MaxScale(it.inst.model);
        items.push_back(it);
    }

    void Gather(const Scene& scene) {
        items.clear();
        for (const MeshFilter* f : MeshFilter::All(scene)) {
            if (f->isStatic || Hidden(*f)) continue;
            const GpuMesh* mesh = MeshFor(*f);
            if (!mesh) continue;
            const Material* mat = MaterialOf(*f);
            Item it;
            it.mesh = mesh;
            it.tex = mat && mat->mainTexture ? TextureFor(mat->mainTexture.get()).tex : white;
            it.layer = f->sceneObject().layer;
            it.shadow = f->castShadows;
            it.inst.model = f->transform().localToWorldMatrix();
            it.inst.tint = mat ? mat->color.vec() : glm::vec4(1.0f);
            it.center = glm::vec3(it.inst.model * glm::vec4(mesh->center, 1.0f));
            it.radius = mesh->radius * MaxScale(it.inst.model);
            items.push_back(it);
        }
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            return a.mesh != b.mesh ? a.mesh < b.mesh : a.tex < b.tex;
        });
    }

    // Appends the groups of one pass: the static batches, then the visible items, merged by mesh and texture.
    Pass BuildPass(const Plane planes[6], int32_t mask, bool shadowPass, int* drawn, bool withStatics = true,
                   bool withItems = true) {
        Pass pass{groups.size(), 0};
        const Group* open = nullptr;
        for (const Item& it : withItems ? items : noItems) {
            if (!((mask >> it.layer) & 1) || (shadowPass && !it.shadow)) continue;
            if (!SphereVisible(planes, it.center, it.radius)) continue;
            if (!open || open->mesh != it.mesh || open->tex != it.tex ||
                groups.back().first + groups.back().count != staging.size()) {
                groups.push_back({it.mesh, it.tex, uint32_t(staging.size()), 0});
                open = &groups.back();
            }
            staging.push_back(it.inst);
            ++groups.back().count;
            if (drawn) ++*drawn;
        }
        for (StaticBatch& b : withStatics ? statics : noStatics) {
            if (!((mask >> b.layer) & 1) || (shadowPass && !b.shadow) || !b.mesh.indexCount) continue;
            if (!SphereVisible(planes, b.mesh.center, b.mesh.radius)) continue;
            groups.push_back({&b.mesh, TexId(b.texture), 0, 1});
        }
        pass.groupCount = groups.size() - pass.firstGroup;
        return pass;
    }

    // withTextures: a colour pass, switching between the lit variants; otherwise a depth pass.
    void DrawPass(const Pass& pass, bool withTextures, RenderStats& stats) {
        GLuint program = 0;
        for (size_t g = pass.firstGroup; g < pass.firstGroup + pass.groupCount; ++g) {
            const Group& gr = groups[g];
            if (withTextures) {
                const GLuint want = gr.tex == white ? litPlain.id : litTextured.id;
                if (want != program) glUseProgram(program = want);
            }
            glBindVertexArray(gr.mesh->vao);
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            const size_t base = size_t(gr.first) * sizeof(Instance);
            for (GLuint c = 0; c < 4; ++c)
                glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                                      reinterpret_cast<void*>(base + c * sizeof(glm::vec4)));
            glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                                  reinterpret_cast<void*>(base + offsetof(Instance, tint)));
            if (withTextures) glBindTexture(GL_TEXTURE_2D, gr.tex);
            glDrawElementsInstanced(GL_TRIANGLES, gr.mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                                    GLsizei(gr.count));
            ++stats.drawCalls;
            stats.triangles += int64_t(gr.mesh->indexCount / 3) * gr.count;
        }
        glBindVertexArray(0);
    }

    void UploadInstances() {
        const size_t bytes = staging.size() * sizeof(Instance);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        if (bytes > instanceCapacity) {
            instanceCapacity = std::max(bytes, instanceCapacity * 2);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity), nullptr, GL_DYNAMIC_DRAW);
        } else {
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity), nullptr, GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), staging.data());
    }

    static glm::mat4 ViewProj(const Camera& cam) {
        return cam.projectionMatrix() * cam.worldToCameraMatrix();
    }

    // An orthographic box along the sun around the main camera's view. Its size and place are snapped to
    // a quarter of its width, with that much margin, so it stays put while the camera follows the player
    // and the static casters' depth (the costly part) is drawn again only when it jumps.
    glm::mat4 ShadowViewProj(const Camera& cam, const Light& light) const {
        const glm::quat q = light.transform().rotation();
        const glm::vec3 right = q * glm::vec3(1, 0, 0), up = q * glm::vec3(0, 1, 0),
                        fwd = q * glm::vec3(0, 0, 1);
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
        const float zLo = std::floor((lo.z - 40.0f) / step) * step,
                    zHi = std::ceil(hi.z / step) * step + step;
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

    void DrawUi(const UiBatch& batch, const glm::mat4& proj, RenderStats& stats) {
        if (batch.empty()) return;
        glUseProgram(ui);
        glUniformMatrix4fv(uiProjection, 1, GL_FALSE, glm::value_ptr(proj));
        glUniform1i(uiTexture, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        const size_t vbytes = batch.vertices().size() * sizeof(UIVertex);
        if (vbytes > uiCapacity) uiCapacity = std::max(vbytes, uiCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(uiCapacity), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vbytes), batch.vertices().data());
        const size_t ibytes = batch.indices().size() * sizeof(uint32_t);
        if (ibytes > uiIndexCapacity) uiIndexCapacity = std::max(ibytes, uiIndexCapacity * 2);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(uiIndexCapacity), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ibytes), batch.indices().data());
        for (const UiBatch::Run& r : batch.runs()) {
            glBindTexture(GL_TEXTURE_2D, UiTexId(r.texture));
            glDrawElements(GL_TRIANGLES, GLsizei(r.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(size_t(r.firstIndex) * sizeof(uint32_t)));
            ++stats.drawCalls;
        }
        glBindVertexArray(0);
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
    stats_.instances = 0;
    stats_.triangles = 0;
    if (++I.frame % 600 == 0) I.Prune();

    I.UpdateStatics(scene_, stats_);
    I.Gather(scene_);
    I.staging.clear();
    I.groups.clear();
    // The static batches draw as one instance each: the identity at the buffer's start.
    I.staging.push_back({glm::mat4(1.0f), glm::vec4(1.0f)});

    Camera* main = Camera::main(scene_);
    if (main) {
        main->pixelWidth = I.screenW;
        main->pixelHeight = I.screenH;
    }
    const Light* light = Light::main(scene_);
    glm::mat4 shadowVP(1.0f);
    Impl::Pass staticShadowPass{0, 0}, shadowPass{0, 0};
    const bool shadows = main && light && light->shadowStrength > 0.0f;
    bool redrawStaticShadow = false;
    Plane planes[6];
    if (shadows) {
        shadowVP = I.ShadowViewProj(*main, *light);
        FrustumPlanes(shadowVP, planes);
        redrawStaticShadow = shadowVP != I.cachedShadowVP || I.staticSignature != I.cachedStaticSignature;
        if (redrawStaticShadow) staticShadowPass = I.BuildPass(planes, -1, true, nullptr, true, false);
        shadowPass = I.BuildPass(planes, -1, true, nullptr, false, true);
    }
    std::vector<Impl::CamPass>& camPasses = I.camPasses;
    camPasses.clear();
    std::vector<Camera*>& targets = I.targets;
    targets.clear();
    for (Camera* c : Camera::All(scene_))
        if (c != main && c->targetTexture && c->sceneObject().activeInHierarchy()) targets.push_back(c);
    std::sort(targets.begin(), targets.end(),
              [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    if (main) targets.push_back(main);
    for (Camera* c : targets) {
        if (c != main) {
            c->pixelWidth = std::max(1, c->targetTexture->width);
            c->pixelHeight = std::max(1, c->targetTexture->height);
        }
        const glm::mat4 vp = Impl::ViewProj(*c);
        FrustumPlanes(vp, planes);
        camPasses.push_back(
            {c, I.BuildPass(planes, c->cullingMask, false, c == main ? &stats_.instances : nullptr), vp});
    }
    I.UploadInstances();

    int mainW = 0, mainH = 0;
    const GLuint mainFbo = I.MainTarget(mainW, mainH);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);

    if (shadows) {
        glViewport(0, 0, I.shadowSize, I.shadowSize);
        glCullFace(GL_FRONT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 2.0f);
        glUseProgram(I.depth);
        glUniformMatrix4fv(I.depthViewProj, 1, GL_FALSE, glm::value_ptr(shadowVP));
        // Casters stay off the outermost texels, which keep the cleared depth: the lit shader reads past
        // the map's edge as lit without a test of its own.
        glScissor(1, 1, I.shadowSize - 2, I.shadowSize - 2);
        if (redrawStaticShadow) {
            glBindFramebuffer(GL_FRAMEBUFFER, I.staticShadowFbo);
            glClear(GL_DEPTH_BUFFER_BIT);
            glEnable(GL_SCISSOR_TEST);
            I.DrawPass(staticShadowPass, false, stats_);
            glDisable(GL_SCISSOR_TEST);
            I.cachedShadowVP = shadowVP;
            I.cachedStaticSignature = I.staticSignature;
            ++stats_.staticShadowDraws;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, I.staticShadowFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, I.shadowFbo);
        glBlitFramebuffer(0, 0, I.shadowSize, I.shadowSize, 0, 0, I.shadowSize, I.shadowSize,
                          GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, I.shadowFbo);
        glEnable(GL_SCISSOR_TEST);
        I.DrawPass(shadowPass, false, stats_);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glCullFace(GL_BACK);
    }

    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, I.shadowTex);
    glActiveTexture(GL_TEXTURE0);
    const glm::vec3 toLight =
        light ? -light->transform().forward() : glm::normalize(glm::vec3(0.3f, 1.0f, -0.4f));
    const glm::vec3 lightColor = light ? glm::vec3(light->color.vec()) * light->intensity : glm::vec3(0.9f);
    const Light fallback;
    const Light& L = light ? *light : fallback;
    for (const LitProgram* p : {&I.litTextured, &I.litPlain}) {
        glUseProgram(p->id);
        glUniform1i(p->texture, 0);
        glUniform1i(p->shadowMap, 1);
        glUniform3fv(p->toLight, 1, glm::value_ptr(toLight));
        glUniform3fv(p->lightColor, 1, glm::value_ptr(lightColor));
        glUniform3f(p->sky, L.ambientSky.r, L.ambientSky.g, L.ambientSky.b);
        glUniform3f(p->ground, L.ambientGround.r, L.ambientGround.g, L.ambientGround.b);
        glUniformMatrix4fv(p->lightViewProj, 1, GL_FALSE, glm::value_ptr(shadowVP));
    }

    for (const Impl::CamPass& cp : camPasses) {
        Camera& c = *cp.cam;
        const bool isMain = &c == main;
        if (isMain) {
            glBindFramebuffer(GL_FRAMEBUFFER, mainFbo);
            glViewport(0, 0, mainW, mainH);
        } else {
            GpuTexture& g = I.TextureFor(c.targetTexture.get());
            glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
            glViewport(0, 0, g.width, g.height);
            ++c.targetTexture->renderedFrames;
        }
        glClearColor(c.backgroundColor.r, c.backgroundColor.g, c.backgroundColor.b, c.backgroundColor.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Portrait cameras stand far from the shop, outside the sun's shadow box.
        const float strength = shadows && isMain ? L.shadowStrength : 0.0f;
        for (const LitProgram* p : {&I.litTextured, &I.litPlain}) {
            glUseProgram(p->id);
            glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, glm::value_ptr(cp.vp));
            glUniform1f(p->shadowStrength, strength);
        }
        I.DrawPass(cp.pass, true, stats_);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, I.screenFbo);
    glViewport(0, 0, I.screenW, I.screenH);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    if (main && mainFbo != I.screenFbo) I.DrawSceneToScreen(stats_);
    if (!main) {
        glClearColor(0.96f, 0.86f, 0.84f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    Canvas::FindAll(scene_, I.canvases);
    const float W = float(I.screenW), H = float(I.screenH);
    for (Canvas* cv : I.canvases) {
        I.ui_.Clear();
        I.graphics.clear();
        cv->CollectGraphics(I.graphics);
        for (const Graphic* g : I.graphics)
            I.ui_.Add(g->mesh(), g->mainTexture());
        const Canvas::Fit fit = cv->FitTo({W, H});
        const float s = fit.scale;
        const glm::vec2 off = fit.offset;
        glm::mat4 proj(1.0f);
        proj[0][0] = 2.0f * s / W;
        proj[1][1] = 2.0f * s / H;
        proj[3] = glm::vec4(2.0f * off.x / W - 1.0f, 2.0f * off.y / H - 1.0f, 0.0f, 1.0f);
        I.DrawUi(I.ui_, proj, stats_);
    }
    glm::mat4 pixels(1.0f);
    pixels[0][0] = 2.0f / W;
    pixels[1][1] = 2.0f / H;
    pixels[3] = glm::vec4(-1.0f, -1.0f, 0.0f, 1.0f);
    I.DrawUi(overlay_, pixels, stats_);
    overlay_.Clear();
    glDisable(GL_BLEND);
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
