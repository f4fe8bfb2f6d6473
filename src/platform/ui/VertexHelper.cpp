/*
 * Collects one mesh as vertices plus triangle indices and converts it to and from a flat stream of
 * three vertices per triangle. Each append offsets its indices by the vertex count it found, so
 * several shapes can share the buffers.
 */
#include "platform/ui/VertexHelper.h"

#include <cassert>
#include <numeric>

namespace cattery {

void VertexHelper::AddTriangle(int32_t idx0, int32_t idx1, int32_t idx2) {
    // The vertices must be added before the triangles that use them; these checks exist only in
    // builds with asserts enabled.
    assert(idx0 >= 0 && idx1 >= 0 && idx2 >= 0);
    assert(idx0 < currentVertCount() && idx1 < currentVertCount() && idx2 < currentVertCount());
    indices_.push_back(static_cast<uint32_t>(idx0));
    indices_.push_back(static_cast<uint32_t>(idx1));
    indices_.push_back(static_cast<uint32_t>(idx2));
}

void VertexHelper::AddUIVertexQuad(std::span<const UIVertex, 4> verts) {
    const int32_t first = currentVertCount();
    for (const UIVertex& v : verts)
        verts_.push_back(v);
    AddTriangle(first, first + 1, first + 2);
    AddTriangle(first + 2, first + 3, first);
}

void VertexHelper::AddUIVertexStream(std::span<const UIVertex> verts, std::span<const int32_t> indices) {
    const int32_t first = currentVertCount();
    verts_.insert(verts_.end(), verts.begin(), verts.end());
    // Leftover indices are dropped: seven indices make two triangles.
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
        AddTriangle(first + indices[i], first + indices[i + 1], first + indices[i + 2]);
}

void VertexHelper::AddUIVertexTriangleStream(std::span<const UIVertex> verts) {
    const size_t whole = verts.size() - verts.size() % 3;
    const auto first = static_cast<uint32_t>(verts_.size());
    verts_.insert(verts_.end(), verts.begin(), verts.begin() + static_cast<std::ptrdiff_t>(whole));
    const size_t at = indices_.size();
    indices_.resize(at + whole);
    // Stream vertices are not shared, so the indices simply count up: six vertices added after
    // four existing ones get 4 to 9.
    std::iota(indices_.begin() + static_cast<std::ptrdiff_t>(at), indices_.end(), first);
}

void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& stream) const {
    // Shared vertices are duplicated here: a quad's four become six.
    stream.resize(indices_.size());
    for (size_t i = 0; i < indices_.size(); ++i)
        stream[i] = verts_[indices_[i]];
}

void VertexHelper::FillMesh(UIMesh& mesh) const {
    mesh.vertices.assign(verts_.begin(), verts_.end());
    mesh.indices.assign(indices_.begin(), indices_.end());
}

}  // namespace cattery
