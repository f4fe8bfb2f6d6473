/*
 * Keeps the state of every input source and reduces it to one movement vector. HandleEvent picks
 * the handler: pointer events go to the interface pointer first and then to the on-screen
 * joystick, while key and axis events update keys_ and pads_. After a change the handler calls
 * Notify, which computes the sum afresh and tells the listener only what differs from moving_ and
 * sent_. A change without Notify would leave the listener on the old value.
 */
#include "platform/input/InputRouter.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <iterator>

#include "platform/core/Log.h"

namespace cattery {
namespace {

// Key positions, so that other keyboard layouts get the same hand placement.
struct DirectionKey {
    SDL_Scancode code;
    glm::vec2 dir;
};
// An entry's index is its bit in keys_: W is bit 0 and D is bit 3, so holding both gives 1 + 8 =
// 9. Two keys may share a direction but still have separate bits, so letting go of W while Up is
// held keeps the movement.
constexpr DirectionKey kKeys[] = {
    {SDL_SCANCODE_W, {0, 1}},     {SDL_SCANCODE_S, {0, -1}},    {SDL_SCANCODE_A, {-1, 0}},
    {SDL_SCANCODE_D, {1, 0}},     {SDL_SCANCODE_UP, {0, 1}},    {SDL_SCANCODE_DOWN, {0, -1}},
    {SDL_SCANCODE_LEFT, {-1, 0}}, {SDL_SCANCODE_RIGHT, {1, 0}},
};
static_assert(std::size(kKeys) <= 8, "one bit per key");

float AxisValue(int16_t v) {
    // The clamp is for the negative end: -32768 / 32767 lies just below -1.
    return std::clamp(static_cast<float>(v) / 32767.0f, -1.0f, 1.0f);
}

// Two sources pushing up and right can sum to (1, 1), of length about 1.414, which becomes about
// (0.707, 0.707). Shorter vectors keep their length, so a half tilt stays a half tilt.
glm::vec2 ClampToCircle(glm::vec2 v) {
    const float len = glm::length(v);
    return len > 1.0f ? v / len : v;
}

}  // namespace

InputRouter::~InputRouter() {
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;  // SDL_Quit closed them already
    for (Pad& p : pads_)
        if (p.handle) SDL_GameControllerClose(p.handle);
}

bool InputRouter::InitGamepads() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) return true;
    Log::Info("no gamepads: {}", SDL_GetError());
    return false;
}

void InputRouter::SetWindowSize(int width, int height) {
    joystick_.SetWindowSize({static_cast<float>(width), static_cast<float>(height)});
}

void InputRouter::SizeFromWindow(uint32_t windowId) {
    // Null without a video subsystem (tests) or for an unknown id; the size set by hand stays then.
    if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
        int width = 0, height = 0;
        SDL_GetWindowSize(w, &width, &height);
        SetWindowSize(width, height);
    }
}

bool InputRouter::HandleEvent(const SDL_Event& e) {
    // Read before a press refreshes the size, so the finger-down case asks the joystick again
    // instead of using this copy.
    const glm::vec2 window = joystick_.windowSize();
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // Touches also arrive as synthetic mouse events; the finger events handle them.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
            // The size is refreshed before the press is handled, because the interface pointer is
            // given it along with the position.
            SizeFromWindow(e.button.windowID);
            return HandlePointerDown(OnScreenJoystick::kMousePointer,
                                     {static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            // The interface comes first, so a pointer it took on the press does not also drag the
            // joystick.
            if (InterfaceMove(OnScreenJoystick::kMousePointer,
                              {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)}))
                return true;
            if (!joystick_.Drag(OnScreenJoystick::kMousePointer,
                                {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)}))
                return false;
            Notify();
            return true;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
            if (InterfaceRelease(OnScreenJoystick::kMousePointer,
                                 {static_cast<float>(e.button.x), static_cast<float>(e.button.y)}))
                return true;
            if (!joystick_.Release(OnScreenJoystick::kMousePointer)) return false;
            Notify();
            return true;
        case SDL_FINGERDOWN:
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;
            SizeFromWindow(e.tfinger.windowID);
            // SDL reports finger positions as fractions of the window: (0.5, 0.25) in an 800 by
            // 600 window becomes (400, 150), in the same units as the mouse.
            return HandlePointerDown(e.tfinger.fingerId,
                                     glm::vec2(e.tfinger.x, e.tfinger.y) * joystick_.windowSize());
        case SDL_FINGERMOTION:
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;
            if (InterfaceMove(e.tfinger.fingerId, glm::vec2(e.tfinger.x, e.tfinger.y) * window)) return true;
            if (!joystick_.Drag(e.tfinger.fingerId, glm::vec2(e.tfinger.x, e.tfinger.y) * window))
                return false;
            Notify();
            return true;
        case SDL_FINGERUP:
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;
            if (InterfaceRelease(e.tfinger.fingerId, glm::vec2(e.tfinger.x, e.tfinger.y) * window))
                return true;
            if (!joystick_.Release(e.tfinger.fingerId)) return false;
            Notify();
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return HandleKey(e.key);
        case SDL_CONTROLLERAXISMOTION:
            return HandleAxis(e.caxis);
        case SDL_CONTROLLERDEVICEADDED:
            OpenPad(e.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            ClosePad(e.cdevice.which);
            // The pad's stick has left the sum with its entry, so unplugging a tilted pad still
            // ends its movement.
            Notify();
            return true;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                SetWindowSize(e.window.data1, e.window.data2);
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                ReleaseAll();  // key-up and button-up events go to the other window now
            return false;
        default:
            return false;
    }
}

bool InputRouter::HandlePointerDown(int64_t pointer, glm::vec2 pos) {
    if (interfacePointer_ && interfacePointer_->Press(pointer, pos, joystick_.windowSize())) {
        // A pointer is listed once, even if it is pressed again before its release.
        if (!InterfaceOwns(pointer)) interfacePointers_.push_back(pointer);
        return true;
    }
    // One pointer at a time drives the joystick; a second finger that the interface did not take
    // is reported as unused.
    if (!onScreen_ || joystick_.dragging()) return false;
    if (interfaceHit_ && interfaceHit_(pos)) return false;
    if (!joystick_.Press(pointer, pos)) return false;
    Notify();
    return true;
}

void InputRouter::SetOnScreenJoystick(bool enabled) {
    if (enabled == onScreen_) return;
    onScreen_ = enabled;
    if (enabled || !joystick_.dragging()) return;
    // The drag must end before Notify, which then sends StopMove or a Move with what the keys and
    // pads still give.
    joystick_.Cancel();
    Notify();
}

void InputRouter::SetInterfacePointer(InterfacePointer* ui) {
    // The outgoing object is called here, so it must still be alive when it is replaced. It is
    // told before the list is emptied, since later releases of those pointers no longer reach it.
    if (interfacePointer_ && ui != interfacePointer_) interfacePointer_->CancelAll();
    interfacePointers_.clear();
    interfacePointer_ = ui;
}

bool InputRouter::InterfaceOwns(int64_t pointer) const {
    return std::find(interfacePointers_.begin(), interfacePointers_.end(), pointer) !=
           interfacePointers_.end();
}

bool InputRouter::InterfaceMove(int64_t pointer, glm::vec2 pos) {
    if (!interfacePointer_ || !InterfaceOwns(pointer)) return false;
    interfacePointer_->Move(pointer, pos, joystick_.windowSize());
    return true;
}

bool InputRouter::InterfaceRelease(int64_t pointer, glm::vec2 pos) {
    if (!interfacePointer_ || !InterfaceOwns(pointer)) return false;
    // The pointer is off the list before Release runs, so code called from there no longer finds
    // it held.
    std::erase(interfacePointers_, pointer);
    interfacePointer_->Release(pointer, pos, joystick_.windowSize());
    return true;
}

bool InputRouter::HandleKey(const SDL_KeyboardEvent& k) {
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        if (kKeys[i].code != k.keysym.scancode) continue;
        const uint8_t bit = static_cast<uint8_t>(1u << i);
        // Key repeat sends more key-downs; setting the bit again changes nothing, and Notify stays
        // silent because the sum is the same.
        if (k.type == SDL_KEYDOWN)
            keys_ |= bit;
        else
            keys_ &= static_cast<uint8_t>(~bit);
        Notify();
        return true;
    }
    return false;
}

glm::vec2 InputRouter::keyboardValue() const {
    glm::vec2 v(0.0f);
    // Two keys for the same direction (W and Up) count once.
    bool up = false, down = false, left = false, right = false;
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        if (!(keys_ & (1u << i))) continue;
        const glm::vec2 d = kKeys[i].dir;
        up |= d.y > 0;
        down |= d.y < 0;
        left |= d.x < 0;
        right |= d.x > 0;
    }
    // Opposite keys cancel, so A with D gives x = 0. W with D gives (1, 1), which is scaled to
    // about (0.707, 0.707) so that diagonals are no faster; a zero vector skips the division.
    v.x = static_cast<float>(right) - static_cast<float>(left);
    v.y = static_cast<float>(up) - static_cast<float>(down);
    const float len = glm::length(v);
    return len > 0.0f ? v / len : v;
}

bool InputRouter::HandleAxis(const SDL_ControllerAxisEvent& a) {
    if (a.axis != SDL_CONTROLLER_AXIS_LEFTX && a.axis != SDL_CONTROLLER_AXIS_LEFTY) return false;
    // An axis event from a pad without an entry creates one, with no handle to close.
    Pad& pad = PadFor(a.which);
    if (a.axis == SDL_CONTROLLER_AXIS_LEFTX)
        pad.stick.x = AxisValue(a.value);
    else
        pad.stick.y = -AxisValue(a.value);  // the pad's y grows downwards
    Notify();
    return true;
}

// The reference is good only until pads_ next changes, since adding or erasing an entry can move
// the others.
InputRouter::Pad& InputRouter::PadFor(SDL_JoystickID id) {
    for (Pad& p : pads_)
        if (p.id == id) return p;
    Pad& p = pads_.emplace_back();
    p.id = id;
    return p;
}

void InputRouter::OpenPad(int deviceIndex) {
    // Axis events come only from opened controllers.
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) return;
    // The device-added event carries a device index, while axis and removal events carry the
    // instance id, so entries are kept by the latter.
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    Pad& pad = PadFor(id);
    if (pad.handle)
        SDL_GameControllerClose(c);  // already ours: the open only added a reference
    else
        pad.handle = c;
}

void InputRouter::ClosePad(SDL_JoystickID id) {
    for (size_t i = 0; i < pads_.size(); ++i) {
        if (pads_[i].id != id) continue;
        if (pads_[i].handle) SDL_GameControllerClose(pads_[i].handle);
        pads_.erase(pads_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

// Keeps the direction and rescales the length, so output grows from 0 at the zone's edge instead
// of jumping. With a zone of 0.15, a length of 0.575 gives (0.575 - 0.15) / 0.85 = 0.5, and a
// corner tilt longer than 1 is capped at 1. For a zone of 0 or more, the early return also keeps a
// zero length out of the division.
glm::vec2 InputRouter::ApplyDeadZone(glm::vec2 raw, float deadZone) {
    const float len = glm::length(raw);
    if (len <= deadZone) return glm::vec2(0.0f);
    const float scaled = std::min(1.0f, (len - deadZone) / (1.0f - deadZone));
    return raw / len * scaled;
}

// All sources are cleared before the single Notify, so the listener gets one StopMove and no steps
// in between. A stick that is still tilted counts as centred until its next axis event.
void InputRouter::ReleaseAll() {
    if (interfacePointer_ && !interfacePointers_.empty()) interfacePointer_->CancelAll();
    interfacePointers_.clear();
    joystick_.Cancel();
    keys_ = 0;
    for (Pad& p : pads_)
        p.stick = glm::vec2(0.0f);
    Notify();
}

void InputRouter::Notify() {
    // A held key counts even when the keys cancel out: A with D sends Move with zero, not
    // StopMove. A pad counts only once its stick leaves the dead zone.
    bool held = joystick_.dragging() || keys_ != 0;
    glm::vec2 sum = joystick_.value() + keyboardValue();
    for (const Pad& p : pads_) {
        const glm::vec2 v = ApplyDeadZone(p.stick, deadZone);
        if (v == glm::vec2(0.0f)) continue;
        held = true;
        sum += v;
    }
    if (held) {
        sum = ClampToCircle(sum);
        // sent_ is also zero while idle, so moving_ is checked too; otherwise a hold that begins
        // at zero would go unannounced.
        if (moving_ && sum == sent_) return;
        // The state is stored before the call, so a listener that reads value() or moving() inside
        // Move sees the new one.
        moving_ = true;
        sent_ = sum;
        if (listener_) listener_->Move(sum);
    } else if (moving_) {
        moving_ = false;
        sent_ = glm::vec2(0.0f);
        if (listener_) listener_->StopMove();
    }
}

}  // namespace cattery
