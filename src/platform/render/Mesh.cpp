#include "platform/render/Mesh.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/constants.hpp>

namespace cattery {

Bounds Bounds::Transformed(const glm::mat4& m) const {
    if (empty()) return *this;
    // The box of the eight transformed corners, from the centre and the half size: each world axis
    // reaches as far as the absolute values of its row of the matrix take the half size.
    const glm::vec3 c = center();
    const glm::vec3 h = (max - min) * 0.5f;
    const glm::vec3 wc(m * glm::vec4(c, 1.0f));
    const glm::vec3 wh =
        glm::abs(glm::vec3(m[0])) * h.x + glm::abs(glm::vec3(m[1])) * h.y + glm::abs(glm::vec3(m[2])) * h.z;
    return {wc - wh, wc + wh};
}

Mesh::Mesh(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices, std::vector<glm::vec2> uv)
    : vertices_(std::move(vertices)), indices_(std::move(indices)), uv_(std::move(uv)) {
    RecalculateBounds();
}

void Mesh::SetVertices(std::span<const glm::vec3> v) {
    vertices_.assign(v.begin(), v.end());
    RecalculateBounds();
    ++version_;
}

void Mesh::RecalculateBounds() {
    // Four vertices are twelve packed floats, three lanes of four: each lane always holds the same
    // component, so three running boxes of four lanes take them without shuffling. The lanes keep the
    // rule of Bounds::Encapsulate (a value replaces the extreme only when strictly beyond it), so a NaN
    // component is passed over as before. A wobbling model rewrites its mesh every physics step.
    typedef float Four __attribute__((vector_size(16)));
    static_assert(sizeof(glm::vec3) == 3 * sizeof(float));
    const size_t n = vertices_.size();
    const float* f = n ? &vertices_[0].x : nullptr;
    Four lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        lo[k] = Four{} + 1e30f;
        hi[k] = Four{} - 1e30f;
    }
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        for (int k = 0; k < 3; ++k) {
            Four v;
            std::memcpy(&v, f + 3 * i + 4 * size_t(k), sizeof v);
            lo[k] = v < lo[k] ? v : lo[k];
            hi[k] = hi[k] < v ? v : hi[k];
        }
    }
    Bounds b = Bounds::Empty();
    for (int k = 0; k < 3; ++k)
        for (int lane = 0; lane < 4; ++lane) {
            const int c = (4 * k + lane) % 3;
            b.min[c] = lo[k][lane] < b.min[c] ? lo[k][lane] : b.min[c];
            b.max[c] = b.max[c] < hi[k][lane] ? hi[k][lane] : b.max[c];
        }
    for (; i < n; ++i)
        b.Encapsulate(vertices_[i]);
    bounds_ = b;
}

std::shared_ptr<Mesh> Mesh::Clone() const {
    auto m = std::make_shared<Mesh>(*this);
    m->path = path.empty() ? std::string("(clone)") : path + " (clone)";
    return m;
}

std::string Mesh::Problem() const {
    if (indices_.size() % 3 != 0)
        return fmt::format("{} indices is not a whole number of triangles", indices_.size());
    if (indices_.empty() && vertices_.size() % 3 != 0)
        return fmt::format("{} vertices without indices is not a whole number of triangles",
                           vertices_.size());
    for (size_t i = 0; i < indices_.size(); ++i)
        if (indices_[i] >= vertices_.size())
            return fmt::format("index {} is {}, past the {} vertices", i, indices_[i], vertices_.size());
    if (!uv_.empty() && uv_.size() != vertices_.size())
        return fmt::format("{} UVs for {} vertices", uv_.size(), vertices_.size());
    for (size_t i = 0; i < vertices_.size(); ++i)
        if (!std::isfinite(vertices_[i].x) || !std::isfinite(vertices_[i].y) ||
            !std::isfinite(vertices_[i].z))
            return fmt::format("vertex {} is not finite", i);
    return {};
}

std::shared_ptr<Mesh> Mesh::Box(const glm::vec3& size, int divisions) {
    const int d = std::max(1, divisions);
    const glm::vec3 h = size * 0.5f;
    std::vector<glm::vec3> v;
    std::vector<glm::vec2> uv;
    std::vector<uint32_t> idx;
    v.reserve(size_t(6 * (d + 1) * (d + 1)));
    // Each face: its outward normal and two edge directions whose cross product is that normal.
    struct Face {
        glm::vec3 n, u, w;
    };
    const Face faces[6] = {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                           {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                           {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}};
    for (const Face& f : faces) {
        const uint32_t base = static_cast<uint32_t>(v.size());
        for (int j = 0; j <= d; ++j)
            for (int i = 0; i <= d; ++i) {
                const float a = float(i) / float(d) * 2.0f - 1.0f;
                const float b = float(j) / float(d) * 2.0f - 1.0f;
                v.push_back((f.n + f.u * a + f.w * b) * h);
                uv.emplace_back(float(i) / float(d), float(j) / float(d));
            }
        for (int j = 0; j < d; ++j)
            for (int i = 0; i < d; ++i) {
                const uint32_t a = base + uint32_t(j * (d + 1) + i);
                const uint32_t b = a + uint32_t(d + 1);
                idx.insert(idx.end(), {a, a + 1, b + 1, a, b + 1, b});
            }
    }
    return std::make_shared<Mesh>(std::move(v), std::move(idx), std::move(uv));
}

std::shared_ptr<Mesh> Mesh::Ellipsoid(const glm::vec3& radii, int rings, int segments) {
    const int R = std::max(2, rings);
    const int S = std::max(3, segments);
    std::vector<glm::vec3> v;
    std::vector<glm::vec2> uv;
    std::vector<uint32_t> idx;
    v.reserve(size_t((R + 1) * (S + 1)));
    for (int r = 0; r <= R; ++r) {
        const float theta = glm::pi<float>() * float(r) / float(R);
        for (int s = 0; s <= S; ++s) {
            const float phi = glm::two_pi<float>() * float(s) / float(S);
            v.emplace_back(radii.x * std::sin(theta) * std::cos(phi), radii.y * std::cos(theta),
                           radii.z * std::sin(theta) * std::sin(phi));
            uv.emplace_back(float(s) / float(S), 1.0f - float(r) / float(R));
        }
    }
    for (int r = 0; r < R; ++r)
        for (int s = 0; s < S; ++s) {
            const uint32_t a = uint32_t(r * (S + 1) + s);
            const uint32_t b = a + uint32_t(S + 1);
            idx.insert(idx.end(), {a, a + 1, b, a + 1, b + 1, b});
        }
    return std::make_shared<Mesh>(std::move(v), std::move(idx), std::move(uv));
}

}  // namespace cattery
