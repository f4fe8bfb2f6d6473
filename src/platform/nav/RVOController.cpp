#include "platform/nav/RVOController.h"

#include "platform/scene/Scene.h"

namespace cattery {

// Placeholder until the avoidance simulation lands: walks straight at the wanted speed.
void RVOController::SetTarget(const glm::vec3& target, float speed, float maxSpeed) {
    target_ = target;
    speed_ = speed;
    maxSpeed_ = maxSpeed;
}

glm::vec3 RVOController::CalculateMovementDelta(float deltaTime) {
    glm::vec3 d = target_ - transform().position();
    d.y = 0.0f;
    const float len = glm::length(d);
    if (len < 1e-6f || deltaTime <= 0.0f) return glm::vec3(0.0f);
    const float step = glm::min(glm::min(speed_, maxSpeed_) * deltaTime, len);
    velocity_ = glm::vec2(d.x, d.z) / len * (step / deltaTime);
    return d / len * step;
}

glm::vec3 RVOController::velocity() const {
    return {velocity_.x, 0.0f, velocity_.y};
}

void RVOController::Awake() {}
void RVOController::OnEnable() {}
void RVOController::OnDisable() {}
void RVOController::OnDestroy() {}

void RVOController::Describe(TypeInfo<RVOController>& t) {
    t.Field("radius", &RVOController::radius)
        .Field("height", &RVOController::height)
        .Field("agentTimeHorizon", &RVOController::agentTimeHorizon)
        .Field("obstacleTimeHorizon", &RVOController::obstacleTimeHorizon)
        .Field("maxNeighbours", &RVOController::maxNeighbours)
        .Field("neighbourDist", &RVOController::neighbourDist)
        .Field("priority", &RVOController::priority)
        .Field("locked", &RVOController::locked);
}

}  // namespace cattery
