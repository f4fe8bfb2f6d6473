/*
 * Links an agent to its scene's avoidance simulation. SetTarget only stores the wish; the
 * simulation's next Step turns it into a velocity, which CalculateMovementDelta then walks along
 * the navmesh. The agent takes part between OnEnable and OnDisable, and slot_ is -1 outside that.
 */
#include "platform/nav/RVOController.h"

#include "platform/nav/RVOSimulator.h"
#include "platform/scene/Scene.h"

namespace cattery {

void RVOController::SetTarget(const glm::vec3& target, float speed, float maxSpeed) {
    target_ = target;
    speed_ = speed;
    maxSpeed_ = maxSpeed;
}

glm::vec3 RVOController::CalculateMovementDelta(float deltaTime) {
    if (slot_ < 0 || locked || external || deltaTime <= 0.0f) return glm::vec3(0.0f);
    // Must be set even while the velocity is still zero: Step clears it, and holds at zero any
    // agent that has not asked since.
    moving_ = true;
    RVOSimulator* sim = RVOSimulator::Find(scene());
    return sim ? sim->Move(*this, deltaTime) : glm::vec3(0.0f);
}

void RVOController::SetExternalVelocity(const glm::vec3& v) {
    velocity_ = {v.x, v.z};
    moving_ = glm::length(velocity_) > 1e-4f;
}

glm::vec3 RVOController::velocity() const {
    return {velocity_.x, 0.0f, velocity_.y};
}

void RVOController::Awake() {
    // Join sorts agents by this number, so one that is disabled and enabled again regains its
    // place.
    order_ = RVOSimulator::Of(scene()).NextOrder();
}

void RVOController::OnEnable() {
    RVOSimulator::Of(scene()).Join(*this);
}

void RVOController::OnDisable() {
    if (slot_ < 0) return;
    // Find, unlike Of, does not create a simulation just to leave it.
    if (RVOSimulator* sim = RVOSimulator::Find(scene())) sim->Leave(*this);
    slot_ = -1;
}

void RVOController::OnDestroy() {
    OnDisable();
}

void RVOController::Describe(TypeInfo<RVOController>& t) {
    t.Field("radius", &RVOController::radius)
        .Field("height", &RVOController::height)
        .Field("agentTimeHorizon", &RVOController::agentTimeHorizon)
        .Field("obstacleTimeHorizon", &RVOController::obstacleTimeHorizon)
        .Field("maxNeighbours", &RVOController::maxNeighbours)
        .Field("neighbourDist", &RVOController::neighbourDist)
        .Field("priority", &RVOController::priority)
        .Field("locked", &RVOController::locked)
        .Field("external", &RVOController::external);
}

}  // namespace cattery
