#pragma once
// One spring of a JellyMesh: a point in world space that chases its vertex's rest position. Stepped once
// per physics step, not scaled by time; all arithmetic in 32-bit floats.
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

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

// The springs of one model, spring i for vertex i, kept a component to an array: the wobble step reads
// and writes four springs' x (or y, or z) with one instruction each. Indexing gives a copy of a spring,
// Set writes one back. Every array is padded to a multiple of four springs.
class JellySprings {
public:
    enum Array : size_t { kPx, kPy, kPz, kVx, kVy, kVz, kFx, kFy, kFz, kArrays };

    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    // n springs, each at the origin at rest; no allocation when n fits what was made before.
    void Reset(size_t n) {
        n_ = n;
        stride_ = (n + 3) / 4 * 4;
        data_.assign(stride_ * kArrays, 0.0f);
    }
    JellyVertex operator[](size_t i) const {
        JellyVertex s(int32_t(i), {at(kPx)[i], at(kPy)[i], at(kPz)[i]});
        s.velocity = {at(kVx)[i], at(kVy)[i], at(kVz)[i]};
        s.Force = {at(kFx)[i], at(kFy)[i], at(kFz)[i]};
        return s;
    }
    void Set(size_t i, const JellyVertex& s) {
        at(kPx)[i] = s.Position.x, at(kPy)[i] = s.Position.y, at(kPz)[i] = s.Position.z;
        at(kVx)[i] = s.velocity.x, at(kVy)[i] = s.velocity.y, at(kVz)[i] = s.velocity.z;
        at(kFx)[i] = s.Force.x, at(kFy)[i] = s.Force.y, at(kFz)[i] = s.Force.z;
    }
    float* at(Array a) { return data_.data() + stride_ * a; }
    const float* at(Array a) const { return data_.data() + stride_ * a; }

private:
    std::vector<float> data_;
    size_t n_ = 0, stride_ = 0;
};

}  // namespace cattery
