/*
 * Makes GL objects from meshes, textures and font atlases on first use and hands back the same
 * ones until their source changes. Meshes are checked by version and owner, textures by file and,
 * for render targets, size, and atlases by version. MeshFor flattens its source into the scratch
 * vectors and Upload sends them; the texture lookups fall back to a shared white texel where there
 * is no picture. Everything here, the constructor and destructor included, needs the GL context to
 * be current.
 */
#include "platform/render/GpuCache.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/image/Texture.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/TextureDecode.h"
#include "platform/render/UiOcclusion.h"
#include "platform/ui/FontAtlas.h"
#include "platform/ui/UIVertex.h"

namespace cattery {

// Expands a Mesh into the vertex layout that models use, with white vertex colours and normals
// computed from the triangles. Both output vectors are overwritten, so the caller may pass used
// ones. A mesh with texture coordinates must have one per vertex.
void MeshVertices(const Mesh& mesh, std::vector<ModelVertex>& v, std::vector<uint32_t>& idx) {
    const auto& pos = mesh.vertices();
    v.resize(pos.size());
    idx = mesh.indices();
    // Without indices, the vertices are taken in order, three to a triangle.
    if (idx.empty())
        for (uint32_t i = 0; i < pos.size(); ++i)
            idx.push_back(i);
    for (size_t i = 0; i < pos.size(); ++i) {
        v[i].position = pos[i];
        v[i].normal = glm::vec3(0.0f);
        v[i].uv = mesh.uv().empty() ? glm::vec2(0.0f) : mesh.uv()[i];
        v[i].color[0] = v[i].color[1] = v[i].color[2] = v[i].color[3] = 255;
    }
    // The cross product's length is twice the triangle's area, so larger triangles weigh more in
    // the sum, and vertices shared between triangles come out smooth. One or two leftover indices
    // at the end are ignored.
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        const glm::vec3 n = glm::cross(pos[idx[t + 1]] - pos[idx[t]], pos[idx[t + 2]] - pos[idx[t]]);
        for (int k = 0; k < 3; ++k)
            v[idx[t + k]].normal += n;
    }
    // A vertex in no triangle, or only in degenerate ones, has no direction to normalise, so it
    // gets straight up instead of NaN.
    for (ModelVertex& x : v)
        x.normal = glm::length(x.normal) > 1e-12f ? glm::normalize(x.normal) : glm::vec3(0, 1, 0);
}

GpuCache::GpuCache() {
    const uint8_t px[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // The default minifying filter expects mipmaps, and without them the texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

GpuCache::~GpuCache() {
    for (auto& [k, m] : meshes_)
        Free(m);
    for (auto& [k, t] : textures_)
        Free(t);
    for (auto& [k, t] : atlases_)
        Free(t);
    glDeleteTextures(1, &white_);
}

// Resetting to an empty GpuMesh zeroes the names, so Upload would create new objects for this
// entry.
void GpuCache::Free(GpuMesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    m = GpuMesh{};
}

// The reset also clears the framebuffer and depth names, which only render targets have.
void GpuCache::Free(GpuTexture& t) {
    glDeleteTextures(1, &t.tex);
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    t = GpuTexture{};
}

// Creates the buffers and vertex array on first use and afterwards only replaces their contents.
// The names stay the same, so the attribute setup recorded in the vertex array remains valid. It
// also derives the index count and the bounding sphere that DrawList culls with.
void GpuCache::Upload(GpuMesh& m, const std::vector<ModelVertex>& v, const std::vector<uint32_t>& idx) {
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
        // The instance attributes, four matrix columns and a tint, advance once per instance. Only
        // their enabling and divisor are set here; DrawList::Draw points them at its own buffer
        // before each draw.
        for (GLuint a = 4; a <= 8; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        // The vertex array remembers this binding, so binding the array below also brings back the
        // index buffer that the second glBufferData fills.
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
    // With no vertices, lo and hi would keep their inverted start values and give a huge radius.
    if (v.empty()) lo = hi = glm::vec3(0.0f);
    // The sphere sits at the box's centre with half its diagonal as radius: a box of 2 by 2 by 1
    // has a diagonal of 3 and so a radius of 1.5. It encloses every vertex, though not always
    // tightly.
    m.center = (lo + hi) * 0.5f;
    m.radius = glm::length(hi - lo) * 0.5f;
}

const GpuMesh* GpuCache::MeshFor(const MeshFilter& f) {
    return MeshFor(f.model, f.part, f.mesh);
}

const GpuMesh* GpuCache::MeshFor(const std::shared_ptr<Model>& model_, const std::string& partName,
                                 const std::shared_ptr<Mesh>& mesh_) {
    // A model takes precedence over a mesh when both are given.
    if (model_) {
        const Model& model = *model_;
        // Part -1 means the whole model. A name the model doesn't have returns null before any
        // cache entry is made for it.
        const int part = partName.empty() ? -1 : model.FindPart(partName);
        if (!partName.empty() && part < 0) return nullptr;
        GpuMesh& m = meshes_[{&model, part}];
        // The key is an address, which a new model may take over after the old one is gone. The
        // expired owner reveals that even when the version numbers happen to agree.
        if (m.vao && m.version == model.version && !m.owner.expired()) return &m;
        scratchV_.clear();
        scratchI_.clear();
        for (size_t i = 0; i < model.parts.size(); ++i) {
            if (part >= 0 && int(i) != part) continue;
            const ModelPart& p = model.parts[i];
            // Each part's indices count from its own first vertex, so they are shifted by what is
            // already gathered: after a part of 24 vertices, index 0 becomes 24.
            const uint32_t base = uint32_t(scratchV_.size());
            scratchV_.insert(scratchV_.end(), p.vertices.begin(), p.vertices.end());
            for (uint32_t x : p.indices)
                scratchI_.push_back(base + x);
        }
        Upload(m, scratchV_, scratchI_);
        m.version = model.version;
        m.owner = model_;
        return m.indexCount ? &m : nullptr;
    }
    if (mesh_) {
        const Mesh& mesh = *mesh_;
        // -2 keeps these keys apart from the model ones, whose part is -1 or higher.
        GpuMesh& m = meshes_[{&mesh, -2}];
        if (m.vao && m.version == mesh.version() && !m.owner.expired()) return &m;
        MeshVertices(mesh, scratchV_, scratchI_);
        Upload(m, scratchV_, scratchI_);
        m.version = mesh.version();
        m.owner = mesh_;
        return m.indexCount ? &m : nullptr;
    }
    return nullptr;
}

// Returns the cached texture while the file, and for a render target the size, is unchanged;
// otherwise it frees the old objects and builds new ones. Building changes the texture binding of
// the active unit and, for a render target, the framebuffer binding.
GpuTexture& GpuCache::TextureFor(const Texture* t) {
    GpuTexture& g = textures_[t];
    const auto* rt = dynamic_cast<const RenderTexture*>(t);
    if (g.tex && g.file == t->file &&
        (!rt || (g.width == std::max(1, rt->width) && g.height == std::max(1, rt->height))))
        return g;
    if (g.tex) Free(g);
    // Recorded before loading, so a file that fails is logged once and then served from the cache
    // as white.
    g.file = t->file;
    glGenTextures(1, &g.tex);
    glBindTexture(GL_TEXTURE_2D, g.tex);
    if (rt) {
        // The same clamp as in the check above; without it a target of size 0 would be rebuilt on
        // every call.
        g.width = std::max(1, rt->width);
        g.height = std::max(1, rt->height);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, g.width, g.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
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
        // New storage has undefined contents, so a target shown before any camera has drawn into
        // it appears transparent.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // Callers that want to draw into the target must bind g.fbo after this call.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return g;
    }
    std::string why;
    const std::shared_ptr<DecodedTexture> d = t->file.empty() ? nullptr : TakeDecoded(*t, &why);
    if (!d) {
        if (!t->file.empty()) Log::Error("texture \"{}\": {}", t->file.string(), why);
        // A texture without a file, or one that failed to decode, becomes a single white texel.
        const uint8_t px[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        g.width = g.height = 1;
        return g;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, d->base.width, d->base.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 d->base.rgba.data());
    g.opaque = d->opaque;
    // Level 0 is the base, and the smaller images follow from 1: a 256 by 128 base is followed by
    // 128 by 64. The mipmap filter below needs the chain to go on down to 1 by 1.
    int level = 0;
    for (const MipLevel& m : d->below)
        glTexImage2D(GL_TEXTURE_2D, ++level, GL_RGBA8, m.width, m.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     m.rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    g.width = d->base.width;
    g.height = d->base.height;
    return g;
}

GLuint GpuCache::TexId(const Texture* t) {
    return t ? TextureFor(t).tex : white_;
}

GLuint GpuCache::AtlasFor(const FontAtlas* atlas) {
    GpuTexture& g = atlases_[atlas];
    if (!atlas->pixels()) return white_;
    const bool fresh = !g.tex;
    if (fresh) {
        glGenTextures(1, &g.tex);
        glBindTexture(GL_TEXTURE_2D, g.tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas->width(), atlas->height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                     atlas->pixels());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The atlas holds one channel of coverage. Sampling it yields white with that coverage as
        // alpha, so a shader can treat glyphs like any other coloured texture.
        const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        for (int i = 0; i < 4; ++i)
            glTexParameteri(GL_TEXTURE_2D, GLenum(GL_TEXTURE_SWIZZLE_R + i), swizzle[i]);
        g.width = atlas->width();
        g.height = atlas->height();
    } else if (g.atlasVersion != atlas->version()) {
        const FontAtlas::RowRange rows = atlas->changedRows();
        glBindTexture(GL_TEXTURE_2D, g.tex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // When the version moved but no changed rows are recorded, the whole atlas is sent.
        // Otherwise only the range goes: rows 40 to 56 of an atlas 512 wide start at byte 20480
        // and cover 16 rows.
        const int begin = rows.end > rows.begin ? rows.begin : 0;
        const int end = rows.end > rows.begin ? rows.end : atlas->height();
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, begin, atlas->width(), end - begin, GL_RED, GL_UNSIGNED_BYTE,
                        atlas->pixels() + size_t(begin) * size_t(atlas->width()));
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    // The version is noted and the rows are cleared together, after either kind of upload, so the
    // next range holds only what changed since.
    g.atlasVersion = atlas->version();
    // The renderer is the atlas's only reader of changed rows.
    const_cast<FontAtlas*>(atlas)->ClearChangedRows();
    return g.tex;
}

// A texture wins over a font atlas, and plain coloured interface quads with neither get the white
// texel.
GLuint GpuCache::UiTexId(const UITexture& t) {
    if (t.texture) return TexId(t.texture);
    if (t.fontAtlas) return AtlasFor(t.fontAtlas);
    return white_;
}

// Frees the meshes whose model or mesh no longer exists. Pointers that MeshFor returned for them
// die here, so this must not run between DrawList::Begin and the last Draw of a frame.
void GpuCache::Prune() {
    for (auto it = meshes_.begin(); it != meshes_.end();)
        if (it->second.owner.expired()) {
            Free(it->second);
            // erase returns the next entry, so the iterator advances by hand only when nothing was
            // removed.
            it = meshes_.erase(it);
        } else {
            ++it;
        }
}

}  // namespace cattery
