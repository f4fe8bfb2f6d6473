#pragma once
#include <cstdint>
#include <glm/glm.hpp>

namespace cattery {

// Where the input router sends pointers that press on the interface (buttons, scrolling lists). A
// pointer whose press is taken belongs to the interface until it is released: its moves and release
// come here and it never starts the joystick. Positions are window pixels (origin top left, y down)
// in a window of `window` pixels; pointer ids are the router's (mouse or SDL finger id).
class InterfacePointer {
public:
    virtual ~InterfacePointer() = default;
    // True when the press landed on something of the interface that takes it.
    virtual bool Press(int64_t pointer, glm::vec2 pos, glm::vec2 window) = 0;
    virtual void Move(int64_t pointer, glm::vec2 pos, glm::vec2 window) = 0;
    virtual void Release(int64_t pointer, glm::vec2 pos, glm::vec2 window) = 0;
    // Every pointer lets go without a click (the window lost focus).
    virtual void CancelAll() = 0;
};

}  // namespace cattery
