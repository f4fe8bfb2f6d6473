#pragma once
// The mesh builder a graphic fills and its mesh effects rewrite: a vertex stream plus triangles over
// it. Clear keeps the capacity, so one helper reused for every rebuild stops allocating once it has
// seen the largest mesh.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/ui/UIVertex.h"

namespace cattery {

class VertexHelper {
public:
    int32_t currentVertCount() const { return static_cast<int32_t>(verts_.size()); }
    int32_t currentIndexCount() const { return static_cast<int32_t>(indices_.size()); }

    void Clear() {
        verts_.clear();
        indices_.clear();
    }

    void AddVert(const glm::vec3& position, Color32 color, const glm::vec2& uv0) {
        verts_.push_back({position, color, uv0});
    }
    void AddVert(const UIVertex& v) { verts_.push_back(v); }
    // Indices into the vertices added so far.
    void AddTriangle(int32_t idx0, int32_t idx1, int32_t idx2);
    // Corners in order around the quad: triangles (0, 1, 2) and (2, 3, 0).
    void AddUIVertexQuad(std::span<const UIVertex, 4> verts);
    // Vertices with their own triangle indices, relative to the first vertex of `verts`.
    void AddUIVertexStream(std::span<const UIVertex> verts, std::span<const int32_t> indices);
    // Three vertices per triangle; a trailing partial triangle is ignored.
    void AddUIVertexTriangleStream(std::span<const UIVertex> verts);

    // Replaces `stream` with the triangles, three vertices each, in triangle order.
    void GetUIVertexStream(std::vector<UIVertex>& stream) const;

    // Copies the vertices and triangles into a graphic's draw list, reusing its buffers.
    void FillMesh(UIMesh& mesh) const;

    // A triangle stream a mesh effect may fill and add back (GetUIVertexStream, then Clear and
    // AddUIVertexTriangleStream); Clear leaves it alone, and it keeps its capacity with the helper.
    std::vector<UIVertex>& streamBuffer() { return stream_; }

private:
    std::vector<UIVertex> verts_;
    std::vector<uint32_t> indices_;
    std::vector<UIVertex> stream_;
};

}  // namespace cattery
