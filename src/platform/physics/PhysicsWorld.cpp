// How the world maps onto Bullet:
// - A static solid collider or any trigger is its own btCollisionObject (static; triggers without
//   contact response). Static solids sleep, so Bullet never runs static-static pairs.
// - A RigidBody is one btRigidBody whose shape is its member colliders' shapes: the shape itself for one
//   centred member on the body's object, a compound otherwise.
// - Every object gets its layer bit as group and the matrix row as mask (Bullet's default groups never
//   pair a static trigger with a kinematic body).
// - Trigger contacts are measured after the step, on the placements written back to the transforms, by
//   an exact overlap test (touching counts), never from Bullet's manifolds (their points linger for
//   several steps after shapes part). Only objects whose Bullet side changed since the previous pass
//   (moved, rebuilt, added) are tested, against what their bounds touch in the broadphase; contacts
//   between two unchanged objects carry over, so resting contacts cost nothing. Bullet's own step skips
//   trigger pairs altogether (near callback), as nothing responds to them.
// - Pairs are keyed by collider ids, never by pointers.
#include "platform/physics/PhysicsWorld.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/BulletState.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"

namespace cattery {

using namespace physics_detail;

namespace {

constexpr float kMinExtent = 1.0e-4f;
constexpr float kMinMass = 1.0e-3f;
// Gap a swept move keeps from the surface it stops at.
constexpr float kSkin = 0.005f;
constexpr int kSlideIterations = 3;
// Hits on surfaces within about half a degree of the motion's direction are not in the way.
constexpr float kGrazing = 0.01f;

enum class TriggerMessage : uint8_t { Enter, Stay, Exit };

uint64_t PairKey(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(a) << 32) | b;
}

bool KeyHas(uint64_t key, uint32_t id) {
    return static_cast<uint32_t>(key >> 32) == id || static_cast<uint32_t>(key) == id;
}

// Colliders of one body (or, without a body, of one object) never report each other.
const void* OwnerKey(const ColliderState& s) {
    return s.owner ? static_cast<const void*>(s.owner) : static_cast<const void*>(&s.collider->sceneObject());
}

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

glm::vec3 AbsScale(const Transform& t) {
    return glm::abs(t.lossyScale());
}

std::unique_ptr<btCollisionShape> MakeShape(const ColliderShape& d, const glm::vec3& scale) {
    switch (d.kind) {
        case ColliderShape::Box: {
            const glm::vec3 half = glm::max(glm::abs(d.size) * scale * 0.5f, glm::vec3(kMinExtent));
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            // The margin sits inside the box; keep it small against thin boxes.
            box->setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
            return box;
        }
        case ColliderShape::Sphere: {
            const float r = std::max(std::abs(d.radius) * std::max({scale.x, scale.y, scale.z}), kMinExtent);
            return std::make_unique<btSphereShape>(r);
        }
        case ColliderShape::Capsule: {
            const int axis = std::clamp(d.direction, 0, 2);
            const float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
            const float r = std::max(std::abs(d.radius) * across, kMinExtent);
            const float h = std::abs(d.height) * scale[axis];
            const float cylinder = std::max(0.0f, h - 2.0f * r);
            if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
            if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
            return std::make_unique<btCapsuleShape>(r, cylinder);
        }
    }
    return nullptr;
}

// The per-step field check without building a ColliderShape: each kind is one final collider class.
bool ShapeChanged(const Collider& c, const ColliderShape& built) {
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

btTransform StandalonePose(const Collider& c) {
    const Transform& t = c.transform();
    return btTransform(ToBt(t.rotation()), ToBt(t.TransformPoint(c.center)));
}

btTransform BodyPose(const RigidBody& rb) {
    const Transform& t = rb.transform();
    return btTransform(ToBt(t.rotation()), ToBt(t.position()));
}

// Drag as scene data gives it (v /= 1 + drag·dt each step) in Bullet's terms (v ×= (1 − d)^dt).
float DragToDamping(float drag, float dt) {
    if (drag <= 0.0f || dt <= 0.0f) return 0.0f;
    return std::clamp(1.0f - std::pow(1.0f + drag * dt, -1.0f / dt), 0.0f, 1.0f);
}

bool SameTransform(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > 1e-10f) return false;
    return std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-6f;
}

// Bullet's step has nothing to do for a pair with a trigger: no response, and contacts are measured
// after the step.
void SkipTriggersNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                              const btDispatcherInfo& info) {
    auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!a->hasContactResponse() || !b->hasContactResponse()) return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

struct Waker : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!o->isStaticOrKinematicObject()) o->activate(true);
        return true;
    }
};

bool TestAabbOverlap(const btVector3& aMin, const btVector3& aMax, const btVector3& bMin,
                     const btVector3& bMax) {
    return aMin.x() <= bMax.x() && bMin.x() <= aMax.x() && aMin.y() <= bMax.y() && bMin.y() <= aMax.y() &&
           aMin.z() <= bMax.z() && bMin.z() <= aMax.z();
}

struct Collect : btBroadphaseAabbCallback {
    explicit Collect(std::vector<const btBroadphaseProxy*>& out) : out_(out) {}
    bool process(const btBroadphaseProxy* proxy) override {
        out_.push_back(proxy);
        return true;
    }
    std::vector<const btBroadphaseProxy*>& out_;
};

// Static and kinematic solids in the way of a swept move; surfaces it slides along or leaves are not.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const btCollisionObject* me, const btVector3& motion, int group, int mask)
        : ClosestConvexResultCallback(btVector3(0, 0, 0), motion), me_(me), motion_(motion) {
        m_collisionFilterGroup = group;
        m_collisionFilterMask = mask;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ClosestConvexResultCallback::needsCollision(proxy)) return false;
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return o != me_ && o->hasContactResponse() && o->isStaticOrKinematicObject();
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        if (!normalInWorldSpace)
            r.m_hitNormalLocal = r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Also surfaces it only grazes: the floor under a walker comes back at fraction 0 with a normal a
        // hair off the vertical, which would otherwise stop every step.
        if (r.m_hitNormalLocal.dot(motion_) >= -kGrazing * motion_.length()) return 1.0f;
        return ClosestConvexResultCallback::addSingleResult(r, true);
    }
    const btCollisionObject* me_;
    btVector3 motion_;
};

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, uint32_t mask, bool triggers)
        : ClosestRayResultCallback(from, to), mask_(mask), triggers_(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!triggers_ && !o->hasContactResponse()) return false;
        return (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask_) != 0;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // Compound shapes report the child index here.
        childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    uint32_t mask_;
    bool triggers_;
    int childIndex = -1;
};

}  // namespace

struct TriggerPair {
    uint64_t key;
    Ref<Collider> a;  // the lower id
    Ref<Collider> b;
    bool announced;  // its enter has been sent
};

struct TriggerEvent {
    TriggerMessage type;
    uint64_t key;
    Ref<Collider> a;
    Ref<Collider> b;
    // Enter and stay: the world memberships they were measured in (a collider switched off and on again
    // is a new member); exits need none.
    uint32_t serialA = 0;
    uint32_t serialB = 0;
};

namespace {

// Closed forms for a sphere against a sphere, a capsule or a box, the commonest moving trigger pairs;
// true when they touch or overlap. False in `handled` for other pairs.
float SegmentPointDistance2(const btVector3& a, const btVector3& b, const btVector3& p) {
    const btVector3 ab = b - a;
    const float len2 = ab.length2();
    const float t = len2 > 0.0f ? std::clamp((p - a).dot(ab) / len2, 0.0f, 1.0f) : 0.0f;
    return (a + ab * t - p).length2();
}

bool SphereOverlap(const btSphereShape& sphere, const btTransform& ts, const btCollisionShape& other,
                   const btTransform& to, bool& handled) {
    handled = true;
    const btVector3 c = ts.getOrigin();
    const float r = sphere.getRadius();
    switch (other.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE: {
            const float sum = r + static_cast<const btSphereShape&>(other).getRadius();
            return (c - to.getOrigin()).length2() <= sum * sum;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& cap = static_cast<const btCapsuleShape&>(other);
            btVector3 axis(0, 0, 0);
            axis[cap.getUpAxis()] = cap.getHalfHeight();
            const btVector3 a = to * axis;
            const btVector3 b = to * -axis;
            const float sum = r + cap.getRadius();
            return SegmentPointDistance2(a, b, c) <= sum * sum;
        }
        case BOX_SHAPE_PROXYTYPE: {
            const btVector3 h = static_cast<const btBoxShape&>(other).getHalfExtentsWithMargin();
            const btVector3 local = to.invXform(c);
            btVector3 nearest = local;
            for (int i = 0; i < 3; ++i)
                nearest[i] = std::clamp(local[i], -h[i], h[i]);
            return (local - nearest).length2() <= r * r;
        }
        default:
            handled = false;
            return false;
    }
}

// Exact overlap of two convex shapes, touching included. Beyond the closed forms, GJK on the shapes'
// cores (Bullet keeps a margin around each core: the whole radius of a sphere or capsule, a thin skin of
// a box, which rounds its edges a little) answers it; the penetration depth that contactPairTest works
// out with EPA is never needed and costs several times more.
bool Overlap(const btCollisionShape* a, const btTransform& ta, const btCollisionShape* b,
             const btTransform& tb) {
    bool handled = false;
    bool result = false;
    if (a->getShapeType() == SPHERE_SHAPE_PROXYTYPE)
        result = SphereOverlap(static_cast<const btSphereShape&>(*a), ta, *b, tb, handled);
    else if (b->getShapeType() == SPHERE_SHAPE_PROXYTYPE)
        result = SphereOverlap(static_cast<const btSphereShape&>(*b), tb, *a, ta, handled);
    if (handled) return result;
    const auto* ca = static_cast<const btConvexShape*>(a);
    const auto* cb = static_cast<const btConvexShape*>(b);
    btVector3 guess = tb.getOrigin() - ta.getOrigin();
    if (guess.length2() < 1e-12f) guess.setValue(1, 0, 0);
    btGjkEpaSolver2::sResults r;
    // False when the cores intersect (or GJK gives up on cores that touch).
    if (!btGjkEpaSolver2::Distance(ca, ta, cb, tb, guess, r)) return true;
    return r.distance <= ca->getMargin() + cb->getMargin();
}

// Bullet integrates the free motion of every non-static body each step, asleep or not. Sleeping bodies
// have no velocity; a hundred of them cost more than the rest of a quiet step.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void predictUnconstraintMotion(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
            body->applyDamping(timeStep);
            body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
        }
    }
};

// A collider's shape where it is now: a standalone object, or one member of a body's shape.
struct Piece {
    ColliderState* state;
    btTransform pose;
};

// The pieces of a compound body lie apart; most near misses stop here, before GJK.
bool AabbsOverlap(const Piece& a, const Piece& b) {
    btVector3 aMin, aMax, bMin, bMax;
    a.state->shape->getAabb(a.pose, aMin, aMax);
    b.state->shape->getAabb(b.pose, bMin, bMax);
    return TestAabbOverlap(aMin, aMax, bMin, bMax);
}

}  // namespace

struct PhysicsWorld::Impl {
    explicit Impl(Scene& s) : scene(s) {}

    Scene& scene;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    DynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btEmptyShape emptyShape;
    glm::vec3 gravity = kDefaultGravity;

    std::vector<std::unique_ptr<ColliderState>> colliders;
    std::vector<std::unique_ptr<BodyState>> bodies;
    std::vector<TriggerPair> pairs;  // contacts as of the last pass, sorted by key
    std::vector<TriggerPair> next;
    std::vector<TriggerPair> fresh;
    std::vector<TriggerPair> merged;
    std::vector<TriggerEvent> events;        // being sent
    std::vector<TriggerEvent> pendingExits;  // from colliders that left between passes
    std::vector<TriggerEvent> enters;
    std::vector<TriggerEvent> stays;
    std::vector<Piece> piecesA;
    std::vector<Piece> piecesB;
    std::vector<Entry*> changed;  // touched since the last pass
    std::vector<const btBroadphaseProxy*> nearby;
    uint32_t epoch = 1;
    uint32_t serials = 0;
    uint32_t layerRevision = 0;
    bool structureDirty = false;
    bool resolveAll = false;
    bool dispatching = false;

    // Marks an entry's Bullet side as changed since the last pass; the pass tests only changed entries.
    void Touch(Entry& e) {
        if (e.stamp == epoch) return;
        e.stamp = epoch;
        changed.push_back(&e);
    }

    // ---- objects -------------------------------------------------------------------------------------

    void WakeAround(const btVector3& aabbMin, const btVector3& aabbMax) {
        Waker w;
        broadphase.aabbTest(aabbMin, aabbMax, w);
    }

    void WakeAround(const btCollisionObject& o) {
        if (const btBroadphaseProxy* p = o.getBroadphaseHandle()) WakeAround(p->m_aabbMin, p->m_aabbMax);
    }

    void AddObject(ColliderState& s) {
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
        world.addCollisionObject(obj.get(), GroupOf(s.builtLayer), MaskOf(s.builtLayer));
        // Triggers stay awake so that a sleeping body inside keeps its pair; static solids sleep so
        // that static-static pairs cost nothing.
        obj->forceActivationState(s.builtTrigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        s.object = std::move(obj);
        s.syncedVersion = c.transform().version();
        Touch(s);
        if (!s.builtTrigger) WakeAround(*s.object);
    }

    void RemoveObject(ColliderState& s) {
        if (!s.object) return;
        if (!s.builtTrigger) WakeAround(*s.object);
        world.removeCollisionObject(s.object.get());
        s.object.reset();
    }

    void SetBodyShape(BodyState& b, btCollisionShape* shape) {
        b.body->setCollisionShape(shape);
        if (b.inWorld) {
            // Cached algorithms belong to the old shape.
            broadphase.getOverlappingPairCache()->cleanProxyFromPairs(b.body->getBroadphaseHandle(),
                                                                      &dispatcher);
            world.updateSingleAabb(b.body.get());
        }
    }

    // Takes a member's shape out of its body at once (the shape may be about to go); the full rebuild
    // (mass, inertia) waits for the next flush.
    void DetachMember(BodyState& b, ColliderState& s) {
        btCollisionShape* current = b.body->getCollisionShape();
        if (current == s.shape.get()) {
            SetBodyShape(b, &emptyShape);
        } else if (b.compound && current == b.compound.get()) {
            b.compound->removeChildShape(s.shape.get());
            SetBodyShape(b, b.compound.get());
        } else if (b.compound) {
            b.compound->removeChildShape(s.shape.get());
        }
        std::erase(b.members, &s);
        s.memberOf = nullptr;
        b.rebuild = true;
        structureDirty = true;
    }

    BodyState* FindOwner(const Collider& c, PhysicsWorld* self) const {
        for (const Transform* t = &c.transform(); t; t = t->parent()) {
            RigidBody* rb = t->sceneObject().GetComponent<RigidBody>();
            if (rb && rb->state_ && rb->world_ == self) return rb->state_;
        }
        return nullptr;
    }

    btTransform MemberLocal(const BodyState& b, const ColliderState& s) const {
        return BodyPose(*b.rb).inverse() * StandalonePose(*s.collider);
    }

    // Brings a collider's Bullet side in line with its fields, transform scale and owner.
    void Resolve(ColliderState& s, PhysicsWorld* self) {
        Collider& c = *s.collider;
        const ColliderShape d = c.shape();
        const glm::vec3 scale = AbsScale(c.transform());
        const int layer = CheckedLayer(c.sceneObject(), s.badLayerLogged);
        const bool shapeChanged = !s.shape || d != s.builtShape || scale != s.builtScale;
        const bool centerChanged = c.center != s.builtCenter;
        BodyState* owner = FindOwner(c, self);
        const bool member = owner && !c.isTrigger;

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
        }
        s.syncedVersion = c.transform().version();
        s.resolve = false;
        Touch(s);
    }

    void RebuildBody(BodyState& b) {
        RigidBody& rb = *b.rb;
        btRigidBody& body = *b.body;
        if (b.inWorld) {
            WakeAround(body);
            world.removeRigidBody(&body);
            b.inWorld = false;
        }
        btCollisionShape* shape = &emptyShape;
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
        if (!kinematic && rb.mass <= 0.0f)
            Log::Warning("physics: \"{}\" has mass {}; using {}", rb.sceneObject().Path(), rb.mass, kMinMass);
        const float mass = kinematic ? 0.0f : std::max(rb.mass, kMinMass);
        btVector3 inertia(0, 0, 0);
        if (!kinematic && shape != &emptyShape) shape->calculateLocalInertia(mass, inertia);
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
        if (shape != &emptyShape && !kinematic) {
            btVector3 lo, hi;
            shape->getAabb(btTransform::getIdentity(), lo, hi);
            const btVector3 half = (hi - lo) * 0.5f;
            const float smallest = std::min({half.x(), half.y(), half.z()});
            body.setCcdMotionThreshold(smallest);
            body.setCcdSweptSphereRadius(0.8f * smallest);
        } else {
            body.setCcdMotionThreshold(0.0f);
        }
        const btTransform pose = BodyPose(rb);
        body.setWorldTransform(pose);
        body.setInterpolationWorldTransform(pose);
        b.syncedVersion = rb.transform().version();
        const int layer = CheckedLayer(rb.sceneObject(), b.badLayerLogged);
        world.addRigidBody(&body, GroupOf(layer), MaskOf(layer));
        if (kinematic) {
            body.forceActivationState(DISABLE_DEACTIVATION);
        } else {
            body.forceActivationState(ACTIVE_TAG);
            body.activate(true);
        }
        b.inWorld = true;
        b.rebuild = false;
        b.wasActive = !kinematic;
        Touch(b);
        b.builtMass = rb.mass;
        b.builtDrag = rb.drag;
        b.builtAngularDrag = rb.angularDrag;
        b.builtKinematic = kinematic;
        b.builtGravity = rb.useGravity;
        b.builtFreeze = glm::bvec3(rb.freezeRotationX, rb.freezeRotationY, rb.freezeRotationZ);
        b.builtLayer = layer;
    }

    bool BodyFieldsChanged(const BodyState& b) {
        const RigidBody& rb = *b.rb;
        bool logged = true;
        return rb.mass != b.builtMass || rb.drag != b.builtDrag || rb.angularDrag != b.builtAngularDrag ||
               rb.isKinematic != b.builtKinematic || rb.useGravity != b.builtGravity ||
               glm::bvec3(rb.freezeRotationX, rb.freezeRotationY, rb.freezeRotationZ) != b.builtFreeze ||
               CheckedLayer(*b.sceneObject, logged) != b.builtLayer;
    }

    // Every object again with the current layer matrix.
    void Refilter() {
        for (auto& sp : colliders) {
            ColliderState& s = *sp;
            if (!s.object) continue;
            world.removeCollisionObject(s.object.get());
            world.addCollisionObject(s.object.get(), GroupOf(s.builtLayer), MaskOf(s.builtLayer));
            s.object->forceActivationState(s.builtTrigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
            Touch(s);
        }
        for (auto& bp : bodies)
            if (bp->inWorld) bp->rebuild = true;
    }

    void Flush(PhysicsWorld* self) {
        if (layerRevision != Physics::layerMatrixRevision()) {
            layerRevision = Physics::layerMatrixRevision();
            Refilter();
            structureDirty = true;
        }
        if (!structureDirty && !resolveAll) return;
        // Resolving can flag bodies, and rebuilding a body never flags colliders.
        for (size_t i = 0; i < colliders.size(); ++i)
            if (resolveAll || colliders[i]->resolve) Resolve(*colliders[i], self);
        for (auto& bp : bodies)
            if (bp->rebuild) RebuildBody(*bp);
        structureDirty = false;
        resolveAll = false;
    }

    // ---- transforms → Bullet -------------------------------------------------------------------------

    void PlaceObject(ColliderState& s) {
        if (!s.builtTrigger) WakeAround(*s.object);
        const btTransform pose = StandalonePose(*s.collider);
        s.object->setWorldTransform(pose);
        s.object->setInterpolationWorldTransform(pose);
        world.updateSingleAabb(s.object.get());
        if (!s.builtTrigger) WakeAround(*s.object);
        Touch(s);
    }

    // Field changes and moved transforms, before the step.
    void SyncColliders(PhysicsWorld* self) {
        for (auto& sp : colliders) {
            ColliderState& s = *sp;
            if (s.resolve) continue;
            const Collider& c = *s.collider;
            if (c.isTrigger != s.builtTrigger || c.center != s.builtCenter || ShapeChanged(c, s.builtShape) ||
                CheckedLayer(*s.sceneObject, s.badLayerLogged) != s.builtLayer) {
                s.resolve = structureDirty = true;
                continue;
            }
            const Transform& t = *s.transform;
            const uint32_t v = t.version();
            if (v == s.syncedVersion) continue;
            s.syncedVersion = v;
            const bool onBodyObject = s.owner && &s.owner->rb->sceneObject() == s.sceneObject;
            if (AbsScale(t) != s.builtScale || (!onBodyObject && FindOwner(c, self) != s.owner)) {
                s.resolve = structureDirty = true;
                continue;
            }
            if (s.object) {
                PlaceObject(s);
            } else if (s.memberOf && !onBodyObject) {
                if (!SameTransform(MemberLocal(*s.memberOf, s), s.local)) {
                    s.memberOf->rebuild = true;
                    structureDirty = true;
                }
            }
        }
    }

    // After the step only the bodies have moved, and with them the triggers riding on them.
    void SyncRidingTriggers() {
        for (auto& sp : colliders) {
            ColliderState& s = *sp;
            if (!s.owner || !s.object || s.resolve) continue;
            const uint32_t v = s.transform->version();
            if (v == s.syncedVersion) continue;
            s.syncedVersion = v;
            PlaceObject(s);
        }
    }

    bool SweepMembers(const BodyState& b, const btVector3& pos, const btQuaternion& rot,
                      const btVector3& motion, float& fraction, btVector3& normal) {
        bool hit = false;
        const btTransform from(rot, pos);
        const btTransform to(rot, pos + motion);
        const int group = GroupOf(b.builtLayer);
        const int mask = MaskOf(b.builtLayer);
        for (const ColliderState* m : b.members) {
            if (!m->shape->isConvex()) continue;
            SweepCallback cb(b.body.get(), motion, group, mask);
            world.convexSweepTest(static_cast<const btConvexShape*>(m->shape.get()), from * m->local,
                                  to * m->local, cb);
            if (cb.hasHit() && cb.m_closestHitFraction < fraction) {
                fraction = cb.m_closestHitFraction;
                normal = cb.m_hitNormalWorld.normalized();
                hit = true;
            }
        }
        return hit;
    }

    // A dynamic body's MovePosition: sweep, stop short of the first static or kinematic surface, slide
    // along it with what is left.
    btVector3 SweepMove(const BodyState& b, btVector3 pos, const btQuaternion& rot, btVector3 motion) {
        for (int i = 0; i < kSlideIterations && motion.length2() > 1e-12f; ++i) {
            float fraction = 1.0f;
            btVector3 normal(0, 0, 0);
            if (!SweepMembers(b, pos, rot, motion, fraction, normal)) {
                pos += motion;
                break;
            }
            const float length = motion.length();
            const float advance = std::max(0.0f, fraction * length - kSkin);
            pos += motion * (advance / length);
            const btVector3 left = motion * (1.0f - advance / length);
            motion = left - normal * left.dot(normal);
        }
        return pos;
    }

    void SyncBodies(bool applyMoves) {
        for (auto& bp : bodies) {
            BodyState& b = *bp;
            RigidBody& rb = *b.rb;
            Transform& t = *b.transform;
            b.movedThisStep = false;
            // A placement written after MovePosition wins over the move.
            if (rb.hasMove_ && t.position() != rb.moveFrom_) rb.hasMove_ = false;
            if (b.rebuild || BodyFieldsChanged(b)) RebuildBody(b);
            btRigidBody& body = *b.body;
            if (t.version() != b.syncedVersion) {
                const btTransform pose = BodyPose(rb);
                body.setWorldTransform(pose);
                body.setInterpolationWorldTransform(pose);
                if (!b.builtKinematic) body.activate(true);
                world.updateSingleAabb(&body);
                b.syncedVersion = t.version();
                Touch(b);
                b.movedThisStep = true;
            }
            if (!applyMoves || !rb.hasMove_) continue;
            rb.hasMove_ = false;
            btTransform target = body.getWorldTransform();
            if (b.builtKinematic) {
                // Bullet derives the velocity from the interpolation transform to this one.
                target.setOrigin(ToBt(rb.moveTarget_));
                body.setWorldTransform(target);
            } else {
                const btVector3 from = target.getOrigin();
                target.setOrigin(SweepMove(b, from, target.getRotation(), ToBt(rb.moveTarget_) - from));
                body.setWorldTransform(target);
                body.setInterpolationWorldTransform(target);
                body.activate(true);
            }
            world.updateSingleAabb(&body);
            Touch(b);
            b.movedThisStep = true;
        }
    }

    // ---- Bullet → transforms -------------------------------------------------------------------------

    void WriteBack() {
        for (auto& bp : bodies) {
            BodyState& b = *bp;
            if (!b.inWorld) continue;
            const bool active = !b.builtKinematic && b.body->isActive();
            // A body that fell asleep in this step still made its last small move.
            if (active || b.wasActive || b.movedThisStep) {
                const btTransform& w = b.body->getWorldTransform();
                b.transform->SetPositionAndRotation(ToGlm(w.getOrigin()), ToGlm(w.getRotation()));
                Touch(b);
            }
            b.wasActive = active;
            b.syncedVersion = b.transform->version();
        }
    }

    // ---- trigger contacts ----------------------------------------------------------------------------

    TriggerPair* FindPair(uint64_t key) {
        auto it = std::lower_bound(pairs.begin(), pairs.end(), key,
                                   [](const TriggerPair& p, uint64_t k) { return p.key < k; });
        return it != pairs.end() && it->key == key ? &*it : nullptr;
    }

    // Whether the collider's Bullet side has stayed as it was since the previous pass.
    bool Unchanged(const Collider& c) const {
        const ColliderState& s = *c.state_;
        return (s.memberOf ? s.memberOf->stamp : s.stamp) < epoch;
    }

    void PiecesOf(Entry& e, const btCollisionObject& o, std::vector<Piece>& out) {
        out.clear();
        if (!e.isBody) {
            out.push_back({&static_cast<ColliderState&>(e), o.getWorldTransform()});
            return;
        }
        auto& b = static_cast<BodyState&>(e);
        const btCollisionShape* shape = o.getCollisionShape();
        if (b.compound && shape == b.compound.get()) {
            for (int i = 0; i < b.compound->getNumChildShapes(); ++i)
                if (auto* s = static_cast<ColliderState*>(b.compound->getChildShape(i)->getUserPointer()))
                    out.push_back({s, o.getWorldTransform() * b.compound->getChildTransform(i)});
        } else if (auto* s = static_cast<ColliderState*>(shape->getUserPointer())) {
            out.push_back({s, o.getWorldTransform()});
        }
    }

    void TestPair(Entry& e0, const btCollisionObject& o0, Entry& e1, const btCollisionObject& o1) {
        PiecesOf(e0, o0, piecesA);
        PiecesOf(e1, o1, piecesB);
        for (const Piece& a : piecesA)
            for (const Piece& b : piecesB) {
                if ((!a.state->trigger && !b.state->trigger) || OwnerKey(*a.state) == OwnerKey(*b.state))
                    continue;
                if (!AabbsOverlap(a, b) ||
                    !Overlap(a.state->shape.get(), a.pose, b.state->shape.get(), b.pose))
                    continue;
                const ColliderState* lo = a.state->id < b.state->id ? a.state : b.state;
                const ColliderState* hi = lo == a.state ? b.state : a.state;
                fresh.push_back({PairKey(lo->id, hi->id), lo->collider, hi->collider, false});
            }
    }

    static btCollisionObject* ObjectOf(Entry& e) {
        if (e.isBody) {
            auto& b = static_cast<BodyState&>(e);
            return b.inWorld ? b.body.get() : nullptr;
        }
        return static_cast<ColliderState&>(e).object.get();
    }

    // The contacts after this step, sorted by key, into `next`.
    void FindContacts() {
        // A contact between two unchanged objects still holds; it is still in order, too.
        next.clear();
        for (const TriggerPair& p : pairs)
            if (Unchanged(*p.a.raw()) && Unchanged(*p.b.raw())) next.push_back(p);
        // Every changed object against whatever its bounds touch now.
        fresh.clear();
        for (Entry* e : changed) {
            btCollisionObject* o = ObjectOf(*e);
            if (!o || !o->getBroadphaseHandle()) continue;
            if (e->isBody) world.updateSingleAabb(o);  // moved by the step
            const btBroadphaseProxy& p = *o->getBroadphaseHandle();
            nearby.clear();
            Collect collect(nearby);
            broadphase.aabbTest(p.m_aabbMin, p.m_aabbMax, collect);
            for (const btBroadphaseProxy* q : nearby) {
                auto* other = static_cast<btCollisionObject*>(q->m_clientObject);
                auto* oe = static_cast<Entry*>(other->getUserPointer());
                if (other == o || !oe || (!e->trigger && !oe->trigger)) continue;
                // Two changed objects meet once.
                if (oe->stamp == epoch && std::less<Entry*>()(oe, e)) continue;
                if (!(p.m_collisionFilterGroup & q->m_collisionFilterMask) ||
                    !(q->m_collisionFilterGroup & p.m_collisionFilterMask))
                    continue;
                if (!TestAabbOverlap(p.m_aabbMin, p.m_aabbMax, q->m_aabbMin, q->m_aabbMax)) continue;
                TestPair(*e, *o, *oe, *other);
            }
        }
        changed.clear();
        if (!fresh.empty()) {
            const auto byKey = [](const TriggerPair& a, const TriggerPair& b) { return a.key < b.key; };
            std::sort(fresh.begin(), fresh.end(), byKey);
            fresh.erase(
                std::unique(fresh.begin(), fresh.end(),
                            [](const TriggerPair& a, const TriggerPair& b) { return a.key == b.key; }),
                fresh.end());
            // Disjoint: a fresh contact has an object that changed.
            merged.clear();
            std::merge(next.begin(), next.end(), fresh.begin(), fresh.end(), std::back_inserter(merged),
                       byKey);
            next.swap(merged);
        }
        ++epoch;
    }

    // Both colliders were just measured, so both are in the world.
    static TriggerEvent Measured(TriggerMessage type, const TriggerPair& p) {
        return {type, p.key, p.a, p.b, p.a.raw()->state_->serial, p.b.raw()->state_->serial};
    }

    // exit = previous − current, enter = current − previous, stay = both.
    void Diff() {
        events.clear();
        events.insert(events.end(), pendingExits.begin(), pendingExits.end());
        pendingExits.clear();
        enters.clear();
        stays.clear();
        size_t i = 0, j = 0;
        while (i < pairs.size() || j < next.size()) {
            if (j == next.size() || (i < pairs.size() && pairs[i].key < next[j].key)) {
                if (pairs[i].announced)
                    events.push_back({TriggerMessage::Exit, pairs[i].key, pairs[i].a, pairs[i].b});
                ++i;
            } else if (i == pairs.size() || next[j].key < pairs[i].key) {
                next[j].announced = false;
                enters.push_back(Measured(TriggerMessage::Enter, next[j]));
                ++j;
            } else {
                next[j].announced = pairs[i].announced;
                if (next[j].announced) {
                    stays.push_back(Measured(TriggerMessage::Stay, next[j]));
                } else {
                    enters.push_back(Measured(TriggerMessage::Enter, next[j]));
                }
                ++i;
                ++j;
            }
        }
        events.insert(events.end(), enters.begin(), enters.end());
        events.insert(events.end(), stays.begin(), stays.end());
        pairs.swap(next);
    }

    static void SendTo(SceneObject& o, TriggerMessage type, Collider& other) {
        for (size_t i = 0; i < o.components().size(); ++i) {
            if (!o.activeInHierarchy()) return;
            Component* c = o.components()[i].get();
            if (!c->isActiveAndEnabled()) continue;
            switch (type) {
                case TriggerMessage::Enter:
                    c->OnTriggerEnter(other);
                    break;
                case TriggerMessage::Stay:
                    c->OnTriggerStay(other);
                    break;
                case TriggerMessage::Exit:
                    c->OnTriggerExit(other);
                    break;
            }
        }
    }

    static void SendSide(Collider& self, TriggerMessage type, Collider& other) {
        SceneObject& o = self.sceneObject();
        SendTo(o, type, other);
        RigidBody* rb = self.attachedRigidbody();
        if (rb && &rb->sceneObject() != &o) SendTo(rb->sceneObject(), type, other);
    }

    // Events may be appended while sending (colliders leaving inside callbacks); each is checked before
    // it goes out. Both colliders stay allocated throughout: destruction waits for the end of the frame.
    void Dispatch() {
        dispatching = true;
        for (size_t i = 0; i < events.size(); ++i) {
            const TriggerEvent ev = events[i];
            Collider* a = ev.a.get();
            Collider* b = ev.b.get();
            if (!a || !b) continue;
            if (ev.type != TriggerMessage::Exit) {
                // A side that left the world meanwhile has had (or will get) its exit instead, even if it
                // is back already.
                if (!a->state_ || a->state_->serial != ev.serialA || !b->state_ ||
                    b->state_->serial != ev.serialB)
                    continue;
                if (ev.type == TriggerMessage::Enter)
                    if (TriggerPair* p = FindPair(ev.key)) p->announced = true;
            }
            SendSide(*a, ev.type, *b);
            SendSide(*b, ev.type, *a);
        }
        events.clear();
        dispatching = false;
    }

    void RemovePairsOf(uint32_t id, bool silent) {
        std::vector<TriggerEvent>& out = dispatching ? events : pendingExits;
        std::erase_if(pairs, [&](const TriggerPair& p) {
            if (!KeyHas(p.key, id)) return false;
            if (!silent && p.announced) out.push_back({TriggerMessage::Exit, p.key, p.a, p.b});
            return true;
        });
    }
};

// ---- PhysicsWorld ----------------------------------------------------------------------------------

PhysicsWorld& PhysicsWorld::Of(Scene& scene) {
    if (PhysicsWorld* w = scene.FindSystem<PhysicsWorld>()) return *w;
    return static_cast<PhysicsWorld&>(scene.AddOwnedSystem(std::make_unique<PhysicsWorld>(scene)));
}

PhysicsWorld* PhysicsWorld::Find(const Scene& scene) {
    return scene.FindSystem<PhysicsWorld>();
}

PhysicsWorld::PhysicsWorld(Scene& scene) : impl_(std::make_unique<Impl>(scene)) {
    Impl& m = *impl_;
    m.world.setGravity(ToBt(m.gravity));
    // Static objects are placed by hand (updateSingleAabb); only moving ones need the per-step update.
    m.world.setForceUpdateAllAabbs(false);
    m.dispatcher.setNearCallback(&SkipTriggersNearCallback);
    m.layerRevision = Physics::layerMatrixRevision();
    [[maybe_unused]] static const bool setOnce = (gDeactivationTime = kSleepDelay, true);
    m.colliders.reserve(256);
    m.bodies.reserve(128);
    m.pairs.reserve(128);
    m.next.reserve(128);
    m.fresh.reserve(64);
    m.merged.reserve(128);
    m.changed.reserve(256);
    m.nearby.reserve(64);
    m.events.reserve(128);
    m.pendingExits.reserve(32);
    m.enters.reserve(64);
    m.stays.reserve(128);
}

PhysicsWorld::~PhysicsWorld() {
    Impl& m = *impl_;
    // Components normally leave first (the scene destroys its objects before its systems).
    for (auto& s : m.colliders) {
        if (s->object) m.world.removeCollisionObject(s->object.get());
        s->collider->state_ = nullptr;
        s->collider->world_ = nullptr;
    }
    for (auto& b : m.bodies) {
        if (b->inWorld) m.world.removeRigidBody(b->body.get());
        b->rb->state_ = nullptr;
        b->rb->world_ = nullptr;
    }
    m.bodies.clear();
    m.colliders.clear();
}

void PhysicsWorld::AddCollider(Collider& c) {
    Impl& m = *impl_;
    if (c.state_) return;
    auto s = std::make_unique<ColliderState>();
    s->collider = &c;
    s->sceneObject = &c.sceneObject();
    s->transform = &c.transform();
    s->id = c.id();
    s->serial = ++m.serials;
    s->index = m.colliders.size();
    c.state_ = s.get();
    c.world_ = this;
    m.colliders.push_back(std::move(s));
    m.structureDirty = true;
}

void PhysicsWorld::RemoveCollider(Collider& c, bool silent) {
    Impl& m = *impl_;
    ColliderState* s = c.state_;
    if (!s) return;
    m.RemovePairsOf(s->id, silent);
    if (s->memberOf) m.DetachMember(*s->memberOf, *s);
    m.RemoveObject(*s);
    std::erase(m.changed, static_cast<Entry*>(s));
    const size_t i = s->index;
    if (i != m.colliders.size() - 1) {
        std::swap(m.colliders[i], m.colliders.back());
        m.colliders[i]->index = i;
    }
    m.colliders.pop_back();
    c.state_ = nullptr;
    c.attached_ = nullptr;
}

void PhysicsWorld::AddBody(RigidBody& rb) {
    Impl& m = *impl_;
    if (rb.state_) return;
    auto b = std::make_unique<BodyState>();
    b->rb = &rb;
    b->sceneObject = &rb.sceneObject();
    b->transform = &rb.transform();
    b->index = m.bodies.size();
    const float mass = rb.isKinematic ? 0.0f : std::max(rb.mass, kMinMass);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &m.emptyShape, btVector3(0, 0, 0));
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setUserPointer(static_cast<Entry*>(b.get()));
    b->body->setLinearVelocity(ToBt(rb.velocity_));
    b->body->setAngularVelocity(ToBt(rb.angularVelocity_));
    rb.state_ = b.get();
    rb.world_ = this;
    m.bodies.push_back(std::move(b));
    // Colliders below it may now belong to it.
    m.structureDirty = m.resolveAll = true;
}

void PhysicsWorld::RemoveBody(RigidBody& rb) {
    Impl& m = *impl_;
    BodyState* b = rb.state_;
    if (!b) return;
    rb.velocity_ = ToGlm(b->body->getLinearVelocity());
    rb.angularVelocity_ = ToGlm(b->body->getAngularVelocity());
    if (b->inWorld) {
        m.WakeAround(*b->body);
        m.world.removeRigidBody(b->body.get());
    }
    std::erase(m.changed, static_cast<Entry*>(b));
    for (auto& s : m.colliders) {
        if (s->owner != b && s->memberOf != b) continue;
        s->owner = nullptr;
        s->memberOf = nullptr;
        s->resolve = true;
    }
    const size_t i = b->index;
    if (i != m.bodies.size() - 1) {
        std::swap(m.bodies[i], m.bodies.back());
        m.bodies[i]->index = i;
    }
    m.bodies.pop_back();
    rb.state_ = nullptr;
    m.structureDirty = true;
}

void PhysicsWorld::FlushExits(const Collider& c) {
    Impl& m = *impl_;
    if (m.dispatching) return;
    m.events.clear();
    for (const TriggerEvent& e : m.pendingExits)
        if (KeyHas(e.key, c.id())) m.events.push_back(e);
    if (m.events.empty()) return;
    std::erase_if(m.pendingExits, [&](const TriggerEvent& e) { return KeyHas(e.key, c.id()); });
    m.Dispatch();
}

void PhysicsWorld::FixedStep() {
    Impl& m = *impl_;
    m.Flush(this);
    m.SyncColliders(this);
    m.Flush(this);
    m.SyncBodies(true);
    m.world.stepSimulation(Time::fixedDeltaTime(), 0);
    m.WriteBack();
    m.SyncRidingTriggers();
    m.FindContacts();
    m.Diff();
    m.Dispatch();
}

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                           uint32_t layerMask, RaycastHit* hit, QueryTriggers triggers) {
    Impl& m = *impl_;
    const float length = glm::length(direction);
    if (!(length > 1e-6f) || !(maxDistance > 0.0f)) return false;
    m.Flush(this);
    m.SyncColliders(this);
    m.Flush(this);
    m.SyncBodies(false);
    const float reach = std::min(maxDistance, Physics::kMaxRayLength);
    const glm::vec3 dir = direction / length;
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + dir * reach);
    RayCallback cb(from, to, layerMask, triggers == QueryTriggers::Collide);
    m.world.rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    if (hit) {
        const auto* e = static_cast<const Entry*>(cb.m_collisionObject->getUserPointer());
        const ColliderState* s = nullptr;
        if (e && !e->isBody) {
            s = static_cast<const ColliderState*>(e);
        } else if (e) {
            const auto* b = static_cast<const BodyState*>(e);
            const btCollisionShape* shape = b->body->getCollisionShape();
            if (shape == b->compound.get()) {
                if (cb.childIndex >= 0 && cb.childIndex < b->compound->getNumChildShapes())
                    s = static_cast<const ColliderState*>(
                        b->compound->getChildShape(cb.childIndex)->getUserPointer());
            } else {
                s = static_cast<const ColliderState*>(shape->getUserPointer());
            }
        }
        hit->point = ToGlm(cb.m_hitPointWorld);
        hit->normal = glm::normalize(ToGlm(cb.m_hitNormalWorld));
        hit->distance = cb.m_closestHitFraction * reach;
        hit->collider = s ? s->collider : nullptr;
    }
    return true;
}

glm::vec3 PhysicsWorld::gravity() const {
    return impl_->gravity;
}

void PhysicsWorld::SetGravity(const glm::vec3& g) {
    Impl& m = *impl_;
    m.gravity = g;
    m.world.setGravity(ToBt(g));
    for (auto& b : m.bodies)
        if (b->inWorld && b->builtGravity && !b->builtKinematic) {
            b->body->setGravity(ToBt(g));
            b->body->activate(true);
        }
}

size_t PhysicsWorld::bodyCount() const {
    return impl_->bodies.size();
}

size_t PhysicsWorld::awakeBodyCount() const {
    size_t n = 0;
    for (const auto& b : impl_->bodies)
        if (b->inWorld && !b->builtKinematic && b->body->isActive()) ++n;
    return n;
}

size_t PhysicsWorld::triggerContactCount() const {
    return impl_->pairs.size();
}

}  // namespace cattery
