#pragma once
// The player's place among the walking agents. The player is moved by physics, not by an agent, so it
// takes part in the scene's avoidance simulation as an external agent (its RVOController's `external`):
// each frame its velocity, measured from how far it moved, is what the others see and avoid, and the
// simulation never steers it. In the other direction, the player's walk is clipped against every agent
// of the simulation (customers and helpers): a physics step never takes it into one of them, it slides
// round them instead. Nothing here is a collider, so moving agents neither touch the navmesh nor the
// physics world.
#include <glm/glm.hpp>

#include "platform/core/Ref.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class RVOController;

class PlayerAvoidance : public Component {
public:
    // Taken from the own object at creation; made there with the player's radius when missing.
    Ref<RVOController> controller;
    float radius = 0.35f;  // scene: the player's body in the plane

    // Where a walk from `from` to `to` ends once it is kept out of every other agent's body. A walk that
    // starts inside one (an agent stepped onto the player) is only kept from going deeper.
    glm::vec3 Clip(const glm::vec3& from, const glm::vec3& to) const;

    void Awake() override;
    void Update() override;

    static void Describe(TypeInfo<PlayerAvoidance>& t);

private:
    glm::vec3 last_{0.0f};
    bool haveLast_ = false;
};

}  // namespace cattery
