#pragma once
namespace cattery {

// A service a scene owns and runs once a frame after the due timed sequences and before LateUpdate (the
// tweens). Made on first use by the service's own side and found again by its key, so the scene knows
// nothing of what it runs.
class FrameStage {
public:
    virtual ~FrameStage() = default;
    virtual void RunStage() = 0;
    // Scene shutdown, after its routines are cleared and before its objects go: end everything without
    // game callbacks. The stage is destroyed later, with the scene.
    virtual void Shutdown() = 0;
};

}  // namespace cattery
