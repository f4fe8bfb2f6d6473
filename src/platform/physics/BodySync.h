#pragma once
// The Bullet side of a physics world's colliders and bodies, and keeping it in line with the scene.
// Private to src/platform/physics/*.cpp.
#include <memory>
#include <vector>

#include "platform/physics/BulletWorld.h"
#include "platform/physics/PhysicsWorld.h"

namespace cattery {

class PhysicsWorld::BodySync {
public:
    BodySync(physics_detail::BulletWorld& bullet, physics_detail::ChangeLog& changes, PhysicsWorld& self);
    // Takes every object out of Bullet and lets go of the components still in the world.
    ~BodySync();
    BodySync(const BodySync&) = delete;
    BodySync& operator=(const BodySync&) = delete;

    void AddCollider(Collider& c);
    // After the collider's contacts are gone.
    void RemoveCollider(Collider& c);
    void AddBody(RigidBody& rb);
    void RemoveBody(RigidBody& rb);

    // Before a step or a query, in this order: structural changes (colliders and bodies added, removed,
    // re-parented, given new shapes or layers, a new layer matrix); field changes and moved transforms
    // of colliders; structural changes again; bodies rebuilt, teleported to moved transforms and, with
    // applyMoves, moved by MovePosition.
    void Flush();
    void SyncColliders();
    void SyncBodies(bool applyMoves);
    // The same passes for only what can change the fixed geometry: static solids, kinematic bodies and
    // their colliders, solids that may leave or join a body, triggers turned solid and bodies turned
    // kinematic. The rest (dynamic bodies and their own colliders, triggers) waits for the next full
    // pass, which finds it as it would have; what this one brought in line it finds done.
    void SyncStatic();
    // After the step: the bodies' new placements into their transforms, then the triggers riding on them
    // into Bullet.
    void WriteBack();
    void SyncRidingTriggers();

    // See PhysicsWorld::TakeStaticChanges.
    std::vector<PhysicsWorld::StaticChange> staticChanges;

    std::vector<std::unique_ptr<physics_detail::ColliderState>> colliders;
    std::vector<std::unique_ptr<physics_detail::BodyState>> bodies;
    glm::vec3 gravity = kDefaultGravity;

private:
    void AddObject(physics_detail::ColliderState& s);
    void RemoveObject(physics_detail::ColliderState& s);
    void SetBodyShape(physics_detail::BodyState& b, btCollisionShape* shape);
    void DetachMember(physics_detail::BodyState& b, physics_detail::ColliderState& s);
    physics_detail::BodyState* FindOwner(const Collider& c) const;
    btTransform MemberLocal(const physics_detail::BodyState& b, const physics_detail::ColliderState& s) const;
    void Resolve(physics_detail::ColliderState& s);
    void RebuildBody(physics_detail::BodyState& b);
    void SetMass(physics_detail::BodyState& b, btCollisionShape* shape);
    // Gives the body of a sole member its shape at a new scale in place; false (nothing changed) when
    // the body needs a full rebuild instead.
    bool RescaleSoleMember(physics_detail::BodyState& b, physics_detail::ColliderState& s,
                           const ColliderShape& d, const glm::vec3& scale);
    bool BodyFieldsChanged(const physics_detail::BodyState& b);
    void SyncCollider(physics_detail::ColliderState& s, bool moved);
    void SyncBody(physics_detail::BodyState& b, bool moved, bool applyMoves);

public:
    // For probes: the count of transform changes seen, and whether an addition or a layer change waits.
    uint64_t moveCount() const { return moves_; }
    bool pending() const {
        return structureDirty_ || resolveAll_ || layerRevision_ != Physics::layerMatrixRevision();
    }

private:
    void Refilter();
    void PlaceObject(physics_detail::ColliderState& s);
    // Records where a static solid or a kinematic body is (before it changes, and after).
    void NoteStatic(const btCollisionObject& o);

    physics_detail::BulletWorld& bullet_;
    physics_detail::ChangeLog& changes_;
    PhysicsWorld& self_;
    uint32_t serials_ = 0;
    // Bumped by every change of a transform of a collider or body in the world (and so by any ancestor's
    // change); the passes that last saw it in line with every transform.
    uint64_t moves_ = 1;
    uint64_t collidersSeen_ = 0;
    uint64_t bodiesSeen_ = 0;
    uint64_t staticSeen_ = 0;
    uint32_t layerRevision_ = 0;
    bool structureDirty_ = false;
    bool resolveAll_ = false;
};

}  // namespace cattery
