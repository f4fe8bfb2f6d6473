/*
 * Scrolls a content rectangle inside a viewport by changing its anchoredPosition. During a drag,
 * Drag moves the content as pointer positions arrive and Update only measures the resulting speed;
 * after the release, Update turns that speed into a decaying glide. Both move it through
 * MoveContent, which applies the correction from LimitOffset. The normalized setters place the
 * content directly, whether or not the axis is switched on for dragging.
 */
#include "platform/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "platform/time/Time.h"

namespace cattery {
namespace {

// Below this speed (canvas units per second) a glide has stopped.
constexpr float kRestSpeed = 1.0f;
// How quickly the drag speed follows the pointer: the last tenth of a second weighs most.
constexpr float kSpeedFollowRate = 10.0f;

}  // namespace

UiRect ScrollRect::viewRect() const {
    const auto* rt = GetComponent<RectTransform>();
    return rt ? rt->CanvasRect() : UiRect{};
}

// Reads `content` unchecked, so callers test it first. With the viewport at 0 to 100 vertically,
// content at 20 to 60 gets 40 and ends at 60 to 100, while content at -250 to 80 gets 20.
glm::vec2 ScrollRect::LimitOffset() const {
    const UiRect c = content->CanvasRect();
    const UiRect v = viewRect();
    glm::vec2 off(0.0f);
    for (int axis = 0; axis < 2; ++axis) {
        if (c.size()[axis] <= v.size()[axis]) {
            // Too short to scroll: held at the top, or at the left.
            off[axis] = axis == 1 ? v.max.y - c.max.y : v.min.x - c.min.x;
        } else if (c.max[axis] < v.max[axis]) {
            off[axis] = v.max[axis] - c.max[axis];
        } else if (c.min[axis] > v.min[axis]) {
            off[axis] = v.min[axis] - c.min[axis];
        }
    }
    return off;
}

glm::bvec2 ScrollRect::MoveContent(glm::vec2 delta) {
    const glm::vec2 axes(horizontal ? 1.0f : 0.0f, vertical ? 1.0f : 0.0f);
    content->anchoredPosition += delta * axes;
    // Measured after the move, because LimitOffset reads where the content is now. An axis that is
    // switched off gets no correction either.
    const glm::vec2 off = LimitOffset() * axes;
    content->anchoredPosition += off;
    return {off.x != 0.0f, off.y != 0.0f};
}

void ScrollRect::BeginDrag(glm::vec2 canvasPos) {
    if (!content) return;
    dragging_ = true;
    lastPointer_ = canvasPos;
    // The first Update of the drag measures speed from here, so earlier movement stays out of it.
    lastContentPos_ = content->anchoredPosition;
    velocity_ = glm::vec2(0.0f);
}

void ScrollRect::Drag(glm::vec2 canvasPos) {
    if (!dragging_ || !content) return;
    // From the last pointer position rather than from the press, so that after holding the content at
    // an end, moving back moves it at once.
    MoveContent(canvasPos - lastPointer_);
    lastPointer_ = canvasPos;
}

void ScrollRect::EndDrag() {
    dragging_ = false;
    if (!inertia) velocity_ = glm::vec2(0.0f);
}

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = glm::vec2(0.0f);
}

void ScrollRect::Update() {
    if (!content) return;
    const float dt = Time::deltaTime();
    if (!(dt > 0.0f)) return;
    if (dragging_) {
        const glm::vec2 frameSpeed = (content->anchoredPosition - lastContentPos_) / dt;
        // The weight follows dt, so the smoothing hardly depends on the frame rate: 0.1 s closes
        // about 63% of the gap to the current speed. Holding the pointer still lets the speed die
        // away before the release.
        velocity_ += (frameSpeed - velocity_) * (1.0f - std::exp(-dt * kSpeedFollowRate));
    } else {
        glm::vec2 step(0.0f);
        if (inertia && velocity_ != glm::vec2(0.0f)) {
            // At a rate of 0.135, half a second leaves about 37% of the speed. The clamp keeps a
            // rate above 1 from speeding the glide up.
            velocity_ *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
            if (glm::length(velocity_) < kRestSpeed) velocity_ = glm::vec2(0.0f);
            step = velocity_ * dt;
        } else {
            velocity_ = glm::vec2(0.0f);
        }
        // Even at rest: content that changed size is brought back inside its limits.
        const glm::bvec2 held = MoveContent(step);
        if (held.x) velocity_.x = 0.0f;
        if (held.y) velocity_.y = 0.0f;
    }
    lastContentPos_ = content->anchoredPosition;
}

float ScrollRect::NormalizedPosition(int axis) const {
    if (!content) return axis == 1 ? 1.0f : 0.0f;
    const UiRect c = content->CanvasRect();
    const UiRect v = viewRect();
    const float span = c.size()[axis] - v.size()[axis];
    if (!(span > 0.0f)) return axis == 1 ? 1.0f : 0.0f;
    return std::clamp((v.min[axis] - c.min[axis]) / span, 0.0f, 1.0f);
}

// With the viewport at 0 to 100 and content 300 tall, span is 200 and a value of 0.25 puts the
// content's bottom edge at -50.
void ScrollRect::SetNormalizedPosition(int axis, float value) {
    if (!content) return;
    const UiRect c = content->CanvasRect();
    const UiRect v = viewRect();
    const float span = c.size()[axis] - v.size()[axis];
    if (!(span > 0.0f)) return;
    const float wantMin = v.min[axis] - std::clamp(value, 0.0f, 1.0f) * span;
    content->anchoredPosition[axis] += wantMin - c.min[axis];
    velocity_[axis] = 0.0f;
    // Keeps a jump made during a drag from counting as drag speed in the next Update.
    lastContentPos_[axis] = content->anchoredPosition[axis];
}

float ScrollRect::verticalNormalizedPosition() const {
    return NormalizedPosition(1);
}
void ScrollRect::SetVerticalNormalizedPosition(float value) {
    SetNormalizedPosition(1, value);
}
float ScrollRect::horizontalNormalizedPosition() const {
    return NormalizedPosition(0);
}
void ScrollRect::SetHorizontalNormalizedPosition(float value) {
    SetNormalizedPosition(0, value);
}

void ScrollRect::Describe(TypeInfo<ScrollRect>& t) {
    t.Field("content", &ScrollRect::content)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical)
        .Field("inertia", &ScrollRect::inertia)
        .Field("decelerationRate", &ScrollRect::decelerationRate);
}

}  // namespace cattery
