#pragma once
// The shape of a scene object for the physics world. Without a RigidBody on the object or an ancestor a
// collider is static: it stays where its transform puts it (moving the transform moves it). A solid
// collider under a RigidBody is part of that body's shape; a trigger never is: it only reports the
// colliders that overlap it, through OnTriggerEnter/Stay/Exit on the components of both objects and of
// the rigid body's object.
//
// The placement follows the transform (position, rotation, and the scale of the box; spheres and capsules
// scale by their largest axis). Field changes are picked up at the next physics step.
#include <cstdint>
#include <glm/glm.hpp>

#include "platform/core/Ref.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class PhysicsWorld;
class RigidBody;
namespace physics_detail {
struct ColliderState;
}

struct ColliderShape {
    enum Kind : uint8_t { Box, Sphere, Capsule };
    Kind kind = Box;
    glm::vec3 size{1.0f};  // box, local units
    float radius = 0.5f;   // sphere, capsule
    float height = 2.0f;   // capsule, end to end
    int direction = 1;     // capsule axis: 0 x, 1 y, 2 z
    bool operator==(const ColliderShape&) const = default;
};

class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    bool isTrigger = false;
    // Offset of the shape in the object's local space.
    glm::vec3 center{0.0f};

    // BoxCollider, SphereCollider and CapsuleCollider, one per kind, are the only colliders.
    virtual ColliderShape shape() const = 0;

    // The body this collider belongs to; null for a static collider or while not in a world.
    RigidBody* attachedRigidbody() const { return attached_.get(); }
    // Stable for the collider's life; trigger pairs are keyed by it.
    uint32_t id() const { return id_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void Describe(TypeInfo<Collider>& t);

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    physics_detail::ColliderState* state_ = nullptr;
    Ref<RigidBody> attached_;
    uint32_t id_;
};

}  // namespace cattery
