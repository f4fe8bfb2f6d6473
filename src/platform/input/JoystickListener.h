#pragma once
#include <glm/glm.hpp>

namespace cattery {

// Where the movement input goes: the player's controller, through the app's glue.
class JoystickListener {
public:
    virtual ~JoystickListener() = default;
    // Each axis −1 to 1, inside the unit circle, y up. Called while some input source is held.
    virtual void Move(glm::vec2 value) = 0;
    // Once, when every source has gone idle.
    virtual void StopMove() = 0;
};

}  // namespace cattery
