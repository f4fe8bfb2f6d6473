#pragma once
// The area an interface mesh covers, in canvas units: the sum of its triangles' areas.
#include <cmath>
#include <glm/glm.hpp>

#include "platform/ui/UIVertex.h"

namespace cattery::test {

inline float MeshArea(const UIMesh& m) {
    float area = 0.0f;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const glm::vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                        c = m.vertices[m.indices[i + 2]].position;
        area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return area;
}

}  // namespace cattery::test
