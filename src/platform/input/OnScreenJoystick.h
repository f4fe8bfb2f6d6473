#pragma once
// The floating on-screen joystick: a press on the lower part of the window puts the base there, and
// dragging that pointer away from it moves the knob. Coordinates are window pixels as SDL reports
// pointer positions (origin top left, y down); the value it reports is y up.
#include <cstdint>
#include <glm/glm.hpp>
#include <limits>

namespace cattery {

// What the renderer draws with the sprites kBaseSprite and kKnobSprite; window pixels.
struct JoystickView {
    bool visible = false;
    glm::vec2 base{0.0f};  // centre of the base: where the drag started
    glm::vec2 knob{0.0f};  // centre of the knob, never further than `radius` from the base
    float radius = 0.0f;   // the base's radius, which is also the knob's travel
    float knobRadius = 0.0f;
};

class OnScreenJoystick {
public:
    static constexpr const char* kBaseSprite = "UI/joystick_base";
    static constexpr const char* kKnobSprite = "UI/joystick_knob";
    // Pointer id of the mouse; fingers use their SDL finger ids.
    static constexpr int64_t kMousePointer = std::numeric_limits<int64_t>::min();

    // A drag starts only at or below this fraction of the window height, counted from the top.
    float startBelow = 1.0f / 3.0f;
    // The base radius: `radiusPixels` when above 0, else this fraction of the window's shorter side.
    float radiusFraction = 0.12f;
    float radiusPixels = 0.0f;
    float knobFraction = 0.45f;

    void SetWindowSize(glm::vec2 size) { window_ = size; }
    glm::vec2 windowSize() const { return window_; }
    float radius() const;

    // True when the press started the drag: it lies in the lower part and no other pointer drags.
    bool Press(int64_t pointer, glm::vec2 pos);
    // True when the pointer is the dragging one.
    bool Drag(int64_t pointer, glm::vec2 pos);
    bool Release(int64_t pointer);
    // Drops the drag whatever the pointer (focus lost).
    void Cancel() { dragging_ = false; }

    bool dragging() const { return dragging_; }
    int64_t pointer() const { return pointer_; }
    // Zero when not dragging.
    glm::vec2 value() const;
    JoystickView view() const;

    // The stick value of a drag from `start` to `current` (window pixels, y down) for a base radius.
    static glm::vec2 ValueFor(glm::vec2 start, glm::vec2 current, float radius);

private:
    glm::vec2 window_{0.0f};
    glm::vec2 start_{0.0f};
    glm::vec2 current_{0.0f};
    int64_t pointer_ = 0;
    bool dragging_ = false;
};

}  // namespace cattery
