#pragma once
// A smoothed follower, typically the camera rig: keeps the horizontal offset to `target` it had before
// the first frame and closes 20 × (frame time) of the remaining gap each frame (all of it from 0.05 s
// frames up), keeping its own height.
#include "platform/core/Ref.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class CameraFollow : public Component {
public:
    static constexpr float kCatchUpRate = 20.0f;  // 1/s

    Ref<SceneObject> target;
    // Own x and z minus the target's, captured before the first frame.
    float XOffset = 0.0f;
    float ZOffset = 0.0f;

    void Start() override;
    void Update() override;

    static void Describe(TypeInfo<CameraFollow>& t);
};

}  // namespace cattery
