/*
 * Follows one pointer from press to release and turns its offset from the press point into a stick
 * value. Press fixes the base and the owning pointer, Drag moves the current point, and the value
 * and the view are computed from those two points on demand.
 */
#include "platform/input/OnScreenJoystick.h"

#include <algorithm>

namespace cattery {

float OnScreenJoystick::radius() const {
    if (radiusPixels > 0.0f) return radiusPixels;
    return radiusFraction * std::min(window_.x, window_.y);
}

bool OnScreenJoystick::Press(int64_t pointer, glm::vec2 pos) {
    if (dragging_) return false;
    // An unknown window size would make the whole window "lower part"; wait for the size instead.
    if (window_.y <= 0.0f || pos.y < startBelow * window_.y) return false;
    dragging_ = true;
    pointer_ = pointer;
    start_ = pos;
    current_ = pos;
    return true;
}

bool OnScreenJoystick::Drag(int64_t pointer, glm::vec2 pos) {
    if (!dragging_ || pointer != pointer_) return false;
    current_ = pos;
    return true;
}

bool OnScreenJoystick::Release(int64_t pointer) {
    if (!dragging_ || pointer != pointer_) return false;
    dragging_ = false;
    return true;
}

glm::vec2 OnScreenJoystick::value() const {
    return dragging_ ? ValueFor(start_, current_, radius()) : glm::vec2(0.0f);
}

JoystickView OnScreenJoystick::view() const {
    JoystickView v;
    v.visible = dragging_;
    v.base = start_;
    v.radius = radius();
    v.knobRadius = v.radius * knobFraction;
    const glm::vec2 value = this->value();
    // The value is y up, so y is flipped back for window pixels.
    v.knob = start_ + glm::vec2(value.x, -value.y) * v.radius;
    return v;
}

glm::vec2 OnScreenJoystick::ValueFor(glm::vec2 start, glm::vec2 current, float radius) {
    if (radius <= 0.0f) return glm::vec2(0.0f);
    glm::vec2 v = (current - start) / radius;
    v.y = -v.y;
    const float len = glm::length(v);
    // Longer drags are cut to length 1 and keep their direction: with radius 100, 300 right and
    // 400 up gives (3, 4), then (0.6, 0.8).
    return len > 1.0f ? v / len : v;
}

}  // namespace cattery
