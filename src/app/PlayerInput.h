#pragma once
// Where the desktop's movement input and scripted sticks end: the player controller's Move and
// StopMove. Calls made while there is no player (before the scene loads, after it is gone) are dropped.
#include <glm/glm.hpp>

#include "app/Script.h"
#include "platform/input/JoystickListener.h"

namespace cattery {

// `Controller` has a static `instance` (a Ref or a pointer) and the members Move(glm::vec2) and
// StopMove(), as the player controller does.
template <class Controller>
class PlayerInputFor final : public JoystickListener, public ScriptTarget {
public:
    void Move(glm::vec2 value) override {
        if (Controller::instance) Controller::instance->Move(value);
    }
    void StopMove() override {
        if (Controller::instance) Controller::instance->StopMove();
    }
    void Stick(glm::vec2 value) override { Move(value); }
    void Release() override { StopMove(); }
};

}  // namespace cattery
