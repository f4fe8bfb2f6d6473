#include "platform/time/Time.h"

#include <cmath>

namespace cattery {

int32_t Time::tickCount() {
    uint64_t ms = realClock_ ? realClock_() : static_cast<uint64_t>(std::floor(time_ * 1000.0));
    // Wraps like a 32-bit tick counter does.
    return static_cast<int32_t>(static_cast<uint32_t>(ms & 0xffffffffu));
}

void Time::Reset() {
    deltaTime_ = 0.0f;
    time_ = 0.0;
    fixedTime_ = 0.0;
    frameCount_ = 0;
    inFixedStep_ = false;
}

void Time::BeginFrame(float dt) {
    deltaTime_ = dt;
    time_ += dt;
    ++frameCount_;
}

void Time::BeginFixedStep() {
    fixedTime_ += fixedDeltaTime_;
    inFixedStep_ = true;
}

void Time::EndFixedStep() {
    inFixedStep_ = false;
}

}  // namespace cattery
