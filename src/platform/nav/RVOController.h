#pragma once
// Local avoidance for one walking agent, by reciprocal velocity obstacles. Each frame its owner gives it
// a wanted target point, a wanted speed and a top speed (SetTarget); the scene's avoidance simulation
// (RVOSimulator, a frame stage) then works out every agent's new velocity together, avoiding the other
// agents and the navmesh's walls, and the owner asks for the movement of a time step
// (CalculateMovementDelta), which stays on the walkable area. Agents move in the horizontal plane.
//
// Deterministic: the same positions, targets and order of creation give the same velocities.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/nav/Orca.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class RVOSimulator;

enum class MovementPlane : int32_t { XZ = 0, XY = 1 };

class RVOController final : public Component {
public:
    float radius = 0.4f;  // scene
    float height = 1.8f;  // scene
    // Seconds ahead that other agents and walls are looked at.
    float agentTimeHorizon = 2.0f;     // scene
    float obstacleTimeHorizon = 1.0f;  // scene
    int32_t maxNeighbours = 10;        // scene
    float neighbourDist = 4.0f;        // scene
    // 0 .. 1: an agent of lower priority gives way more.
    float priority = 0.5f;  // scene
    // A locked agent stands still and the others walk round it.
    bool locked = false;
    // Moved by its owner, not by the simulation (a character walked by physics): each frame the owner
    // reports its velocity (SetExternalVelocity); the others avoid it as one that does not give way, and
    // the simulation never steers it.
    bool external = false;

    // This frame's wish: walk towards target at speed, never faster than maxSpeed.
    void SetTarget(const glm::vec3& target, float speed, float maxSpeed);
    // The movement for a time step of deltaTime seconds, at the velocity the simulation chose, kept on the
    // navmesh. Zero before the first simulation step.
    glm::vec3 CalculateMovementDelta(float deltaTime);
    glm::vec3 velocity() const;
    // For an external agent: its velocity this frame. Not calling it for a frame makes it a standing
    // obstacle.
    void SetExternalVelocity(const glm::vec3& v);

    MovementPlane movementPlane() const { return MovementPlane::XZ; }
    glm::vec2 To2D(const glm::vec3& p) const { return {p.x, p.z}; }
    glm::vec3 To3D(const glm::vec2& p, float elevation) const { return {p.x, elevation, p.y}; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    static void Describe(TypeInfo<RVOController>& t);

    // The simulation's side.
    glm::vec3 target_{0.0f};
    float speed_ = 0.0f;
    float maxSpeed_ = 0.0f;
    glm::vec2 velocity_{0.0f};  // chosen by the last simulation step
    int32_t slot_ = -1;         // index in the simulation, -1 when not in it
    uint32_t order_ = 0;        // creation order in the scene's simulation
    float stall_ = 0.0f;        // 0 .. 1: how long it has been held up by agents in front, in seconds
    // Its owner asked for a movement since the last simulation step. An agent whose owner moves it by
    // nothing (a customer standing at its spot) is a fixed obstacle to the others, whatever velocity the
    // simulation would have given it.
    bool moving_ = false;
    // Nearby navmesh walls, gathered round wallCentre_ within wallRange_ from the mesh of revision
    // wallRevision_.
    std::vector<orca::Wall> walls_;
    glm::vec2 wallCentre_{0.0f};
    float wallRange_ = 0.0f;
    uint32_t wallRevision_ = UINT32_MAX;
    // The navmesh polygon the agent stands on, of mesh revision polyRevision_ (0: not known).
    uint32_t polyRef_ = 0;
    uint32_t polyRevision_ = UINT32_MAX;
};

}  // namespace cattery
