/*
 * Turns primitive descriptions into triangle meshes on the CPU and keeps them as the named parts
 * of a model. AddPart finds or creates a part, BuildPrimitive chooses the shape's routine and its
 * level of detail, and that routine sends points in the shape's own space through one Builder,
 * which places, colours and appends them. Indices count from the start of the part's vertex list,
 * so several primitives can share one part. Nothing here touches GL; a change made through AddPart
 * shows up as fresh bounds and a higher version.
 */
#include "platform/render/Model.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "platform/scene/Transform.h"

namespace cattery {
namespace {

// Holds the part and the description by reference, so it must not outlive the BuildPrimitive call
// that makes it.
struct Builder {
    ModelPart& part;
    const PrimitiveDesc& d;
    glm::quat rot;
    uint8_t rgba[4];
    uint32_t base;

    Builder(ModelPart& p, const PrimitiveDesc& desc) : part(p), d(desc), rot(EulerToQuat(desc.rotation)) {
        // Clamping comes before the cast, since a channel above 1 would not fit a byte; 0.8
        // becomes 204. The description's own alpha is not read, because the fourth byte carries
        // the texture share.
        for (int i = 0; i < 3; ++i)
            rgba[i] = static_cast<uint8_t>(std::lround(std::clamp(d.color[i], 0.0f, 1.0f) * 255.0f));
        rgba[3] = d.textured ? 255 : 0;
        base = static_cast<uint32_t>(p.vertices.size());
    }
    // Rotates about the primitive's own origin, then moves it. The shape routines have already
    // applied the sizes, so the normal needs only the rotation. The returned index stays right
    // when the part already held vertices.
    uint32_t Vertex(const glm::vec3& pos, const glm::vec3& normal, const glm::vec2& uv) {
        ModelVertex v;
        v.position = rot * pos + d.position;
        v.normal = glm::normalize(rot * normal);
        v.uv = uv * d.uvScale;
        std::copy(rgba, rgba + 4, v.color);
        part.vertices.push_back(v);
        return static_cast<uint32_t>(part.vertices.size() - 1);
    }
    void Tri(uint32_t a, uint32_t b, uint32_t c) { part.indices.insert(part.indices.end(), {a, b, c}); }
};

// Face frames: outward normal n and in-plane axes u, w with cross(u, w) == n.
struct Face {
    glm::vec3 n, u, w;
};
// BuildBox winds its triangles from u towards w, so an entry whose cross product pointed inwards
// would turn that face inside out.
constexpr Face kFaces[6] = {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                            {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                            {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}};

// The axes in kFaces each lie along one coordinate, so the dot product picks that half-extent; the
// absolute value drops the sign of axes such as (0, 0, -1).
float Along(const glm::vec3& v, const glm::vec3& axis) {
    return std::abs(glm::dot(v, axis));
}

// Grid positions along one face axis of half-extent h: a flat middle and k steps over each rounded edge,
// spaced so the normals turn by equal angles.
void EdgeNodes(float h, float r, int k, std::vector<float>& out) {
    out.clear();
    const float flat = std::max(0.0f, h - r);
    // With h = 1, r = 0.2 and k = 2 the nodes are -1, -0.883, -0.8, 0.8, 0.883 and 1. The angle
    // stops at 45 degrees, where the adjoining face takes over the other half of the bend.
    for (int i = k; i >= 1; --i)
        out.push_back(-flat - r * std::tan(glm::quarter_pi<float>() * float(i) / float(k)));
    out.push_back(-flat);
    // When the radius uses up the whole half-extent, both ends of the flat middle fall on 0; one
    // node then serves, and no zero-width column is made.
    if (flat > 0.0f) out.push_back(flat);
    for (int i = 1; i <= k; ++i)
        out.push_back(flat + r * std::tan(glm::quarter_pi<float>() * float(i) / float(k)));
}

// Each face is its own grid and shares no vertices with its neighbours, so a sharp box keeps flat
// normals. A radius of zero or less gives that sharp box and leaves k unused.
void BuildBox(Builder& b, const glm::vec3& size, float radius, int k) {
    const glm::vec3 h = size * 0.5f;
    // A radius above the smallest half-extent would make opposite rounded edges overlap.
    const float r = std::min(radius, std::min(h.x, std::min(h.y, h.z)));
    std::vector<float> nu, nw;
    for (const Face& f : kFaces) {
        const float hn = Along(h, f.n), hu = Along(h, f.u), hw = Along(h, f.w);
        if (r > 0.0f) {
            EdgeNodes(hu, r, k, nu);
            EdgeNodes(hw, r, k, nw);
        } else {
            nu = {-hu, hu};
            nw = {-hw, hw};
        }
        const uint32_t first = static_cast<uint32_t>(b.part.vertices.size());
        const glm::vec3 inner = glm::max(h - r, glm::vec3(0.0f));
        for (float cw : nw)
            for (float cu : nu) {
                const glm::vec3 p = f.n * hn + f.u * cu + f.w * cw;
                glm::vec3 pos = p, normal = f.n;
                if (r > 0.0f) {
                    // The clamp finds the nearest point of the inner box. Going r from there along
                    // the offset bends edges into cylinder pieces and corners into sphere pieces;
                    // on the flat middle the offset follows the face normal and the point stays
                    // put.
                    const glm::vec3 core = glm::clamp(p, -inner, inner);
                    const glm::vec3 off = p - core;
                    normal = glm::length(off) > 1e-6f ? glm::normalize(off) : f.n;
                    pos = core + normal * r;
                }
                // Texture coordinates come from the flat grid position, not the bent one, so they
                // span 0 to 1 over the face whatever the radius.
                b.Vertex(pos, normal, {cu / (2.0f * hu) + 0.5f, cw / (2.0f * hw) + 0.5f});
            }
        const uint32_t cols = static_cast<uint32_t>(nu.size());
        for (uint32_t j = 0; j + 1 < nw.size(); ++j)
            for (uint32_t i = 0; i + 1 < cols; ++i) {
                const uint32_t a = first + j * cols + i, c = a + cols;
                b.Tri(a, a + 1, c + 1);
                b.Tri(a, c + 1, c);
            }
    }
}

// Rings from the top pole down; `offset` lifts the upper half and lowers the lower half (capsules).
void BuildRound(Builder& b, const glm::vec3& radii, float offset, int rings, int segments) {
    const uint32_t first = static_cast<uint32_t>(b.part.vertices.size());
    std::vector<float> thetas;
    for (int r = 0; r <= rings; ++r)
        thetas.push_back(glm::pi<float>() * float(r) / float(rings));
    if (offset > 0.0f) {
        // The equator twice: once for each half, with the straight side between them.
        const auto mid = thetas.begin() + rings / 2 + 1;
        // Needs an even ring count, so that index rings / 2 is the equator: 4 rings give 0, 45,
        // 90, 90, 135 and 180 degrees, with indices 0 to 2 lifted and 3 to 5 lowered.
        thetas.insert(mid, glm::half_pi<float>());
    }
    const size_t count = thetas.size();
    for (size_t ri = 0; ri < count; ++ri) {
        const float t = thetas[ri];
        const bool upper = ri <= size_t(rings / 2) && offset > 0.0f;
        const float lift = offset > 0.0f ? (upper ? offset : -offset) : 0.0f;
        // The last column repeats the first position with u = 1 instead of 0, so the texture does
        // not run backwards across the last segment.
        for (int s = 0; s <= segments; ++s) {
            const float phi = glm::two_pi<float>() * float(s) / float(segments);
            const glm::vec3 unit(std::sin(t) * std::cos(phi), std::cos(t), std::sin(t) * std::sin(phi));
            const glm::vec3 pos = unit * radii + glm::vec3(0, lift, 0);
            b.Vertex(pos, glm::normalize(unit / (radii * radii)),
                     {float(s) / float(segments), 1.0f - float(ri) / float(count - 1)});
        }
    }
    const uint32_t cols = uint32_t(segments + 1);
    for (uint32_t r = 0; r + 1 < count; ++r)
        for (uint32_t s = 0; s < uint32_t(segments); ++s) {
            const uint32_t a = first + r * cols + s, c = a + cols;
            b.Tri(a, a + 1, c);
            b.Tri(a + 1, c + 1, c);
        }
}

// The side and the caps have separate vertices, because the rim needs a sideways normal for one
// and a vertical normal for the other.
void BuildCylinder(Builder& b, float radius, float height, int segments) {
    const float h = height * 0.5f;
    const uint32_t first = static_cast<uint32_t>(b.part.vertices.size());
    for (int s = 0; s <= segments; ++s) {
        const float phi = glm::two_pi<float>() * float(s) / float(segments);
        const glm::vec3 n(std::cos(phi), 0, std::sin(phi));
        const float u = float(s) / float(segments);
        b.Vertex(n * radius + glm::vec3(0, -h, 0), n, {u, 0});
        b.Vertex(n * radius + glm::vec3(0, h, 0), n, {u, 1});
    }
    for (uint32_t s = 0; s < uint32_t(segments); ++s) {
        // Vertices were added in bottom and top pairs, so the next column starts two further on.
        const uint32_t bs = first + 2 * s, ts = bs + 1, b1 = bs + 2, t1 = bs + 3;
        b.Tri(bs, ts, b1);
        b.Tri(b1, ts, t1);
    }
    for (int cap = 0; cap < 2; ++cap) {
        const float y = cap ? h : -h;
        const glm::vec3 n(0, cap ? 1 : -1, 0);
        const uint32_t c = b.Vertex({0, y, 0}, n, {0.5f, 0.5f});
        const uint32_t ring = static_cast<uint32_t>(b.part.vertices.size());
        for (int s = 0; s <= segments; ++s) {
            const float phi = glm::two_pi<float>() * float(s) / float(segments);
            b.Vertex({std::cos(phi) * radius, y, std::sin(phi) * radius}, n,
                     {std::cos(phi) * 0.5f + 0.5f, std::sin(phi) * 0.5f + 0.5f});
        }
        for (uint32_t s = 0; s < uint32_t(segments); ++s) {
            // The angle runs the same way on both caps, so one of them needs the reverse order to
            // face outwards.
            if (cap)
                b.Tri(c, ring + s + 1, ring + s);
            else
                b.Tri(c, ring + s, ring + s + 1);
        }
    }
}

int RoundSegments(const PrimitiveDesc& d, float size) {
    if (d.segments > 0) return d.segments;
    // Software GL shades every vertex on the submitting thread: keep small parts coarse.
    return size > 1.5f ? 16 : size > 0.5f ? 10 : size > 0.2f ? 8 : 6;
}

}  // namespace

void BuildPrimitive(const PrimitiveDesc& d, ModelPart& out) {
    Builder b(out, d);
    using S = PrimitiveDesc::Shape;
    switch (d.shape) {
        case S::Box:
            BuildBox(b, d.size, 0.0f, 0);
            break;
        case S::RoundedBox:
            // A narrow bevel shows no steps: one step is enough under 0.2 units.
            BuildBox(b, d.size, d.radius, d.segments > 0 ? d.segments : d.radius < 0.2f ? 1 : 2);
            break;
        case S::Sphere: {
            const int seg = RoundSegments(d, std::max(d.size.x, d.size.z));
            // Rings cover half a turn and segments a full one, hence about half as many: 16
            // segments give 9 rings, and 6 give the minimum of 4.
            BuildRound(b, d.size * 0.5f, 0.0f, std::max(4, seg / 2 + 1), seg);
            break;
        }
        case S::Capsule: {
            const int seg = RoundSegments(d, d.radius * 2.0f);
            // Radius 0.5 and height 2 leave a straight part of 1. A height too small for both caps
            // leaves 0, and the shape is then about two radii tall.
            const float straight = std::max(0.0f, d.height - 2.0f * d.radius);
            int rings = std::max(4, seg / 2);
            // BuildRound splits at rings / 2, so an odd count goes up by one: 10 segments give 5,
            // then 6.
            rings += rings % 2;
            // The small minimum keeps the offset above zero, so a capsule without a straight part
            // still takes the split-equator path.
            BuildRound(b, glm::vec3(d.radius), std::max(straight * 0.5f, 1e-4f), rings, seg);
            break;
        }
        case S::Cylinder:
            BuildCylinder(b, d.radius, d.height, RoundSegments(d, d.radius * 2.0f));
            break;
    }
}

int Model::FindPart(std::string_view partName) const {
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].name == partName) return static_cast<int>(i);
    return -1;
}

void Model::AddPart(const std::string& partName, const PrimitiveDesc& d) {
    int i = FindPart(partName);
    // FindPart would also match an earlier unnamed part, so the empty name is tested separately
    // and gets a new part each time. A known name adds the primitive to the existing part.
    if (i < 0 || partName.empty()) {
        parts.push_back({partName, {}, {}});
        i = static_cast<int>(parts.size() - 1);
    }
    BuildPrimitive(d, parts[size_t(i)]);
    RecalculateBounds();
    ++version;
}

void Model::RecalculateBounds() {
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (const ModelPart& p : parts)
        for (const ModelVertex& v : p.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
        }
    // Without vertices the start values are still crossed, and the box collapses to the origin.
    if (lo.x > hi.x) lo = hi = glm::vec3(0.0f);
    boundsMin = lo;
    boundsMax = hi;
}

}  // namespace cattery
