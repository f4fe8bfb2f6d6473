#pragma once
// A world's game clock. The frame driver advances it; components read it through Time. `time` is the
// time of the current frame; fixed steps see `fixedTime`. Headless runs use a virtual millisecond tick
// count so that seeding from the tick count stays reproducible.
#include <cstdint>

namespace cattery {

class Clock {
public:
    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    double timeAsDouble() const { return inFixedStep_ ? fixedTime_ : time_; }
    double fixedTime() const { return fixedTime_; }
    // The frame's time even inside a fixed step: what delayed calls and timed sequences run on.
    double frameTime() const { return time_; }
    uint64_t frameCount() const { return frameCount_; }
    bool inFixedStep() const { return inFixedStep_; }

    int targetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

    // Milliseconds since start, wrapping like a 32-bit tick counter; virtual (derived from game time)
    // unless a real clock is installed.
    int32_t tickCount() const;
    void SetRealClock(uint64_t (*msNow)()) { realClock_ = msNow; }

    // Frame driver side. Reset goes back to frame 0 at time 0; the step length, the target frame rate
    // and the real clock stay.
    void Reset();
    void BeginFrame(float dt);
    void BeginFixedStep();
    void EndFixedStep() { inFixedStep_ = false; }

private:
    float deltaTime_ = 0.0f;
    float fixedDeltaTime_ = 0.02f;
    double time_ = 0.0;
    double fixedTime_ = 0.0;
    uint64_t frameCount_ = 0;
    bool inFixedStep_ = false;
    int targetFrameRate_ = -1;
    uint64_t (*realClock_)() = nullptr;
};

}  // namespace cattery
