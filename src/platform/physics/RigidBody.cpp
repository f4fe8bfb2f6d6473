/*
 * Lets a rigid body be used the same way in and out of the physics world. While state_ is set,
 * velocities are read from and written to the Bullet body; otherwise the component's own fields
 * hold them. Enabling joins the scene's world, which is created if needed, and disabling leaves
 * it.
 */
#include "platform/physics/RigidBody.h"

#include <algorithm>

#include "platform/physics/BulletState.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/SceneObject.h"

namespace cattery {

using namespace physics_detail;

RigidBody::~RigidBody() {
    if (state_ && world_) world_->RemoveBody(*this);
}

void RigidBody::OnEnable() {
    world_ = &PhysicsWorld::Of(scene());
    world_->AddBody(*this);
}

void RigidBody::OnDisable() {
    if (world_) world_->RemoveBody(*this);
}

glm::vec3 RigidBody::velocity() const {
    return state_ ? ToGlm(state_->body->getLinearVelocity()) : velocity_;
}

void RigidBody::SetVelocity(const glm::vec3& v) {
    if (!state_) {
        velocity_ = v;
        return;
    }
    state_->body->setLinearVelocity(ToBt(v));
    // Stopping a sleeping body must not wake it.
    if (v != glm::vec3(0.0f)) state_->body->activate(true);
}

glm::vec3 RigidBody::angularVelocity() const {
    return state_ ? ToGlm(state_->body->getAngularVelocity()) : angularVelocity_;
}

void RigidBody::SetAngularVelocity(const glm::vec3& w) {
    // Bullet's angular factor scales impulses only; a frozen axis must not turn when set directly either.
    const glm::vec3 free(freezeRotationX ? 0.0f : 1.0f, freezeRotationY ? 0.0f : 1.0f,
                         freezeRotationZ ? 0.0f : 1.0f);
    // Both branches take the masked spin: with Y frozen, (1, 2, 3) becomes (1, 0, 3).
    if (!state_) {
        angularVelocity_ = w * free;
        return;
    }
    state_->body->setAngularVelocity(ToBt(w * free));
    // Tested after masking, so a spin about frozen axes alone leaves a sleeping body asleep.
    if (w * free != glm::vec3(0.0f)) state_->body->activate(true);
}

void RigidBody::AddForce(const glm::vec3& force, ForceMode mode) {
    if (isKinematic) return;
    // An impulse of 2 on a mass of 0.5 adds 4 m/s; the floor on the mass avoids dividing by zero.
    if (!state_) {
        // Out of the world only the immediate kinds mean anything.
        if (mode == ForceMode::Impulse) velocity_ += force / std::max(mass, 1.0e-3f);
        if (mode == ForceMode::VelocityChange) velocity_ += force;
        return;
    }
    btRigidBody& b = *state_->body;
    switch (mode) {
        case ForceMode::Force:
            b.applyCentralForce(ToBt(force));
            break;
        case ForceMode::Acceleration:
            // Bullet multiplies forces by the inverse mass, so dividing by it first cancels the
            // mass: 3 m/s² on 2 kg is applied as 6 N.
            b.applyCentralForce(ToBt(force) / b.getInvMass());
            break;
        case ForceMode::Impulse:
            b.applyCentralImpulse(ToBt(force));
            break;
        case ForceMode::VelocityChange:
            b.setLinearVelocity(b.getLinearVelocity() + ToBt(force));
            break;
    }
    // Unlike the velocity setters, this wakes the body even for a zero vector.
    b.activate(true);
}

void RigidBody::MovePosition(const glm::vec3& position) {
    if (!state_) {
        transform().SetPosition(position);
        return;
    }
    // The transform stays put until the step, and a second call before then replaces the first
    // target.
    hasMove_ = true;
    moveTarget_ = position;
    moveFrom_ = transform().position();
}

bool RigidBody::IsSleeping() const {
    // A body Bullet merely wants to deactivate still counts as awake.
    return state_ && state_->inWorld && state_->body->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::Describe(TypeInfo<RigidBody>& t) {
    t.Field("mass", &RigidBody::mass)
        .Field("drag", &RigidBody::drag)
        .Field("angularDrag", &RigidBody::angularDrag)
        .Field("useGravity", &RigidBody::useGravity)
        .Field("isKinematic", &RigidBody::isKinematic)
        .Field("freezeRotationX", &RigidBody::freezeRotationX)
        .Field("freezeRotationY", &RigidBody::freezeRotationY)
        .Field("freezeRotationZ", &RigidBody::freezeRotationZ);
}

}  // namespace cattery
