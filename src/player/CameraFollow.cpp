#include "player/CameraFollow.h"

#include <algorithm>

#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"

namespace cattery {

void CameraFollow::Start() {
    if (!target) return;
    const glm::vec3 own = transform().position();
    const glm::vec3 tar = target->transform().position();
    XOffset = own.x - tar.x;
    ZOffset = own.z - tar.z;
}

void CameraFollow::Update() {
    if (!target) return;
    const float t = std::clamp(Time::deltaTime() * kCatchUpRate, 0.0f, 1.0f);
    const glm::vec3 own = transform().position();
    const glm::vec3 tar = target->transform().position();
    const glm::vec3 goal(tar.x + XOffset, own.y, tar.z + ZOffset);
    // mix is exact at t = 1: a long frame lands on the goal.
    transform().SetPosition(glm::mix(own, goal, t));
}

void CameraFollow::Describe(TypeInfo<CameraFollow>& t) {
    t.Field("target", &CameraFollow::target);
}

}  // namespace cattery
