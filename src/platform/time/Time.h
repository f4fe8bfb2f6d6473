#pragma once
// Game time. The frame driver advances it; components read it. `time` is the time of the current
// frame; fixed steps see `fixedTime`. Headless runs use a virtual millisecond tick count so that
// seeding from the tick count stays reproducible.
#include <cstdint>

namespace cattery {

class Time {
public:
    static float deltaTime() { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    static float unscaledDeltaTime() { return deltaTime_; }
    static float fixedDeltaTime() { return fixedDeltaTime_; }
    static float time() { return static_cast<float>(inFixedStep_ ? fixedTime_ : time_); }
    static double timeAsDouble() { return inFixedStep_ ? fixedTime_ : time_; }
    static double fixedTime() { return fixedTime_; }
    // The frame's time even inside a fixed step: what delayed calls and timed sequences run on.
    static double frameTime() { return time_; }
    static uint64_t frameCount() { return frameCount_; }
    static bool inFixedStep() { return inFixedStep_; }

    static int targetFrameRate() { return targetFrameRate_; }
    static void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

    // Milliseconds since start; virtual (derived from game time) unless a real clock is installed.
    static int32_t tickCount();
    static void SetRealClock(uint64_t (*msNow)()) { realClock_ = msNow; }

    // Frame driver side.
    static void Reset();
    static void BeginFrame(float dt);
    static void BeginFixedStep();
    static void EndFixedStep();
    static void SetFixedDeltaTime(float dt) { fixedDeltaTime_ = dt; }

private:
    static inline float deltaTime_ = 0.0f;
    static inline float fixedDeltaTime_ = 0.02f;
    static inline double time_ = 0.0;
    static inline double fixedTime_ = 0.0;
    static inline uint64_t frameCount_ = 0;
    static inline bool inFixedStep_ = false;
    static inline int targetFrameRate_ = -1;
    static inline uint64_t (*realClock_)() = nullptr;
};

}  // namespace cattery
