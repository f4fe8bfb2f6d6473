#include "player/CameraFollow.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"

namespace cattery {

void CameraFollow::Start() {
    homeHeight_ = transform().position().y;
    homeRotation_ = transform().rotation();
    if (!target) return;
    const glm::vec3 own = transform().position();
    const glm::vec3 tar = target->transform().position();
    XOffset = own.x - tar.x;
    ZOffset = own.z - tar.z;
}

void CameraFollow::Update() {
    if (holdWhile && holdWhile->activeInHierarchy()) {
        holding_ = true;
        return;
    }
    if (holding_) {
        holding_ = false;
        returning_ = true;
        // The room's move to its viewing point may still be running; it must not fight the return.
        tween::Kill(transform());
    }
    if (!target) return;
    const float t = std::clamp(Time::deltaTime() * kCatchUpRate, 0.0f, 1.0f);
    Transform& self = transform();
    const glm::vec3 own = self.position();
    const glm::vec3 tar = target->transform().position();
    glm::vec3 goal(tar.x + XOffset, own.y, tar.z + ZOffset);
    if (returning_) {
        goal.y = homeHeight_;
        const glm::quat rot = self.rotation();
        // Angle between the two orientations; asin of the vector part stays exact for small angles.
        const glm::quat d = glm::inverse(rot) * homeRotation_;
        const float degrees =
            glm::degrees(2.0f * std::asin(std::min(1.0f, glm::length(glm::vec3(d.x, d.y, d.z)))));
        if (glm::distance(own, goal) <= kReturnedDistance && degrees <= kReturnedDegrees) {
            self.SetPosition(goal);
            self.SetRotation(homeRotation_);
            returning_ = false;
            return;
        }
        self.SetRotation(t >= 1.0f ? homeRotation_ : glm::slerp(rot, homeRotation_, t));
    }
    // mix is exact at t = 1: a long frame lands on the goal.
    self.SetPosition(glm::mix(own, goal, t));
}

void CameraFollow::Describe(TypeInfo<CameraFollow>& t) {
    t.Field("target", &CameraFollow::target).Field("holdWhile", &CameraFollow::holdWhile);
}

}  // namespace cattery
