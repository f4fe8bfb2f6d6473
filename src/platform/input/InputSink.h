#pragma once
#include <SDL2/SDL_events.h>

namespace cattery {

class InterfacePointer;

// What the window loop feeds: every SDL event as it is polled, then once per frame.
class InputSink {
public:
    virtual ~InputSink() = default;
    // True when the event was used.
    virtual bool HandleEvent(const SDL_Event& e) = 0;
    virtual void Frame(float dt) = 0;
    // Where presses on the interface's buttons and lists go, for sinks that handle pointers; not owned,
    // null to stop. Others ignore it.
    virtual void SetInterfacePointer(InterfacePointer*) {}
    // Whether mouse and touch drags may work the on-screen joystick (the scene's JoystickSwitch); asked
    // every frame. Sinks without one ignore it.
    virtual void SetOnScreenJoystick(bool) {}
};

}  // namespace cattery
