#pragma once
// Bullet shapes and placements from the fields of colliders and bodies. Private to
// src/platform/physics/*.cpp.
#include <cmath>
#include <memory>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/BulletState.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/SceneObject.h"

namespace cattery::physics_detail {

// `scale` is the transform's, by axis: a box scales on each, a sphere by the largest, a capsule's height
// by its own axis and its radius by the larger of the other two.
std::unique_ptr<btCollisionShape> MakeShape(const ColliderShape& d, const glm::vec3& scale);

// Drag as scene data gives it (v /= 1 + drag·dt each step) in Bullet's terms (v ×= (1 − d)^dt).
float DragToDamping(float drag, float dt);

inline glm::vec3 AbsScale(const Transform& t) {
    return glm::abs(t.lossyScale());
}

// The per-step field check without building a ColliderShape: each kind is one final collider class.
inline bool ShapeChanged(const Collider& c, const ColliderShape& built) {
    switch (built.kind) {
        case ColliderShape::Box:
            return static_cast<const BoxCollider&>(c).size != built.size;
        case ColliderShape::Sphere:
            return static_cast<const SphereCollider&>(c).radius != built.radius;
        case ColliderShape::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            return cap.radius != built.radius || cap.height != built.height ||
                   cap.direction != built.direction;
        }
    }
    return true;
}

// Where the collider's shape is in the world.
inline btTransform StandalonePose(const Collider& c) {
    const Transform& t = c.transform();
    return btTransform(ToBt(t.rotation()), ToBt(t.TransformPoint(c.center)));
}

// The body's frame: its object's origin (the centre of mass) and rotation.
inline btTransform BodyPose(const RigidBody& rb) {
    const Transform& t = rb.transform();
    return btTransform(ToBt(t.rotation()), ToBt(t.position()));
}

inline bool SameTransform(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > 1e-10f) return false;
    return std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-6f;
}

}  // namespace cattery::physics_detail
