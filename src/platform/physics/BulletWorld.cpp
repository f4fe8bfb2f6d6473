#include "platform/physics/BulletWorld.h"

namespace cattery::physics_detail {
namespace {

// Bullet's step has nothing to do for a pair with a trigger (no response, and contacts are measured
// after the step) nor for two sleeping bodies.
void SkipTriggersNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                              const btDispatcherInfo& info) {
    auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!a->hasContactResponse() || !b->hasContactResponse()) return;
    // Two sleepers: Bullet's own callback would find the same and do nothing; most pairs of a quiet shop
    // are cash lying on the floor.
    if (!a->isActive() && !b->isActive()) return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

struct Waker : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!o->isStaticOrKinematicObject()) o->activate(true);
        return true;
    }
};

}  // namespace

void DynamicsWorld::predictUnconstraintMotion(btScalar timeStep) {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
        body->applyDamping(timeStep);
        body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
    }
}

BulletWorld::BulletWorld() {
    // Static objects are placed by hand (updateSingleAabb); only moving ones need the per-step update.
    world.setForceUpdateAllAabbs(false);
    // New pairs are looked for once a step, between the moving and the resting part of the broadphase,
    // rather than by every bounds update on its own (a falling pickup and its trigger each searched
    // both trees, every step).
    broadphase.m_deferedcollide = true;
    dispatcher.setNearCallback(&SkipTriggersNearCallback);
}

void BulletWorld::WakeAround(const btVector3& aabbMin, const btVector3& aabbMax) {
    Waker w;
    broadphase.aabbTest(aabbMin, aabbMax, w);
}

void BulletWorld::WakeAround(const btCollisionObject& o) {
    if (const btBroadphaseProxy* p = o.getBroadphaseHandle()) WakeAround(p->m_aabbMin, p->m_aabbMax);
}

}  // namespace cattery::physics_detail
