#pragma once
// A short burst of confetti: every time its object is switched on (an unlock effect is created), each
// child pops out of the object's origin, flies up and out along a heading of its own, tumbles and
// shrinks away as it falls. The children are the pieces; nothing runs per frame but their tweens.
#include "platform/scene/TypeInfo.h"

namespace cattery {

class ConfettiBurst : public Component {
public:
    float height = 2.2f;    // scene: how high the pieces fly, local units
    float spread = 1.8f;    // scene: how far out they land
    float duration = 1.1f;  // scene: seconds from the burst until the pieces are gone

    void OnEnable() override;

    static void Describe(TypeInfo<ConfettiBurst>& t);
};

}  // namespace cattery
