#pragma once
// A CPU-side triangle mesh: vertex positions in the model's local space, optional UVs and an optional
// triangle list (three indices per triangle; empty means every three vertices make one). Meshes loaded
// from the resource store are shared by every renderer that names them; code that rewrites vertices
// works on its own copy (JellyMesh keeps a private clone).
//
// The bounds follow the vertices: SetVertices recomputes them, and `version` counts the changes so a
// renderer uploads a mesh again only when it changed.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources/Resource.h"

namespace cattery {

// An axis-aligned box; `min` > `max` on some axis means empty.
struct Bounds {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};

    static Bounds Empty() { return {glm::vec3(1e30f), glm::vec3(-1e30f)}; }
    bool empty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
    glm::vec3 center() const { return (min + max) * 0.5f; }
    glm::vec3 size() const { return empty() ? glm::vec3(0.0f) : max - min; }
    void Encapsulate(const glm::vec3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    // The box around this one after an affine transform (around all eight corners).
    Bounds Transformed(const glm::mat4& m) const;
};

class Mesh : public Resource {
public:
    Mesh() = default;
    explicit Mesh(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices = {},
                  std::vector<glm::vec2> uv = {});

    const std::vector<glm::vec3>& vertices() const { return vertices_; }
    // Copies; no allocation when the count is unchanged.
    void SetVertices(std::span<const glm::vec3> v);
    const std::vector<uint32_t>& indices() const { return indices_; }
    // Empty, or one per vertex.
    const std::vector<glm::vec2>& uv() const { return uv_; }

    size_t vertexCount() const { return vertices_.size(); }
    const Bounds& bounds() const { return bounds_; }
    uint32_t version() const { return version_; }

    // A copy for one owner to rewrite; its path names the original.
    std::shared_ptr<Mesh> Clone() const;

    // Primitives for models built from descriptions. Both centred on the origin.
    // A box split into `divisions` cells along each edge (each face has its own vertices).
    static std::shared_ptr<Mesh> Box(const glm::vec3& size, int divisions = 1);
    // A UV sphere stretched to the radii: (rings + 1) x (segments + 1) vertices, seams doubled.
    static std::shared_ptr<Mesh> Ellipsoid(const glm::vec3& radii, int rings, int segments);

    // Why the mesh cannot be drawn (indices out of range, UV count, non-finite vertices); empty if fine.
    std::string Problem() const;

private:
    void RecalculateBounds();

    std::vector<glm::vec3> vertices_;
    std::vector<uint32_t> indices_;
    std::vector<glm::vec2> uv_;
    Bounds bounds_ = Bounds::Empty();
    uint32_t version_ = 0;
};

// Reads a mesh description:
//   { "primitive": "box", "size": [x, y, z], "divisions": n?, "center": [x, y, z]? }
//   { "primitive": "ellipsoid", "radii": [x, y, z], "rings": n, "segments": n, "center": [x, y, z]? }
//   { "vertices": [[x, y, z], ...], "indices": [i, ...]?, "uv": [[u, v], ...]? }
// Throws std::runtime_error naming displayName and the field for bad data.
std::shared_ptr<Mesh> ParseMesh(std::string_view json, const std::string& displayName);

// Lets Resources::Load<Mesh>("Pets/Meshes/body") read "Pets/Meshes/body.mesh.json"; a bad file logs its
// message and loads null. Idempotent.
void RegisterMeshLoader();

}  // namespace cattery
