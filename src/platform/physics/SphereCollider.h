#pragma once
#include "platform/physics/Collider.h"

namespace cattery {

// A sphere around `center`; the radius scales with the transform's largest axis.
class SphereCollider final : public Collider {
public:
    float radius = 0.5f;

    ColliderShape shape() const override;

    static void Describe(TypeInfo<SphereCollider>& t);
};

}  // namespace cattery
