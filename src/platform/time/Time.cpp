/*
 * Advances a world's clock, with frame time and fixed time kept as separate sums, and derives a
 * tick count from it.
 */
#include "platform/time/Time.h"

#include <cmath>

#include "platform/core/CurrentWorld.h"

namespace cattery {

int32_t Clock::tickCount() const {
    uint64_t ms = realClock_ ? realClock_() : static_cast<uint64_t>(std::floor(time_ * 1000.0));
    // Keeps the low 32 bits: after 2147483647 ms, about 24.8 days, the count turns negative.
    return static_cast<int32_t>(static_cast<uint32_t>(ms & 0xffffffffu));
}

void Clock::Reset() {
    deltaTime_ = 0.0f;
    time_ = 0.0;
    fixedTime_ = 0.0;
    frameCount_ = 0;
    inFixedStep_ = false;
}

void Clock::BeginFrame(float dt) {
    deltaTime_ = dt;
    time_ += dt;
    ++frameCount_;
}

void Clock::BeginFixedStep() {
    fixedTime_ += fixedDeltaTime_;
    inFixedStep_ = true;
}

namespace time_detail {

Clock& MakeCurrent() {
    // Called for its side effect: tCurrent must be set before the next line dereferences it.
    CurrentWorld();
    return *tCurrent;
}

}  // namespace time_detail
}  // namespace cattery
