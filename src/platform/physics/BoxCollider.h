#pragma once
#include "platform/physics/Collider.h"

namespace cattery {

// A box of `size` around `center`, scaled with the transform on each axis.
class BoxCollider final : public Collider {
public:
    glm::vec3 size{1.0f};

    ColliderShape shape() const override;

    static void Describe(TypeInfo<BoxCollider>& t);
};

}  // namespace cattery
