#pragma once
// Scene-wide physics queries and the layer collision matrix. Queries go to the running scene's world
// (Scene::Current()); PhysicsWorld has the same queries for an explicit scene.
#include <array>
#include <cstdint>
#include <glm/glm.hpp>

namespace cattery {

class Collider;
class Transform;

enum class QueryTriggers : uint8_t { Ignore, Collide };

// What a query brings into line with the scene first. Full: every placement, shape and field. Moves: for
// probes repeated many times a frame (the customers' ground rays): when no collider or body moved, came
// or went since the frame's last pass, the pass over every collider's fields is skipped, so a field
// changed in between on a collider that stayed put (size, centre, trigger, layer) is seen from the next
// full query or physics step on.
enum class QuerySync : uint8_t { Full, Moves };

struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    // Valid until the end of the frame at least (destruction is deferred).
    Collider* collider = nullptr;

    Transform* transform() const;
};

// Which layers collide: one per world (as a project setting would be for one game). Symmetric.
struct LayerMatrix {
    static constexpr int kLayerCount = 32;
    static constexpr uint32_t kAllLayers = 0xffffffffu;
    LayerMatrix() { masks.fill(kAllLayers); }

    std::array<uint32_t, kLayerCount> masks;  // bit n of masks[m]: layers m and n collide
    uint32_t revision = 1;                    // moves on every change
};

namespace physics_detail {
inline thread_local constinit LayerMatrix* tLayers = nullptr;
LayerMatrix& MakeCurrent();
}  // namespace physics_detail

class Physics {
public:
    static constexpr int kLayerCount = LayerMatrix::kLayerCount;
    static constexpr uint32_t kAllLayers = LayerMatrix::kAllLayers;
    // Rays longer than this are cut here: Bullet's float precision is gone far beyond the shop anyway.
    static constexpr float kMaxRayLength = 1.0e5f;

    // The closest collider the ray meets within maxDistance, on a layer of layerMask (bit n = layer n),
    // with placements as they are at the call. Trigger colliders are skipped unless asked for. `hit` may
    // be null. A solid collider of a rigid body is found on its body's layer.
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                        uint32_t layerMask, RaycastHit* hit, QueryTriggers triggers = QueryTriggers::Ignore,
                        QuerySync sync = QuerySync::Full);

    // The current world's collision matrix, shared by its scenes: colliders on two ignored layers
    // neither collide nor report trigger contacts. Symmetric.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    // Every pair collides again.
    static void ResetLayerCollisions();
    // The layers a layer collides with, as a bit mask.
    static uint32_t LayerCollisionMask(int layer);
    // Bumped on every change of the matrix; physics worlds re-filter their objects when it moves.
    static uint32_t layerMatrixRevision();

    // The current world's matrix; makes the thread's default world when none is current.
    static LayerMatrix& layers() {
        LayerMatrix* m = physics_detail::tLayers;
        return m ? *m : physics_detail::MakeCurrent();
    }
};

}  // namespace cattery
