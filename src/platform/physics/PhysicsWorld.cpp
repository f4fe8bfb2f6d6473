// The step and the queries. The Bullet side of colliders and bodies is BodySync's, trigger contacts and
// their messages are TriggerContacts'; both write to and read the change log, the entries whose Bullet
// side changed since the last trigger pass.
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/physics/BodySync.h"
#include "platform/physics/TriggerContacts.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace cattery {

using namespace physics_detail;

namespace {

// Where the ray from `from` to `to` enters the box, as a fraction of the way, with the face's outward
// normal; false when it misses, or starts inside or on the box (left to Bullet's general test).
bool EnterBox(const btBoxShape& box, const btTransform& placed, const btVector3& from, const btVector3& to,
              btScalar& fraction, btVector3& normal) {
    const btVector3 half = box.getHalfExtentsWithMargin();
    const btTransform toLocal = placed.inverse();
    const btVector3 a = toLocal(from);
    const btVector3 d = toLocal(to) - a;
    btScalar enter = 0.0f, leave = 1.0f;
    int axis = -1;
    bool inside = true;
    for (int k = 0; k < 3; ++k) {
        const btScalar lo = -half[k], hi = half[k];
        if (a[k] > lo && a[k] < hi) {
            if (d[k] == 0.0f) continue;
        } else {
            inside = false;
            if (d[k] == 0.0f) return false;
        }
        btScalar t0 = (lo - a[k]) / d[k], t1 = (hi - a[k]) / d[k];
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) {
            enter = t0;
            axis = k;
        }
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    if (inside || axis < 0) return false;
    fraction = enter;
    btVector3 n(0, 0, 0);
    n[axis] = d[axis] > 0.0f ? -1.0f : 1.0f;
    normal = placed.getBasis() * n;
    return true;
}

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, uint32_t mask, bool triggers)
        : ClosestRayResultCallback(from, to), mask_(mask), triggers_(triggers) {}
    // Boxes, which most probes meet (the floor under a customer), are tested here exactly and at a
    // fraction of the cost of Bullet's general convex cast; Bullet then passes them over.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!triggers_ && !o->hasContactResponse()) return false;
        if ((static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask_) == 0) return false;
        const btCollisionShape* shape = o->getCollisionShape();
        if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) return true;
        btScalar fraction;
        btVector3 normal;
        if (!EnterBox(*static_cast<const btBoxShape*>(shape), o->getWorldTransform(), m_rayFromWorld,
                      m_rayToWorld, fraction, normal)) {
            // Missed: nothing for Bullet to find either. Starting inside: Bullet decides.
            return !Misses(*static_cast<const btBoxShape*>(shape), o->getWorldTransform());
        }
        if (fraction < m_closestHitFraction) {
            btCollisionWorld::LocalRayResult r(o, nullptr, normal, fraction);
            const_cast<RayCallback*>(this)->addSingleResult(r, true);
        }
        return false;
    }
    // The ray starts outside the box (so a miss of EnterBox is a real miss).
    bool Misses(const btBoxShape& box, const btTransform& placed) const {
        const btVector3 half = box.getHalfExtentsWithMargin();
        const btVector3 a = placed.inverse()(m_rayFromWorld);
        return !(std::abs(a.x()) <= half.x() && std::abs(a.y()) <= half.y() && std::abs(a.z()) <= half.z());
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

// A ray along an axis (the walkers' ground probes, straight down): Bullet's broadphase ray test, with a
// box overlap in place of its slab test at the inner nodes of its trees, which for such a ray is a
// fraction of the cost. The box is the ray's, widened far beyond any rounding of the slab test, so it
// takes every node the slab test takes; the leaves get the slab test itself, with the values Bullet's ray
// callback works out. A leaf passes only inside an inner node that would pass too (a node's bounds hold
// its children's), and the trees are walked as Bullet walks them, so the same leaves come in the same
// order: the same hits, ties going the same way.
void AxisRayTest(const btDbvtBroadphase& broadphase, const btVector3& from, const btVector3& to,
                 btCollisionWorld::RayResultCallback& cb, std::vector<const btDbvtNode*>& stack) {
    btVector3 dir = to - from;
    dir.normalize();
    btVector3 inverse;
    for (int k = 0; k < 3; ++k)
        inverse[k] = dir[k] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[k];
    unsigned int signs[3] = {inverse[0] < 0, inverse[1] < 0, inverse[2] < 0};
    const btScalar lambdaMax = dir.dot(to - from);
    const btScalar far = std::max({std::abs(from.x()), std::abs(from.y()), std::abs(from.z()),
                                   std::abs(to.x()), std::abs(to.y()), std::abs(to.z())});
    const btScalar margin = btScalar(1e-3) + btScalar(1e-6) * far;
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    const btVector3 widen(margin, margin, margin);
    const btDbvtVolume near = btDbvtVolume::FromMM(lo - widen, hi + widen);
    const btTransform fromPose(btMatrix3x3::getIdentity(), from);
    const btTransform toPose(btMatrix3x3::getIdentity(), to);
    for (const btDbvt& tree : broadphase.m_sets) {
        if (!tree.m_root) continue;
        stack.clear();
        stack.push_back(tree.m_root);
        do {
            const btDbvtNode* n = stack.back();
            stack.pop_back();
            if (!Intersect(n->volume, near)) continue;
            if (n->isinternal()) {
                stack.push_back(n->childs[0]);
                stack.push_back(n->childs[1]);
                continue;
            }
            const btVector3 bounds[2] = {n->volume.Mins(), n->volume.Maxs()};
            btScalar enter = 1;
            if (!btRayAabb2(from, inverse, signs, bounds, enter, 0, lambdaMax)) continue;
            // As Bullet's: nothing more once a hit at the very start is found.
            if (cb.m_closestHitFraction == btScalar(0)) continue;
            auto* o =
                static_cast<btCollisionObject*>(static_cast<btBroadphaseProxy*>(n->data)->m_clientObject);
            if (cb.needsCollision(o->getBroadphaseHandle()))
                btCollisionWorld::rayTestSingle(fromPose, toPose, o, o->getCollisionShape(),
                                                o->getWorldTransform(), cb);
        } while (!stack.empty());
    }
}

bool AlongAnAxis(const btVector3& from, const btVector3& to) {
    return (from.x() == to.x()) + (from.y() == to.y()) + (from.z() == to.z()) >= 2;
}

}  // namespace

struct PhysicsWorld::Impl {
    Impl(Scene& s, PhysicsWorld& self) : scene(s), sync(bullet, changes, self), contacts(bullet, changes) {}

    Scene& scene;
    // Destroyed last: the others take their objects out of it.
    BulletWorld bullet;
    ChangeLog changes;
    BodySync sync;
    TriggerContacts contacts;

    // Brings Bullet in line with the scene; moves only before a step.
    void SyncScene(bool applyMoves) {
        sync.Flush();
        sync.SyncColliders();
        sync.Flush();
        sync.SyncBodies(applyMoves);
        syncedFrame = Time::frameCount();
        syncedMoves = sync.moveCount();
    }
    // A probe's pass: nothing when this frame already had one and since then no collider or body moved,
    // none was added (removals leave Bullet at once) and the layer matrix stayed.
    void SyncForProbe() {
        if (syncedFrame == Time::frameCount() && syncedMoves == sync.moveCount() && !sync.pending()) return;
        SyncScene(false);
    }
    uint64_t syncedFrame = ~uint64_t(0);
    uint64_t syncedMoves = 0;
    // AxisRayTest's walk through a tree, with room for deeper trees than the shop's.
    std::vector<const btDbvtNode*> rayStack;
    bool bulletRaysOnly = false;
};

PhysicsWorld& PhysicsWorld::Of(Scene& scene) {
    if (PhysicsWorld* w = scene.FindSystem<PhysicsWorld>()) return *w;
    return static_cast<PhysicsWorld&>(scene.AddOwnedSystem(std::make_unique<PhysicsWorld>(scene)));
}

PhysicsWorld* PhysicsWorld::Find(const Scene& scene) {
    return scene.FindSystem<PhysicsWorld>();
}

PhysicsWorld::PhysicsWorld(Scene& scene) : impl_(std::make_unique<Impl>(scene, *this)) {
    Impl& m = *impl_;
    m.bullet.world.setGravity(ToBt(m.sync.gravity));
    // Bullet's sleep delay is one global for every world: set it once, not by every world being made.
    [[maybe_unused]] static const bool setOnce = (gDeactivationTime = kSleepDelay, true);
    m.changes.changed.reserve(256);
    m.rayStack.reserve(128);
}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::AddCollider(Collider& c) {
    impl_->sync.AddCollider(c);
}

void PhysicsWorld::RemoveCollider(Collider& c, bool silent) {
    if (!c.state_) return;
    impl_->contacts.RemovePairsOf(c.state_->id, silent);
    impl_->sync.RemoveCollider(c);
}

void PhysicsWorld::AddBody(RigidBody& rb) {
    impl_->sync.AddBody(rb);
}

void PhysicsWorld::RemoveBody(RigidBody& rb) {
    impl_->sync.RemoveBody(rb);
}

void PhysicsWorld::FlushExits(const Collider& c) {
    impl_->contacts.FlushExits(c.id());
}

void PhysicsWorld::FixedStep() {
    Impl& m = *impl_;
    m.SyncScene(true);
    m.bullet.world.stepSimulation(Time::fixedDeltaTime(), 0);
    m.sync.WriteBack();
    m.sync.SyncRidingTriggers();
    m.contacts.Measure();
    m.contacts.Diff();
    m.contacts.Dispatch();
}

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                           uint32_t layerMask, RaycastHit* hit, QueryTriggers triggers, QuerySync sync) {
    Impl& m = *impl_;
    const float length = glm::length(direction);
    if (!(length > 1e-6f) || !(maxDistance > 0.0f)) return false;
    if (sync == QuerySync::Moves)
        m.SyncForProbe();
    else
        m.SyncScene(false);
    const float reach = std::min(maxDistance, Physics::kMaxRayLength);
    const glm::vec3 dir = direction / length;
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + dir * reach);
    RayCallback cb(from, to, layerMask, triggers == QueryTriggers::Collide);
    if (!m.bulletRaysOnly && AlongAnAxis(from, to))
        AxisRayTest(m.bullet.broadphase, from, to, cb, m.rayStack);
    else
        m.bullet.world.rayTest(from, to, cb);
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

void PhysicsWorld::TakeStaticChanges(std::vector<StaticChange>& out) {
    Impl& m = *impl_;
    m.sync.SyncStatic();
    // The pass skipped dynamic bodies and triggers, whose fields may have changed since this frame's
    // last probe: the next probe brings them in line.
    m.syncedFrame = ~uint64_t(0);
    std::vector<StaticChange>& c = m.sync.staticChanges;
    out.insert(out.end(), c.begin(), c.end());
    c.clear();
}

void PhysicsWorld::UseBulletRaysOnly(bool on) {
    impl_->bulletRaysOnly = on;
}

size_t PhysicsWorld::bodyCount() const {
    return impl_->sync.bodies.size();
}

size_t PhysicsWorld::awakeBodyCount() const {
    size_t n = 0;
    for (const auto& b : impl_->sync.bodies)
        if (b->inWorld && !b->builtKinematic && b->body->isActive()) ++n;
    return n;
}

size_t PhysicsWorld::triggerContactCount() const {
    return impl_->contacts.count();
}

}  // namespace cattery
