#pragma once
// The maths of optimal reciprocal collision avoidance in the plane: the half-planes of velocities that
// keep an agent clear of another agent or of a wall segment for a time horizon, and the small linear
// programs that pick the velocity nearest the wanted one inside all of them. No allocation: the caller
// owns every buffer.
#include <cstddef>
#include <glm/glm.hpp>

namespace cattery::orca {

// The velocities v with dot(v - point, normal) >= 0; normal has unit length.
struct HalfPlane {
    glm::vec2 point{0.0f};
    glm::vec2 normal{0.0f, 1.0f};
};

// The half-plane that keeps an agent clear of another for timeHorizon seconds: relPos is the other's
// centre less this one's, velocity and otherVelocity their current velocities. share is the part of the
// avoidance this agent takes on (0.5 for two agents alike, 1 against one that will not move). When the
// two already overlap, the half-plane pushes them apart within one step of dt.
HalfPlane AgentHalfPlane(glm::vec2 relPos, glm::vec2 velocity, glm::vec2 otherVelocity, float combinedRadius,
                         float timeHorizon, float share, float dt);

// The half-plane that keeps an agent at the origin of relative coordinates from reaching within radius of
// the segment a..b (given relative to the agent) in timeHorizon seconds. It always holds standing still,
// so any set of them can be met together. False when the segment is too far away to matter (further than
// maxDistance) or degenerate.
bool SegmentHalfPlane(glm::vec2 a, glm::vec2 b, float radius, float timeHorizon, float maxDistance,
                      HalfPlane& out);

// The velocity nearest to preferred with length at most maxSpeed that meets every half-plane. The first
// hardCount half-planes (walls) are always met; when the others cannot all be met with them, the result
// breaks the others as little as possible (the least largest violation). Returns true when every
// half-plane is met.
bool Solve(const HalfPlane* planes, size_t count, size_t hardCount, float maxSpeed, glm::vec2 preferred,
           HalfPlane* scratch, glm::vec2& result);

}  // namespace cattery::orca
