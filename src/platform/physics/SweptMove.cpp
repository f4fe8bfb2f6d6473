#include "platform/physics/SweptMove.h"

#include <algorithm>

namespace cattery::physics_detail {
namespace {

// Gap a swept move keeps from the surface it stops at.
constexpr float kSkin = 0.005f;
constexpr int kSlideIterations = 3;
// Hits on surfaces within about half a degree of the motion's direction are not in the way.
constexpr float kGrazing = 0.01f;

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

bool SweepMembers(const btCollisionWorld& world, const BodyState& b, const btVector3& pos,
                  const btQuaternion& rot, const btVector3& motion, int group, int mask, float& fraction,
                  btVector3& normal) {
    bool hit = false;
    const btTransform from(rot, pos);
    const btTransform to(rot, pos + motion);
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

}  // namespace

btVector3 SweepMove(const btCollisionWorld& world, const BodyState& b, btVector3 pos, const btQuaternion& rot,
                    btVector3 motion, int group, int mask) {
    for (int i = 0; i < kSlideIterations && motion.length2() > 1e-12f; ++i) {
        float fraction = 1.0f;
        btVector3 normal(0, 0, 0);
        if (!SweepMembers(world, b, pos, rot, motion, group, mask, fraction, normal)) {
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

}  // namespace cattery::physics_detail
