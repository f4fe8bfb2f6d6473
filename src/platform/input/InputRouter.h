#pragma once
// Turns the window's events into joystick calls. Three sources feed one listener: the on-screen
// joystick (left mouse button or one finger), the keyboard (WASD and arrows, by key position) and each
// gamepad's left stick. While any source is held the listener gets Move with their sum, kept inside the
// unit circle, whenever that sum changes; when the last one goes idle it gets one StopMove.
// Presses on the interface are offered to the interface pointer first (buttons, scrolling lists); the
// pointers it takes are its own until released. Main thread only.
#include <SDL2/SDL_events.h>
#include <SDL2/SDL_gamecontroller.h>

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <vector>

#include "platform/input/InputSink.h"
#include "platform/input/InterfacePointer.h"
#include "platform/input/JoystickListener.h"
#include "platform/input/OnScreenJoystick.h"

namespace cattery {

class InputRouter : public InputSink {
public:
    explicit InputRouter(JoystickListener* listener = nullptr) : listener_(listener) {}
    ~InputRouter() override;
    InputRouter(const InputRouter&) = delete;
    InputRouter& operator=(const InputRouter&) = delete;

    // Not owned. Null drops the calls.
    // In window pixels, as pointer events report positions; size-changed events keep it current.
    void SetWindowSize(int width, int height);
    // Presses for which this answers true (a button under the pointer) belong to the interface and never
    // start the joystick.
    void SetInterfaceHitTest(std::function<bool(glm::vec2 windowPos)> hit) { interfaceHit_ = std::move(hit); }
    // Not owned; null: presses go to the hit test and the joystick only. Every press is offered to it,
    // even while another pointer drags the joystick; its own pointers are let go when it is replaced.
    void SetInterfacePointer(InterfacePointer* ui) override;
    // Off: presses no longer start the on-screen joystick and a drag under way ends (StopMove unless
    // keys or a pad are held); the interface pointer, keyboard and gamepads are not affected.
    void SetOnScreenJoystick(bool enabled) override;
    bool onScreenJoystick() const { return onScreen_; }

    // True for the events it used: pointer events of the joystick's drag and of the interface pointer's
    // presses, direction keys, gamepad devices and left-stick axes. Others (Esc, F11, presses the hit
    // test gave the interface) are left to the caller.
    bool HandleEvent(const SDL_Event& e) override;
    // Everything is driven by events; nothing is polled.
    void Frame(float) override {}

    // Lets go of every source (the window lost focus); StopMove if something was held.
    void ReleaseAll();

    // Starts SDL's game controller subsystem; it then queues a device-added event for every connected
    // pad, which HandleEvent opens. False, with an info line, when it cannot start: no gamepads then.
    static bool InitGamepads();

    OnScreenJoystick& joystick() { return joystick_; }
    const OnScreenJoystick& joystick() const { return joystick_; }
    JoystickView joystickView() const { return joystick_.view(); }
    // The last value sent with Move; zero after StopMove.
    glm::vec2 value() const { return sent_; }
    bool moving() const { return moving_; }
    glm::vec2 keyboardValue() const;

    // Radial dead zone: lengths up to `deadZone` give zero, the rest is rescaled to reach 1 at full tilt.
    float deadZone = 0.15f;
    static glm::vec2 ApplyDeadZone(glm::vec2 raw, float deadZone);

private:
    struct Pad {
        SDL_JoystickID id = -1;
        SDL_GameController* handle = nullptr;  // ours to close; null for pads we only hear axes of
        glm::vec2 stick{0.0f};                 // raw, y up
    };

    bool HandlePointerDown(int64_t pointer, glm::vec2 pos);
    // The interface's pointers: moves and releases of these go to interfacePointer_.
    bool InterfaceOwns(int64_t pointer) const;
    bool InterfaceMove(int64_t pointer, glm::vec2 pos);
    bool InterfaceRelease(int64_t pointer, glm::vec2 pos);
    bool HandleKey(const SDL_KeyboardEvent& k);
    bool HandleAxis(const SDL_ControllerAxisEvent& a);
    void OpenPad(int deviceIndex);
    void ClosePad(SDL_JoystickID id);
    Pad& PadFor(SDL_JoystickID id);
    void SizeFromWindow(uint32_t windowId);
    void Notify();

    JoystickListener* listener_ = nullptr;
    std::function<bool(glm::vec2)> interfaceHit_;
    InterfacePointer* interfacePointer_ = nullptr;
    std::vector<int64_t> interfacePointers_;
    OnScreenJoystick joystick_;
    uint8_t keys_ = 0;  // one bit per direction key
    std::vector<Pad> pads_;
    glm::vec2 sent_{0.0f};
    bool moving_ = false;
    bool onScreen_ = true;
};

}  // namespace cattery
