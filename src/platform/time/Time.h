#pragma once
// Game time: the static facade over the current world's clock (platform/time/Clock.h), so game code
// reads Time::deltaTime() wherever it is. One thread-local load away.
#include <cstdint>

#include "platform/time/Clock.h"

namespace cattery {

namespace time_detail {
// How the clock reads on a thread that has no world yet: a fresh clock, never written.
inline constexpr Clock kIdle{};
// The current world's clock: for reads (never null), and for the frame driver (null: no world yet).
inline thread_local constinit const Clock* tRead = &kIdle;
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

    static float deltaTime() { return Read().deltaTime(); }
    static float fixedDeltaTime() { return Read().fixedDeltaTime(); }
    static float time() { return static_cast<float>(Read().timeAsDouble()); }
    static double fixedTime() { return Read().fixedTime(); }
    // The frame's time even inside a fixed step: what delayed calls and timed sequences run on.
    static double frameTime() { return Read().frameTime(); }
    static uint64_t frameCount() { return Read().frameCount(); }
    static bool inFixedStep() { return Read().inFixedStep(); }

    static int targetFrameRate() { return Read().targetFrameRate(); }
    static void SetTargetFrameRate(int fps) { clock().SetTargetFrameRate(fps); }

    // Milliseconds since start; virtual (derived from game time) unless a real clock is installed.
    static int32_t tickCount() { return Read().tickCount(); }
    static void SetRealClock(uint64_t (*msNow)()) { clock().SetRealClock(msNow); }

    // Frame driver side.
    static void Reset() { clock().Reset(); }
    static void BeginFrame(float dt) { clock().BeginFrame(dt); }
    static void BeginFixedStep() { clock().BeginFixedStep(); }
    static void EndFixedStep() { clock().EndFixedStep(); }

private:
    // Reads skip the check: before a world exists they see a fresh clock.
    static const Clock& Read() { return *time_detail::tRead; }
};

}  // namespace cattery
