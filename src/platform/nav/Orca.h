#pragma once
// The maths of optimal reciprocal collision avoidance in the plane: the half-planes of velocities that
// keep an agent clear of another agent or of a wall segment for a time horizon, and the small linear
// programs that pick the velocity nearest the wanted one inside all of them. No allocation: the caller
// owns every buffer.
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>

namespace cattery::orca {

// A wall segment of the walkable area's edge: its ends, its unit normal towards the walkable side, and
// for each end the wall that meets it at a corner jutting into the walkable area (corner, -1 when none),
// or else the wall the edge carries on in from there without jutting (join, -1 when none): straight on,
// as where the mesh cut one straight edge in pieces at its tile borders, or bending towards the walkable
// side.
struct Wall {
    glm::vec2 a{0.0f}, b{0.0f};
    glm::vec2 inward{0.0f, 1.0f};
    int16_t cornerA = -1, cornerB = -1;
    int16_t joinA = -1, joinB = -1;
};

// Ends closer than this (metres) are the same point of the edge: neighbouring tiles each keep their own
// copy of the vertices on their border.
inline constexpr float kJoinDistance = 1e-3f;

// Finds, for each wall's ends, the other wall meeting it there (ends within kJoinDistance) at a corner
// that juts into the walkable area (the other wall heading to the unwalkable side of this one), or else
// one that carries the edge on.
void LinkCorners(Wall* walls, size_t count);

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
// the wall segment a..b (given relative to the agent) in timeHorizon seconds; inward is the wall's unit
// normal towards the side one may walk on. It always holds standing still, so any set of them can be met
// together. False when the segment does not matter: further than maxDistance, degenerate, or facing away
// (the agent is behind it, so a nearer wall stands in between).
bool SegmentHalfPlane(glm::vec2 a, glm::vec2 b, glm::vec2 inward, float radius, float timeHorizon,
                      float maxDistance, HalfPlane& out);

// The half-planes of the walls (positions in the world) for an agent at position. Walls meet the same as
// SegmentHalfPlane, except where a wall's nearest point to the agent is an end it shares with another:
// - at a jutting corner the two walls' nearest points are the corner itself, and either wall's line alone
//   keeps the agent out, so only the line the preferred velocity breaks less is kept; the agent slides
//   round the corner instead of stopping at it;
// - past an end where the edge carries on in another wall, with the agent in front of that wall, there is
//   no corner to walk round: beside that wall, the walkable area near the join lies on the inward side
//   of both walls' lines, so this wall's line holds instead of its end (the same line, where the edge
//   runs straight on); past that wall's far end as well, this end is further than that one and gives
//   nothing. As a post it would slow an agent sliding along a straight edge to a crawl at every piece's
//   end. Behind that wall the agent is across what the two bound, and the end is a post as any.
// Returns the number written to out, at most maxOut.
size_t WallHalfPlanes(const Wall* walls, size_t count, glm::vec2 position, glm::vec2 preferred, float radius,
                      float timeHorizon, float maxDistance, HalfPlane* out, size_t maxOut);

// The velocity nearest to preferred with length at most maxSpeed that meets every half-plane. The first
// hardCount half-planes (walls) are always met; when the others cannot all be met with them, the result
// breaks the others as little as possible (the least largest violation). scratch has room for count
// half-planes. Returns true when every half-plane is met.
bool Solve(const HalfPlane* planes, size_t count, size_t hardCount, float maxSpeed, glm::vec2 preferred,
           HalfPlane* scratch, glm::vec2& result);

}  // namespace cattery::orca
