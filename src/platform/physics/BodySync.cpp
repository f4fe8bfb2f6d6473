// How colliders and bodies map onto Bullet:
// - A static solid collider or any trigger is its own btCollisionObject (static; triggers without
//   contact response). Static solids sleep, so Bullet never runs static-static pairs.
// - A RigidBody is one btRigidBody whose shape is its member colliders' shapes: the shape itself for one
//   centred member on the body's object, a compound otherwise.
// - Every object gets its layer bit as group and the matrix row as mask (Bullet's default groups never
//   pair a static trigger with a kinematic body).
// Each change to an object's Bullet side is written to the change log, which the trigger pass reads.
#include "platform/physics/BodySync.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/physics/BulletShapes.h"
#include "platform/physics/SweptMove.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"

namespace cattery {

using namespace physics_detail;

namespace {

constexpr float kMinMass = 1.0e-3f;

int BadLayer(const SceneObject& o, bool& logged) {
    if (!logged) {
        Log::Error("physics: \"{}\" has layer {}, outside 0..{}; it collides as layer 0", o.Path(), o.layer,
                   Physics::kLayerCount - 1);
        logged = true;
    }
    return 0;
}

inline int CheckedLayer(const SceneObject& o, bool& logged) {
    if (static_cast<unsigned>(o.layer) < static_cast<unsigned>(Physics::kLayerCount)) return o.layer;
    return BadLayer(o, logged);
}

int GroupOf(int layer) {
    return static_cast<int>(1u << layer);
}
int MaskOf(int layer) {
    return static_cast<int>(Physics::LayerCollisionMask(layer));
}

}  // namespace

PhysicsWorld::BodySync::BodySync(BulletWorld& bullet, ChangeLog& changes, PhysicsWorld& self)
    : bullet_(bullet), changes_(changes), self_(self), layerRevision_(Physics::layerMatrixRevision()) {
    colliders.reserve(256);
    bodies.reserve(128);
}

PhysicsWorld::BodySync::~BodySync() {
    // Components normally leave first (the scene destroys its objects before its systems).
    for (auto& s : colliders) {
        if (s->object) bullet_.world.removeCollisionObject(s->object.get());
        s->transform->Unwatch();
        s->collider->state_ = nullptr;
        s->collider->world_ = nullptr;
    }
    for (auto& b : bodies) {
        if (b->inWorld) bullet_.world.removeRigidBody(b->body.get());
        b->transform->Unwatch();
        b->rb->state_ = nullptr;
        b->rb->world_ = nullptr;
    }
    bodies.clear();
    colliders.clear();
}

void PhysicsWorld::BodySync::AddCollider(Collider& c) {
    if (c.state_) return;
    auto s = std::make_unique<ColliderState>();
    s->collider = &c;
    s->sceneObject = &c.sceneObject();
    s->transform = &c.transform();
    s->transform->Watch(moves_);
    s->id = c.id();
    s->serial = ++serials_;
    s->index = colliders.size();
    c.state_ = s.get();
    c.world_ = &self_;
    colliders.push_back(std::move(s));
    structureDirty_ = true;
}

void PhysicsWorld::BodySync::RemoveCollider(Collider& c) {
    ColliderState* s = c.state_;
    if (!s) return;
    if (s->memberOf) DetachMember(*s->memberOf, *s);
    RemoveObject(*s);
    s->transform->Unwatch();
    std::erase(changes_.changed, static_cast<Entry*>(s));
    const size_t i = s->index;
    if (i != colliders.size() - 1) {
        std::swap(colliders[i], colliders.back());
        colliders[i]->index = i;
    }
    colliders.pop_back();
    c.state_ = nullptr;
    c.attached_ = nullptr;
}

void PhysicsWorld::BodySync::AddBody(RigidBody& rb) {
    if (rb.state_) return;
    auto b = std::make_unique<BodyState>();
    b->rb = &rb;
    b->sceneObject = &rb.sceneObject();
    b->transform = &rb.transform();
    b->transform->Watch(moves_);
    b->index = bodies.size();
    const float mass = rb.isKinematic ? 0.0f : std::max(rb.mass, kMinMass);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &bullet_.emptyShape, btVector3(0, 0, 0));
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setUserPointer(static_cast<Entry*>(b.get()));
    b->body->setLinearVelocity(ToBt(rb.velocity_));
    b->body->setAngularVelocity(ToBt(rb.angularVelocity_));
    rb.state_ = b.get();
    rb.world_ = &self_;
    const Transform* top = b->transform;
    bodies.push_back(std::move(b));
    // Colliders on it or below it may now belong to it; no other collider's body changes.
    for (auto& sp : colliders)
        for (const Transform* t = sp->transform; t; t = t->parent())
            if (t == top) {
                sp->resolve = structureDirty_ = true;
                break;
            }
}

void PhysicsWorld::BodySync::RemoveBody(RigidBody& rb) {
    BodyState* b = rb.state_;
    if (!b) return;
    rb.velocity_ = ToGlm(b->body->getLinearVelocity());
    rb.angularVelocity_ = ToGlm(b->body->getAngularVelocity());
    if (b->inWorld) {
        bullet_.WakeAround(*b->body);
        if (b->builtKinematic) NoteStatic(*b->body);
        bullet_.world.removeRigidBody(b->body.get());
    }
    b->transform->Unwatch();
    std::erase(changes_.changed, static_cast<Entry*>(b));
    for (auto& s : colliders) {
        if (s->owner != b && s->memberOf != b) continue;
        s->owner = nullptr;
        s->memberOf = nullptr;
        s->resolve = true;
    }
    const size_t i = b->index;
    if (i != bodies.size() - 1) {
        std::swap(bodies[i], bodies.back());
        bodies[i]->index = i;
    }
    bodies.pop_back();
    rb.state_ = nullptr;
    structureDirty_ = true;
}

void PhysicsWorld::BodySync::AddObject(ColliderState& s) {
    Collider& c = *s.collider;
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(s.shape.get());
    obj->setUserPointer(static_cast<Entry*>(&s));
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (s.builtTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    obj->setCollisionFlags(flags);
    const btTransform pose = StandalonePose(c);
    obj->setWorldTransform(pose);
    obj->setInterpolationWorldTransform(pose);
    bullet_.world.addCollisionObject(obj.get(), GroupOf(s.builtLayer), MaskOf(s.builtLayer));
    // A standalone object never moves in a step: it sleeps, so that Bullet does not recompute its bounds
    // every step (it is placed by hand, bounds included). Trigger contacts are measured apart, from the
    // bounds, asleep or not.
    obj->forceActivationState(ISLAND_SLEEPING);
    s.object = std::move(obj);
    s.syncedVersion = c.transform().version();
    changes_.Touch(s);
    if (!s.builtTrigger) {
        bullet_.WakeAround(*s.object);
        NoteStatic(*s.object);
    }
}

void PhysicsWorld::BodySync::RemoveObject(ColliderState& s) {
    if (!s.object) return;
    if (!s.builtTrigger) {
        bullet_.WakeAround(*s.object);
        NoteStatic(*s.object);
    }
    bullet_.world.removeCollisionObject(s.object.get());
    s.object.reset();
}

void PhysicsWorld::BodySync::SetBodyShape(BodyState& b, btCollisionShape* shape) {
    b.body->setCollisionShape(shape);
    if (b.inWorld) {
        // Cached algorithms belong to the old shape.
        bullet_.broadphase.getOverlappingPairCache()->cleanProxyFromPairs(b.body->getBroadphaseHandle(),
                                                                          &bullet_.dispatcher);
        bullet_.world.updateSingleAabb(b.body.get());
    }
}

// Takes a member's shape out of its body at once (the shape may be about to go); the full rebuild (mass,
// inertia) waits for the next flush.
void PhysicsWorld::BodySync::DetachMember(BodyState& b, ColliderState& s) {
    // The body's bounds with the member still in them.
    if (b.inWorld && b.builtKinematic) NoteStatic(*b.body);
    btCollisionShape* current = b.body->getCollisionShape();
    if (current == s.shape.get()) {
        SetBodyShape(b, &bullet_.emptyShape);
    } else if (b.compound && current == b.compound.get()) {
        b.compound->removeChildShape(s.shape.get());
        SetBodyShape(b, b.compound.get());
    } else if (b.compound) {
        b.compound->removeChildShape(s.shape.get());
    }
    std::erase(b.members, &s);
    s.memberOf = nullptr;
    b.rebuild = true;
    structureDirty_ = true;
}

BodyState* PhysicsWorld::BodySync::FindOwner(const Collider& c) const {
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        RigidBody* rb = t->sceneObject().GetComponent<RigidBody>();
        if (rb && rb->state_ && rb->world_ == &self_) return rb->state_;
    }
    return nullptr;
}

btTransform PhysicsWorld::BodySync::MemberLocal(const BodyState& b, const ColliderState& s) const {
    return BodyPose(*b.rb).inverse() * StandalonePose(*s.collider);
}

// Brings a collider's Bullet side in line with its fields, transform scale and owner.
void PhysicsWorld::BodySync::Resolve(ColliderState& s) {
    Collider& c = *s.collider;
    const ColliderShape d = c.shape();
    const glm::vec3 scale = AbsScale(c.transform());
    const int layer = CheckedLayer(c.sceneObject(), s.badLayerLogged);
    const bool shapeChanged = !s.shape || d != s.builtShape || scale != s.builtScale;
    const bool centerChanged = c.center != s.builtCenter;
    BodyState* owner = FindOwner(c);
    const bool member = owner && !c.isTrigger;

    // The body's only solid, which only changed its scale (a pickup growing as it flies to the player):
    // the body takes the new shape where it stands, keeping its place in the world and its pairs, whose
    // algorithms only depend on the kind of shape.
    if (s.memberOf && s.memberOf == owner && member && s.shape && d == s.builtShape &&
        scale != s.builtScale && !centerChanged && layer == s.builtLayer && c.isTrigger == s.builtTrigger &&
        RescaleSoleMember(*s.memberOf, s, d, scale)) {
        s.builtScale = scale;
        s.syncedVersion = c.transform().version();
        s.resolve = false;
        changes_.Touch(s);
        return;
    }
    // Likewise a trigger on its own object (a pickup's touch volume growing as it is thrown).
    if (s.object && s.builtTrigger && c.isTrigger && !s.memberOf && owner == s.owner && s.shape &&
        d == s.builtShape && scale != s.builtScale && !centerChanged && layer == s.builtLayer) {
        std::unique_ptr<btCollisionShape> shape = MakeShape(d, scale);
        if (shape->getShapeType() == s.shape->getShapeType()) {
            shape->setUserPointer(&s);
            s.object->setCollisionShape(shape.get());
            s.shape = std::move(shape);
            s.builtScale = scale;
            PlaceObject(s);
            s.syncedVersion = c.transform().version();
            s.resolve = false;
            return;
        }
    }

    if (s.memberOf && (s.memberOf != owner || !member || shapeChanged || centerChanged))
        DetachMember(*s.memberOf, s);
    if (s.object && (member || shapeChanged || c.isTrigger != s.builtTrigger || layer != s.builtLayer))
        RemoveObject(s);
    if (shapeChanged) {
        // Nothing refers to the old shape any more.
        s.shape = MakeShape(d, scale);
        s.shape->setUserPointer(&s);
    }
    s.builtShape = d;
    s.builtScale = scale;
    s.builtCenter = c.center;
    s.builtTrigger = c.isTrigger;
    s.builtLayer = layer;
    s.trigger = c.isTrigger;
    s.owner = owner;
    c.attached_ = owner ? owner->rb : nullptr;
    if (member) {
        if (!s.memberOf) {
            owner->members.push_back(&s);
            s.memberOf = owner;
            owner->rebuild = true;
        }
    } else if (!s.object) {
        AddObject(s);
    } else if (centerChanged) {
        // The object stays; only its placement follows the centre.
        PlaceObject(s);
    }
    s.syncedVersion = c.transform().version();
    s.resolve = false;
    changes_.Touch(s);
}

// Mass, inertia, gravity, damping, rotation locks and the sweep for fast moves, from the body's fields
// and its shape.
void PhysicsWorld::BodySync::SetMass(BodyState& b, btCollisionShape* shape) {
    RigidBody& rb = *b.rb;
    btRigidBody& body = *b.body;
    const bool kinematic = rb.isKinematic;
    if (!kinematic && rb.mass <= 0.0f)
        Log::Warning("physics: \"{}\" has mass {}; using {}", rb.sceneObject().Path(), rb.mass, kMinMass);
    const float mass = kinematic ? 0.0f : std::max(rb.mass, kMinMass);
    btVector3 inertia(0, 0, 0);
    if (!kinematic && shape != &bullet_.emptyShape) shape->calculateLocalInertia(mass, inertia);
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    body.setMassProps(mass, inertia);
    body.updateInertiaTensor();
    if (rb.useGravity && !kinematic) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(ToBt(gravity));
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    const float dt = Time::fixedDeltaTime();
    body.setDamping(DragToDamping(rb.drag, dt), DragToDamping(rb.angularDrag, dt));
    body.setAngularFactor(btVector3(rb.freezeRotationX ? 0.0f : 1.0f, rb.freezeRotationY ? 0.0f : 1.0f,
                                    rb.freezeRotationZ ? 0.0f : 1.0f));
    // Fast bodies sweep a sphere well inside their shape instead of tunnelling.
    if (shape != &bullet_.emptyShape && !kinematic) {
        btVector3 lo, hi;
        shape->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 half = (hi - lo) * 0.5f;
        const float smallest = std::min({half.x(), half.y(), half.z()});
        body.setCcdMotionThreshold(smallest);
        body.setCcdSweptSphereRadius(0.8f * smallest);
    } else {
        body.setCcdMotionThreshold(0.0f);
    }
}

bool PhysicsWorld::BodySync::RescaleSoleMember(BodyState& b, ColliderState& s, const ColliderShape& d,
                                               const glm::vec3& scale) {
    btRigidBody& body = *b.body;
    if (!b.inWorld || b.rebuild || b.members.size() != 1 || BodyFieldsChanged(b)) return false;
    // The member is the body's shape, or the one child of its compound (a solid off the body's centre).
    btCollisionShape* current = body.getCollisionShape();
    const bool direct = current == s.shape.get();
    const bool child = b.compound && current == b.compound.get() && b.compound->getNumChildShapes() == 1 &&
                       b.compound->getChildShape(0) == s.shape.get();
    if (!direct && !child) return false;
    std::unique_ptr<btCollisionShape> shape = MakeShape(d, scale);
    if (shape->getShapeType() != s.shape->getShapeType()) return false;
    bullet_.WakeAround(body);
    if (b.builtKinematic) NoteStatic(body);
    shape->setUserPointer(&s);
    if (direct) {
        body.setCollisionShape(shape.get());
    } else {
        // A new child revision: the pairs' compound algorithms make their child algorithms again.
        b.compound->removeChildShapeByIndex(0);
        s.local = MemberLocal(b, s);
        b.compound->addChildShape(s.local, shape.get());
        b.compound->recalculateLocalAabb();
        body.setCollisionShape(b.compound.get());
    }
    s.shape = std::move(shape);
    SetMass(b, body.getCollisionShape());
    bullet_.world.updateSingleAabb(&body);
    if (b.builtKinematic)
        NoteStatic(body);
    else
        body.activate(true);
    changes_.Touch(b);
    return true;
}

void PhysicsWorld::BodySync::RebuildBody(BodyState& b) {
    RigidBody& rb = *b.rb;
    btRigidBody& body = *b.body;
    if (b.inWorld) {
        bullet_.WakeAround(body);
        if (b.builtKinematic) NoteStatic(body);
        bullet_.world.removeRigidBody(&body);
        b.inWorld = false;
    }
    btCollisionShape* shape = &bullet_.emptyShape;
    for (ColliderState* m : b.members)
        m->local = MemberLocal(b, *m);
    if (b.members.size() == 1 && SameTransform(b.members[0]->local, btTransform::getIdentity())) {
        shape = b.members[0]->shape.get();
    } else if (!b.members.empty()) {
        if (!b.compound)
            b.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.members.size()));
        while (b.compound->getNumChildShapes() > 0)
            b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
        for (ColliderState* m : b.members)
            b.compound->addChildShape(m->local, m->shape.get());
        shape = b.compound.get();
    }
    body.setCollisionShape(shape);

    const bool kinematic = rb.isKinematic;
    SetMass(b, shape);
    const btTransform pose = BodyPose(rb);
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    b.syncedVersion = rb.transform().version();
    const int layer = CheckedLayer(rb.sceneObject(), b.badLayerLogged);
    bullet_.world.addRigidBody(&body, GroupOf(layer), MaskOf(layer));
    if (kinematic) {
        body.forceActivationState(DISABLE_DEACTIVATION);
        NoteStatic(body);
    } else {
        body.forceActivationState(ACTIVE_TAG);
        body.activate(true);
    }
    b.inWorld = true;
    b.rebuild = false;
    b.wasActive = !kinematic;
    changes_.Touch(b);
    b.builtMass = rb.mass;
    b.builtDrag = rb.drag;
    b.builtAngularDrag = rb.angularDrag;
    b.builtKinematic = kinematic;
    b.builtGravity = rb.useGravity;
    b.builtFreeze = glm::bvec3(rb.freezeRotationX, rb.freezeRotationY, rb.freezeRotationZ);
    b.builtLayer = layer;
}

// Inlined: it runs for every body before every query.
[[gnu::always_inline]] inline bool PhysicsWorld::BodySync::BodyFieldsChanged(const BodyState& b) {
    const RigidBody& rb = *b.rb;
    bool logged = true;
    return rb.mass != b.builtMass || rb.drag != b.builtDrag || rb.angularDrag != b.builtAngularDrag ||
           rb.isKinematic != b.builtKinematic || rb.useGravity != b.builtGravity ||
           glm::bvec3(rb.freezeRotationX, rb.freezeRotationY, rb.freezeRotationZ) != b.builtFreeze ||
           CheckedLayer(*b.sceneObject, logged) != b.builtLayer;
}

// Every object again with the current layer matrix.
void PhysicsWorld::BodySync::Refilter() {
    for (auto& sp : colliders) {
        ColliderState& s = *sp;
        if (!s.object) continue;
        bullet_.world.removeCollisionObject(s.object.get());
        bullet_.world.addCollisionObject(s.object.get(), GroupOf(s.builtLayer), MaskOf(s.builtLayer));
        s.object->forceActivationState(ISLAND_SLEEPING);
        changes_.Touch(s);
    }
    for (auto& bp : bodies)
        if (bp->inWorld) bp->rebuild = true;
}

void PhysicsWorld::BodySync::Flush() {
    if (layerRevision_ != Physics::layerMatrixRevision()) {
        layerRevision_ = Physics::layerMatrixRevision();
        Refilter();
        structureDirty_ = true;
    }
    if (!structureDirty_ && !resolveAll_) return;
    // Resolving can flag bodies, and rebuilding a body never flags colliders.
    for (size_t i = 0; i < colliders.size(); ++i)
        if (resolveAll_ || colliders[i]->resolve) Resolve(*colliders[i]);
    for (auto& bp : bodies)
        if (bp->rebuild) RebuildBody(*bp);
    structureDirty_ = false;
    resolveAll_ = false;
}

void PhysicsWorld::BodySync::PlaceObject(ColliderState& s) {
    if (!s.builtTrigger) {
        bullet_.WakeAround(*s.object);
        NoteStatic(*s.object);
    }
    const btTransform pose = StandalonePose(*s.collider);
    s.object->setWorldTransform(pose);
    s.object->setInterpolationWorldTransform(pose);
    bullet_.world.updateSingleAabb(s.object.get());
    if (!s.builtTrigger) {
        bullet_.WakeAround(*s.object);
        NoteStatic(*s.object);
    }
    changes_.Touch(s);
}

void PhysicsWorld::BodySync::NoteStatic(const btCollisionObject& o) {
    const btCollisionShape* shape = o.getCollisionShape();
    if (!shape || shape == &bullet_.emptyShape) return;
    btVector3 lo, hi;
    shape->getAabb(o.getWorldTransform(), lo, hi);
    if (staticChanges.size() >= kMaxStaticChanges) {
        PhysicsWorld::StaticChange all = staticChanges.front();
        for (const PhysicsWorld::StaticChange& c : staticChanges) {
            all.min = glm::min(all.min, c.min);
            all.max = glm::max(all.max, c.max);
        }
        staticChanges.assign(1, all);
    }
    staticChanges.push_back({ToGlm(lo), ToGlm(hi)});
}

// One collider's share of SyncColliders; moved: some transform may have changed since it last looked.
[[gnu::always_inline]] inline void PhysicsWorld::BodySync::SyncCollider(ColliderState& s, bool moved) {
    const Collider& c = *s.collider;
    if (c.isTrigger != s.builtTrigger || c.center != s.builtCenter || ShapeChanged(c, s.builtShape) ||
        CheckedLayer(*s.sceneObject, s.badLayerLogged) != s.builtLayer) {
        s.resolve = structureDirty_ = true;
        return;
    }
    if (!moved) return;
    const Transform& t = *s.transform;
    const uint32_t v = t.version();
    if (v == s.syncedVersion) return;
    s.syncedVersion = v;
    const bool onBodyObject = s.owner && &s.owner->rb->sceneObject() == s.sceneObject;
    if (AbsScale(t) != s.builtScale || (!onBodyObject && FindOwner(c) != s.owner)) {
        s.resolve = structureDirty_ = true;
        return;
    }
    if (s.object) {
        PlaceObject(s);
    } else if (s.memberOf && !onBodyObject) {
        if (!SameTransform(MemberLocal(*s.memberOf, s), s.local)) {
            s.memberOf->rebuild = true;
            structureDirty_ = true;
        }
    }
}

void PhysicsWorld::BodySync::SyncColliders() {
    // Every transform in the world has been in line since the last pass unless the count moved: only
    // the fields can have changed.
    const bool moved = moves_ != collidersSeen_;
    collidersSeen_ = moves_;
    for (auto& sp : colliders)
        if (!sp->resolve) SyncCollider(*sp, moved);
}

// After the step only the bodies have moved, and with them the triggers riding on them.
void PhysicsWorld::BodySync::SyncRidingTriggers() {
    for (auto& sp : colliders) {
        ColliderState& s = *sp;
        if (!s.owner || !s.object || s.resolve) continue;
        const uint32_t v = s.transform->version();
        if (v == s.syncedVersion) continue;
        s.syncedVersion = v;
        PlaceObject(s);
    }
}

// One body's share of SyncBodies.
[[gnu::always_inline]] inline void PhysicsWorld::BodySync::SyncBody(BodyState& b, bool moved,
                                                                    bool applyMoves) {
    RigidBody& rb = *b.rb;
    Transform& t = *b.transform;
    b.movedThisStep = false;
    // A placement written after MovePosition wins over the move.
    if (moved && rb.hasMove_ && t.position() != rb.moveFrom_) rb.hasMove_ = false;
    if (b.rebuild || BodyFieldsChanged(b)) RebuildBody(b);
    btRigidBody& body = *b.body;
    if (moved && t.version() != b.syncedVersion) {
        if (b.builtKinematic) NoteStatic(body);
        const btTransform pose = BodyPose(rb);
        body.setWorldTransform(pose);
        body.setInterpolationWorldTransform(pose);
        if (!b.builtKinematic) body.activate(true);
        bullet_.world.updateSingleAabb(&body);
        if (b.builtKinematic) NoteStatic(body);
        b.syncedVersion = t.version();
        changes_.Touch(b);
        b.movedThisStep = true;
    }
    if (!applyMoves || !rb.hasMove_) return;
    rb.hasMove_ = false;
    btTransform target = body.getWorldTransform();
    if (b.builtKinematic) {
        NoteStatic(body);
        // Bullet derives the velocity from the interpolation transform to this one.
        target.setOrigin(ToBt(rb.moveTarget_));
        body.setWorldTransform(target);
        NoteStatic(body);
    } else {
        const btVector3 from = target.getOrigin();
        target.setOrigin(SweepMove(bullet_.world, b, from, target.getRotation(), ToBt(rb.moveTarget_) - from,
                                   GroupOf(b.builtLayer), MaskOf(b.builtLayer)));
        body.setWorldTransform(target);
        body.setInterpolationWorldTransform(target);
        body.activate(true);
    }
    bullet_.world.updateSingleAabb(&body);
    changes_.Touch(b);
    b.movedThisStep = true;
}

void PhysicsWorld::BodySync::SyncBodies(bool applyMoves) {
    // As for the colliders: with the count unmoved no body's transform changed since the last pass, so
    // neither can a placement have been written after a MovePosition.
    const bool moved = moves_ != bodiesSeen_;
    bodiesSeen_ = moves_;
    for (auto& bp : bodies)
        SyncBody(*bp, moved, applyMoves);
    // Both passes have seen every transform: the static pass has nothing left to look at.
    if (collidersSeen_ == moves_) staticSeen_ = moves_;
}

void PhysicsWorld::BodySync::SyncStatic() {
    Flush();
    const bool moved = moves_ != staticSeen_;
    staticSeen_ = moves_;
    for (auto& sp : colliders) {
        ColliderState& s = *sp;
        if (s.resolve) continue;
        // A trigger is no fixed geometry, wherever it goes, unless it turns solid.
        if (s.object && s.builtTrigger) {
            if (!s.collider->isTrigger) s.resolve = structureDirty_ = true;
            continue;
        }
        // A solid on a dynamic body's own object belongs to that body whatever its fields say.
        if (s.memberOf && !s.memberOf->builtKinematic && !s.memberOf->rb->isKinematic &&
            &s.memberOf->rb->sceneObject() == s.sceneObject)
            continue;
        SyncCollider(s, moved);
    }
    Flush();
    for (auto& bp : bodies) {
        BodyState& b = *bp;
        // A dynamic body is no fixed geometry until it turns kinematic; only a placement written after
        // its MovePosition is noted now, as the full pass would, before the body may go back.
        if (!b.builtKinematic && !b.rebuild && !b.rb->isKinematic) {
            RigidBody& rb = *b.rb;
            if (moved && rb.hasMove_ && b.transform->position() != rb.moveFrom_) rb.hasMove_ = false;
            continue;
        }
        SyncBody(b, moved, false);
    }
}

void PhysicsWorld::BodySync::WriteBack() {
    for (auto& bp : bodies) {
        BodyState& b = *bp;
        if (!b.inWorld) continue;
        const bool active = !b.builtKinematic && b.body->isActive();
        // A body that fell asleep in this step still made its last small move.
        if (active || b.wasActive || b.movedThisStep) {
            const btTransform& w = b.body->getWorldTransform();
            b.transform->SetPositionAndRotation(ToGlm(w.getOrigin()), ToGlm(w.getRotation()));
            changes_.Touch(b);
        }
        b.wasActive = active;
        b.syncedVersion = b.transform->version();
    }
}

}  // namespace cattery
