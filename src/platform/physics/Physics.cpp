/*
 * Static entry points with no state of their own. A ray goes to the running scene's physics world,
 * while the layer functions edit the matrix that tLayers points to on the calling thread. An edit
 * keeps both halves of a pair equal and moves the revision only when a mask really changes.
 */
#include "platform/physics/Physics.h"

#include "platform/core/CurrentWorld.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Scene.h"

namespace cattery {

namespace {

LayerMatrix& Matrix() {
    return Physics::layers();
}

bool ValidLayer(int layer) {
    return layer >= 0 && layer < Physics::kLayerCount;
}

}  // namespace

namespace physics_detail {

LayerMatrix& MakeCurrent() {
    // Called for its effect on tLayers, which the next line dereferences without a check.
    CurrentWorld();
    return *tLayers;
}

}  // namespace physics_detail

Transform* RaycastHit::transform() const {
    return collider ? &collider->transform() : nullptr;
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                      uint32_t layerMask, RaycastHit* hit, QueryTriggers triggers, QuerySync sync) {
    Scene* scene = Scene::Current();
    PhysicsWorld* world = scene ? PhysicsWorld::Find(*scene) : nullptr;
    // No running scene, or one without a physics world, counts as a miss and leaves hit untouched;
    // asking never creates a world.
    return world && world->Raycast(origin, direction, maxDistance, layerMask, hit, triggers, sync);
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    if (!ValidLayer(layer1) || !ValidLayer(layer2)) {
        Log::Error("Physics::IgnoreLayerCollision: layers {} and {} must be within 0..{}", layer1, layer2,
                   kLayerCount - 1);
        return;
    }
    LayerMatrix& m = Matrix();
    const uint32_t before1 = m.masks[layer1];
    const uint32_t before2 = m.masks[layer2];
    // Ignoring layers 3 and 5 clears bit 5 of masks[3] and bit 3 of masks[5].
    if (ignore) {
        m.masks[layer1] &= ~(1u << layer2);
        m.masks[layer2] &= ~(1u << layer1);
    } else {
        m.masks[layer1] |= 1u << layer2;
        m.masks[layer2] |= 1u << layer1;
    }
    if (m.masks[layer1] != before1 || m.masks[layer2] != before2) ++m.revision;
}

void Physics::ResetLayerCollisions() {
    LayerMatrix& m = Matrix();
    for (uint32_t mask : m.masks)
        if (mask != kAllLayers) {
            m.masks.fill(kAllLayers);
            ++m.revision;
            return;
        }
}

uint32_t Physics::LayerCollisionMask(int layer) {
    // An invalid layer collides with nothing.
    return ValidLayer(layer) ? Matrix().masks[layer] : 0;
}

uint32_t Physics::layerMatrixRevision() {
    return Matrix().revision;
}

}  // namespace cattery
