#pragma once
#include "platform/physics/Collider.h"

namespace cattery {

// A capsule along a local axis (`direction` 0 x, 1 y, 2 z), `height` end to end including the caps.
// A height below twice the radius gives a sphere.
class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;

    ColliderShape shape() const override;

    static void Describe(TypeInfo<CapsuleCollider>& t);
};

}  // namespace cattery
