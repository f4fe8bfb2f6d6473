#pragma once
// The physics of one scene, on Bullet. Created by the scene's first collider or rigid body and owned by
// the scene. Each fixed step, after the FixedUpdate calls:
//   1. transforms → Bullet: changed placements, pending moves, field changes;
//   2. one Bullet step of the fixed step's length;
//   3. Bullet → transforms for the bodies that moved;
//   4. trigger contacts measured on the new placements, diffed against the previous step, and sent as
//      exit, enter, stay messages (in that order).
// A collider that leaves the world (switched off, disabled, destroyed) ends its contacts: the exits go
// out with the next step's messages, or when one of the two colliders is destroyed if that comes first
// (at the end of the frame, while both still exist). Messages are taken from a snapshot and each is
// checked before it is sent, so callbacks may switch off or destroy anything. Only active objects hear
// them; trigger pairs of any kind report (static or asleep included), except colliders of one body.
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/scene/SceneSystem.h"

namespace cattery {

class Scene;
class Collider;
class RigidBody;

class PhysicsWorld final : public SceneSystem {
public:
    // A world box of solid geometry that the simulation does not move.
    struct StaticChange {
        glm::vec3 min, max;
    };
    // Past this many waiting changes they merge into one box covering them all: nobody may be reading.
    static constexpr size_t kMaxStaticChanges = 512;

    static constexpr glm::vec3 kDefaultGravity{0.0f, -9.81f, 0.0f};
    // A dynamic body that has moved less than Bullet's sleep thresholds for this long sleeps.
    static constexpr float kSleepDelay = 0.5f;

    // The scene's world, created and registered with the scene on first use.
    static PhysicsWorld& Of(Scene& scene);
    static PhysicsWorld* Find(const Scene& scene);

    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void FixedStep() override;

    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, uint32_t layerMask,
                 RaycastHit* hit, QueryTriggers triggers = QueryTriggers::Ignore,
                 QuerySync sync = QuerySync::Full);

    // Static solid colliders and kinematic bodies with solid colliders that came, went, moved or changed
    // shape since the last call, as world boxes (a move gives the old and the new box), appended to out.
    // Brings Bullet's fixed geometry in line with the scene first (the rest waits for the next query or
    // step). For whatever caches the scene's fixed geometry (the navmesh); triggers and dynamic bodies
    // never show up here.
    void TakeStaticChanges(std::vector<StaticChange>& out);

    // For tests and benchmarks.
    size_t bodyCount() const;
    // Every ray through Bullet's own ray test, also those along an axis, which otherwise take a cheaper
    // walk with the same results: for comparing the two.
    void UseBulletRaysOnly(bool on);
    size_t awakeBodyCount() const;
    size_t triggerContactCount() const;

private:
    friend class Collider;
    friend class RigidBody;
    // Nested for the access to the components' world state; see BodySync.h and TriggerContacts.h.
    class BodySync;
    class TriggerContacts;
    struct Impl;

    void AddCollider(Collider& c);
    // silent: no exit messages (the scene is being torn down).
    void RemoveCollider(Collider& c, bool silent);
    void AddBody(RigidBody& rb);
    void RemoveBody(RigidBody& rb);
    // Sends the collider's exits that wait for the next step now: it is about to be destroyed.
    void FlushExits(const Collider& c);

    std::unique_ptr<Impl> impl_;
};

}  // namespace cattery
