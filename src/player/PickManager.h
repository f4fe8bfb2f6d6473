#pragma once
// The player's carrying logic. For now only the carrying state the movement reads; the transfers
// between rooms, the stack and beds land later.
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class PickManager : public Component {
public:
    // True while at least one pet is carried; selects the carrying animations.
    bool hold = false;

    static void Describe(TypeInfo<PickManager>& t);
};

}  // namespace cattery
