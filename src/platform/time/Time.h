#pragma once
// Game time: the static facade over the current world's clock (platform/time/Clock.h), so game code
// reads Time::deltaTime() wherever it is. One thread-local load away.
#include <cstdint>

#include "platform/time/Clock.h"

namespace cattery {

namespace time_detail {
inline thread_local constinit Clock* tCurrent = nullptr;
Clock& MakeCurrent();
}  // namespace time_detail

class Time {
public:
    // The current world's clock; makes the thread's default world when none is current.
    static Clock& clock() {
        Clock* c = time_detail::tCurrent;
        return c ? *c : time_detail::MakeCurrent();
    }

    static float deltaTime() { return clock().deltaTime(); }
    static float unscaledDeltaTime() { return clock().unscaledDeltaTime(); }
    static float fixedDeltaTime() { return clock().fixedDeltaTime(); }
    static float time() { return static_cast<float>(clock().timeAsDouble()); }
    static double timeAsDouble() { return clock().timeAsDouble(); }
    static double fixedTime() { return clock().fixedTime(); }
    // The frame's time even inside a fixed step: what delayed calls and timed sequences run on.
    static double frameTime() { return clock().frameTime(); }
    static uint64_t frameCount() { return clock().frameCount(); }
    static bool inFixedStep() { return clock().inFixedStep(); }

    static int targetFrameRate() { return clock().targetFrameRate(); }
    static void SetTargetFrameRate(int fps) { clock().SetTargetFrameRate(fps); }

    // Milliseconds since start; virtual (derived from game time) unless a real clock is installed.
    static int32_t tickCount() { return clock().tickCount(); }
    static void SetRealClock(uint64_t (*msNow)()) { clock().SetRealClock(msNow); }

    // Frame driver side.
    static void Reset() { clock().Reset(); }
    static void BeginFrame(float dt) { clock().BeginFrame(dt); }
    static void BeginFixedStep() { clock().BeginFixedStep(); }
    static void EndFixedStep() { clock().EndFixedStep(); }
    static void SetFixedDeltaTime(float dt) { clock().SetFixedDeltaTime(dt); }
};

}  // namespace cattery
