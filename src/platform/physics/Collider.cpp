#include "platform/physics/Collider.h"

#include "platform/core/WorldLocal.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/SceneObject.h"

namespace cattery {

namespace {
// Per world, so a game's trigger pairs (keyed by these ids) come in the same order in any process.
struct ColliderIds {
    uint32_t last = 0;
};
}  // namespace

Collider::Collider() : id_(++WorldLocal<ColliderIds>().last) {}

Collider::~Collider() {
    // Only scene teardown gets here still registered; it sends no messages.
    if (state_ && world_) world_->RemoveCollider(*this, true);
}

void Collider::OnEnable() {
    world_ = &PhysicsWorld::Of(scene());
    world_->AddCollider(*this);
}

void Collider::OnDisable() {
    if (world_) world_->RemoveCollider(*this, false);
}

void Collider::OnDestroy() {
    // The exits this collider left behind must go out while it still exists.
    if (world_) world_->FlushExits(*this);
}

void Collider::Describe(TypeInfo<Collider>& t) {
    t.Field("isTrigger", &Collider::isTrigger).Field("center", &Collider::center);
}

ColliderShape BoxCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Box;
    s.size = size;
    return s;
}

void BoxCollider::Describe(TypeInfo<BoxCollider>& t) {
    t.Base<Collider>().Field("size", &BoxCollider::size);
}

ColliderShape SphereCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Sphere;
    s.radius = radius;
    return s;
}

void SphereCollider::Describe(TypeInfo<SphereCollider>& t) {
    t.Base<Collider>().Field("radius", &SphereCollider::radius);
}

ColliderShape CapsuleCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Capsule;
    s.radius = radius;
    s.height = height;
    s.direction = direction;
    return s;
}

void CapsuleCollider::Describe(TypeInfo<CapsuleCollider>& t) {
    t.Base<Collider>()
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
}

}  // namespace cattery
