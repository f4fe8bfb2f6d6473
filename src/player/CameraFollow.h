#pragma once
// A smoothed follower, typically the camera rig: keeps the horizontal offset to `target` it had before
// the first frame and closes 20 × (frame time) of the remaining gap each frame (all of it from 0.05 s
// frames up), keeping its own height.
//
// While `holdWhile` is active in the hierarchy (the genetics panel) it leaves its object alone, so a
// breeding room can move the camera to its viewing point. Once that object is hidden it kills what is
// still moving its object and brings it back, at the same rate, to its follow pose: the height and
// rotation it had before the first frame and the offset to the target; then it follows as before.
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Ref.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class CameraFollow : public Component {
public:
    static constexpr float kCatchUpRate = 20.0f;  // 1/s
    // Closer than this in position (units) and rotation (degrees) the return lands on the pose.
    static constexpr float kReturnedDistance = 1e-3f;
    static constexpr float kReturnedDegrees = 0.05f;

    Ref<SceneObject> target;
    Ref<SceneObject> holdWhile;  // scene: may be unset
    // Own x and z minus the target's, captured before the first frame.
    float XOffset = 0.0f;
    float ZOffset = 0.0f;

    void Start() override;
    void Update() override;

    bool holding() const { return holding_; }
    bool returning() const { return returning_; }

    static void Describe(TypeInfo<CameraFollow>& t);

private:
    float homeHeight_ = 0.0f;
    glm::quat homeRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    bool holding_ = false;
    bool returning_ = false;
};

}  // namespace cattery
