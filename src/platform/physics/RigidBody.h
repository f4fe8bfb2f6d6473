#pragma once
// A body the physics world moves. Dynamic bodies have mass, gravity, forces and contacts; kinematic
// bodies move only when told (MovePosition) and push dynamic bodies out of their way. The body's shape
// is the solid colliders on its object and on descendants without a body of their own; it collides as
// its own object's layer. The centre of mass is the object's origin.
//
// The transform is the body's placement. Before each physics step the world reads it (a changed
// transform teleports the body); after the step it writes the body's new placement back.
#include <cstdint>
#include <glm/glm.hpp>

#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class PhysicsWorld;
namespace physics_detail {
struct BodyState;
}

enum class ForceMode : uint8_t {
    Force,          // newtons, over the next step
    Acceleration,   // m/s², over the next step, whatever the mass
    Impulse,        // N·s, at once
    VelocityChange  // m/s, at once, whatever the mass
};

class RigidBody : public Component {
public:
    RigidBody() = default;
    ~RigidBody() override;

    float mass = 1.0f;  // kg, above 0
    // Speed lost per second: each step the velocity is divided by (1 + drag × step).
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    bool freezeRotationX = false;
    bool freezeRotationY = false;
    bool freezeRotationZ = false;

    glm::vec3 velocity() const;
    void SetVelocity(const glm::vec3& v);
    // Radians per second about the world axes.
    glm::vec3 angularVelocity() const;
    void SetAngularVelocity(const glm::vec3& w);
    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);

    // Moves the body to `position` in the next physics step. A kinematic body goes there and pushes
    // dynamic bodies; a dynamic body sweeps there, stopping at (and sliding along) static and kinematic
    // colliders, and keeps its velocity. A transform placement written after the call, before the step,
    // wins over the move.
    void MovePosition(const glm::vec3& position);

    bool IsSleeping() const;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeInfo<RigidBody>& t);

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    physics_detail::BodyState* state_ = nullptr;
    // Kept while the body is out of the world, and handed over when it joins.
    glm::vec3 velocity_{0.0f};
    glm::vec3 angularVelocity_{0.0f};
    bool hasMove_ = false;
    glm::vec3 moveTarget_{0.0f};
    glm::vec3 moveFrom_{0.0f};  // the transform's position when the move was asked for
};

}  // namespace cattery
