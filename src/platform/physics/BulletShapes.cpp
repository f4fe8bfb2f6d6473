/*
 * Turns collider fields and a per-axis scale into a new Bullet shape the caller owns, and scene
 * drag into Bullet damping; nothing is kept between calls.
 */
#include "platform/physics/BulletShapes.h"

#include <algorithm>

namespace cattery::physics_detail {
namespace {

constexpr float kMinExtent = 1.0e-4f;

}  // namespace

std::unique_ptr<btCollisionShape> MakeShape(const ColliderShape& d, const glm::vec3& scale) {
    switch (d.kind) {
        case ColliderShape::Box: {
            // Only the size loses its sign here, so a negative scale would collapse that axis to
            // kMinExtent.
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
            // Clamping keeps the scale indices below within 0 to 2, whatever the field holds.
            const int axis = std::clamp(d.direction, 0, 2);
            const float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
            const float r = std::max(std::abs(d.radius) * across, kMinExtent);
            const float h = std::abs(d.height) * scale[axis];
            // Bullet wants the height without the caps: height 2 and radius 0.5 at scale 1 leave
            // 1.
            const float cylinder = std::max(0.0f, h - 2.0f * r);
            if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
            if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
            return std::make_unique<btCapsuleShape>(r, cylinder);
        }
    }
    return nullptr;
}

float DragToDamping(float drag, float dt) {
    if (drag <= 0.0f || dt <= 0.0f) return 0.0f;
    // Solves (1 − d)^dt = 1 / (1 + drag·dt) for d: drag 1 at dt 0.02 gives about 0.63.
    return std::clamp(1.0f - std::pow(1.0f + drag * dt, -1.0f / dt), 0.0f, 1.0f);
}

}  // namespace cattery::physics_detail
