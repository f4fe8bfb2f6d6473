#pragma once
// Exact overlap tests for trigger contacts. Private to src/platform/physics/*.cpp.
#include "platform/physics/BulletState.h"

namespace cattery::physics_detail {

// Whether two convex shapes at these placements touch or overlap.
bool Overlap(const btCollisionShape* a, const btTransform& ta, const btCollisionShape* b,
             const btTransform& tb);

inline bool TestAabbOverlap(const btVector3& aMin, const btVector3& aMax, const btVector3& bMin,
                            const btVector3& bMax) {
    return aMin.x() <= bMax.x() && bMin.x() <= aMax.x() && aMin.y() <= bMax.y() && bMin.y() <= aMax.y() &&
           aMin.z() <= bMax.z() && bMin.z() <= aMax.z();
}

}  // namespace cattery::physics_detail
