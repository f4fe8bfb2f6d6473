#pragma once
// Where a model stands and whether something solid stands there with it: the models of a scene checked
// against its colliders, as the player's capsule meets them.
#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <limits>
#include <set>
#include <tuple>
#include <vector>

#include "platform/physics/PhysicsWorld.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Model.h"
#include "platform/scene/Transform.h"

namespace cattery::test {

// Decor the player walks over (a rug, a door mat) rises no higher than this above the floor.
inline constexpr float kWalkableHeight = 0.12f;
// Surface points are taken this far inside the model, so a collider cut exactly to the model covers them.
inline constexpr float kInset = 0.01f;

// Whether a solid collider the player collides with stands in the vertical line through xz somewhere
// between `bottom` and `top`. A ray from high above finds the highest collider in the line; when that one
// ends above `top`, a ray up from `bottom` finds the lowest one above `bottom`, and it finds nothing only
// when it starts inside a collider.
inline bool Blocked(PhysicsWorld& world, glm::vec2 xz, float bottom, float top, uint32_t mask) {
    constexpr float kHigh = 50.0f;
    RaycastHit down;
    if (!world.Raycast({xz.x, kHigh, xz.y}, {0, -1, 0}, kHigh - bottom, mask, &down)) return false;
    if (down.point.y <= top) return true;
    RaycastHit up;
    if (!world.Raycast({xz.x, bottom, xz.y}, {0, 1, 0}, kHigh - bottom, mask, &up)) return true;
    return up.point.y <= top;
}

struct Footprint {
    std::vector<glm::vec3> points;  // world, just inside the model's surface
    float lowest = 0.0f, highest = 0.0f;
    bool walkable() const { return highest <= kWalkableHeight; }
};

// Points just inside the model, no more than 0.2 apart: along the edges of the triangles that face
// sideways (where the player would walk into it) and in the middle of every triangle; over the whole
// surface of walkable decor (where the player walks on it).
inline Footprint FootprintOf(const MeshFilter& f) {
    Footprint out;
    out.lowest = std::numeric_limits<float>::max();
    out.highest = std::numeric_limits<float>::lowest();
    const glm::mat4& m = f.transform().localToWorldMatrix();
    // Only what the filter draws: the whole model, or its one named part.
    auto drawn = [&f](const ModelPart& part) { return f.part.empty() || part.name == f.part; };
    for (const ModelPart& part : f.model->parts) {
        if (!drawn(part)) continue;
        for (const ModelVertex& v : part.vertices) {
            const float y = glm::vec3(m * glm::vec4(v.position, 1.0f)).y;
            out.lowest = std::min(out.lowest, y);
            out.highest = std::max(out.highest, y);
        }
    }
    const bool fill = out.walkable();
    const glm::mat3 normals = glm::inverseTranspose(glm::mat3(m));
    std::set<std::tuple<long, long, long>> seen;  // one point a centimetre
    auto add = [&](glm::vec3 p) {
        if (seen.emplace(std::lround(p.x * 100.0f), std::lround(p.y * 100.0f), std::lround(p.z * 100.0f))
                .second)
            out.points.push_back(p);
    };
    auto stepsOver = [](const glm::vec3& a, const glm::vec3& b) {
        return std::max(1, int(std::ceil(glm::length(b - a) / 0.2f)));
    };
    for (const ModelPart& part : f.model->parts) {
        if (!drawn(part)) continue;
        for (size_t i = 0; i + 2 < part.indices.size(); i += 3) {
            glm::vec3 c[3], smooth(0.0f);
            for (int k = 0; k < 3; ++k) {
                const ModelVertex& v = part.vertices[part.indices[i + k]];
                c[k] = glm::vec3(m * glm::vec4(v.position, 1.0f));
                smooth += normals * v.normal;
            }
            glm::vec3 n = glm::cross(c[1] - c[0], c[2] - c[0]);
            if (glm::length(n) < 1e-9f) continue;
            if (glm::dot(n, smooth) < 0.0f) n = -n;  // outwards, whichever way the triangle winds
            const glm::vec3 in = -glm::normalize(n) * kInset;
            add((c[0] + c[1] + c[2]) / 3.0f + in);
            if (fill) {
                const int k = std::max({stepsOver(c[0], c[1]), stepsOver(c[1], c[2]), stepsOver(c[2], c[0])});
                for (int a = 1; a < k; ++a)
                    for (int b = 1; a + b < k; ++b)
                        add(c[0] + (c[1] - c[0]) * (float(a) / float(k)) +
                            (c[2] - c[0]) * (float(b) / float(k)));
                continue;
            }
            // A top's edges lie on the outline itself; the sides' edges, pushed in, lie inside it.
            if (glm::length(glm::vec2(n.x, n.z)) <= 0.2f * glm::length(n)) continue;
            for (int k = 0; k < 3; ++k) {
                const glm::vec3 a = c[k], b = c[(k + 1) % 3];
                const int steps = stepsOver(a, b);
                for (int j = 0; j < steps; ++j)
                    add(glm::mix(a, b, float(j) / float(steps)) + in);
            }
        }
    }
    return out;
}

}  // namespace cattery::test
