#pragma once
// Bullet's world as the physics world sets it up. Private to src/platform/physics/*.cpp.
#include "platform/physics/BulletState.h"

namespace cattery::physics_detail {

// Bullet integrates the free motion of every non-static body each step, asleep or not. Sleeping bodies
// have no velocity; a hundred of them cost more than the rest of a quiet step.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void predictUnconstraintMotion(btScalar timeStep) override;
};

struct BulletWorld {
    BulletWorld();
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    // Wakes the dynamic bodies whose bounds touch these: what they rest on or lean against changed.
    void WakeAround(const btVector3& aabbMin, const btVector3& aabbMax);
    void WakeAround(const btCollisionObject& o);

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    DynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // The shape of a body without solid colliders.
    btEmptyShape emptyShape;
};

}  // namespace cattery::physics_detail
