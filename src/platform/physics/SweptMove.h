#pragma once
// A dynamic body's MovePosition, which must stop at walls rather than pass through them. Private to
// src/platform/physics/*.cpp.
#include "platform/physics/BulletState.h"

namespace cattery::physics_detail {

// Sweeps the body's solid members from `pos` along `motion`, stops short of the first static or kinematic
// surface in the way and slides along it with what is left, a few times over. `group` and `mask` are the
// body's collision filter. Returns where the body ends.
btVector3 SweepMove(const btCollisionWorld& world, const BodyState& b, btVector3 pos, const btQuaternion& rot,
                    btVector3 motion, int group, int mask);

}  // namespace cattery::physics_detail
