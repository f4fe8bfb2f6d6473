#pragma once
// One spring of a JellyMesh: a point in world space that chases its vertex's rest position. Stepped once
// per physics step, not scaled by time; all arithmetic in 32-bit floats.
#include <cstdint>
#include <glm/glm.hpp>

namespace cattery {

class JellyVertex {
public:
    int32_t ID = 0;            // index of its vertex in the mesh
    glm::vec3 Position{0.0f};  // world space
    glm::vec3 velocity{0.0f};  // per step
    glm::vec3 Force{0.0f};     // the last force computed

    JellyVertex() = default;
    JellyVertex(int32_t _id, const glm::vec3& _pos) : ID(_id), Position(_pos) {}

    // One step towards target with mass m, stiffness s and damping d (a velocity factor per step). A
    // spring that has all but stopped snaps onto the target, so a model at rest keeps its exact shape.
    // Force / m is taken as Force times 1 / m, which a caller's loop over many springs of one mass
    // works out once.
    void Shake(const glm::vec3& target, float m, float s, float d) {
        Force = (target - Position) * s;
        const glm::vec3 pull = Force * (1.0f / m);
        velocity = (velocity + pull) * d;
        Position += velocity;
        const glm::vec3 still = velocity + Force + pull;
        if (glm::dot(still, still) < 0.001f * 0.001f) Position = target;
    }
};

}  // namespace cattery
