#pragma once
// The GPU copies of meshes, models, textures, render targets and glyph atlases, made on first use and
// made again when their source changes. Needs a current context while it lives.
#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/render/Gl.h"
#include "platform/render/Model.h"

namespace cattery {

class FontAtlas;
class Mesh;
class MeshFilter;
class Resource;
class Texture;
struct UITexture;

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    // Bounding sphere in the mesh's space.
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
    // The largest rectangle of opaque texels of an image file, texels from uv (0, 0); empty for render
    // targets, whose content is whatever their camera drew.
    glm::ivec4 opaque{0};
};

class GpuCache {
public:
    GpuCache();
    ~GpuCache();
    GpuCache(const GpuCache&) = delete;
    GpuCache& operator=(const GpuCache&) = delete;

    // The filter's model (or part of it) or mesh; null when it has nothing to draw.
    const GpuMesh* MeshFor(const MeshFilter& f);
    // A render texture comes with its framebuffer. An unreadable file is logged and draws white.
    GpuTexture& TextureFor(const Texture* t);
    // White for no texture.
    GLuint TexId(const Texture* t);
    // The glyph atlas as an alpha texture that samples as white: texture times vertex colour then works
    // for glyphs as for images. Only the rows that changed are sent again.
    GLuint AtlasFor(const FontAtlas* atlas);
    GLuint UiTexId(const UITexture& t);
    // One white texel, for what has no texture.
    GLuint white() const { return white_; }
    // Drops the meshes whose source is gone.
    void Prune();

    // Vertices and indices into the mesh's buffers, with its bounds. The array also takes the per-instance
    // attributes (4 to 8) from whatever buffer is bound when a pass draws it.
    static void Upload(GpuMesh& m, const std::vector<ModelVertex>& v, const std::vector<uint32_t>& idx);
    static void Free(GpuMesh& m);
    static void Free(GpuTexture& t);

private:
    const GpuMesh* MeshFor(const std::shared_ptr<Model>& model, const std::string& partName,
                           const std::shared_ptr<Mesh>& mesh);

    std::map<std::pair<const void*, int>, GpuMesh> meshes_;
    std::unordered_map<const Texture*, GpuTexture> textures_;
    std::unordered_map<const FontAtlas*, GpuTexture> atlases_;
    GLuint white_ = 0;
    std::vector<ModelVertex> scratchV_;
    std::vector<uint32_t> scratchI_;
};

// The pets' meshes carry positions and UVs only: smooth normals from the faces, coat texture everywhere.
void MeshVertices(const Mesh& mesh, std::vector<ModelVertex>& v, std::vector<uint32_t>& idx);

}  // namespace cattery
