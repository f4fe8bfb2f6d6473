#pragma once
// A placeholder resident of the shop until the real pets move in: hops on a timed sequence and turns
// with tweens, so the scene exercises the runtime end to end.
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class DemoHopper : public Component {
public:
    float hopHeight = 0.5f;
    float hopTime = 0.3f;
    float restTime = 0.6f;
    float turnDegrees = 90.0f;
    Ref<Transform> lookTarget;
    int hops = 0;  // read by tests and the debug view

    void Start() override;
    void OnDisable() override;

    static void Describe(TypeInfo<DemoHopper>& t);

private:
    Routine Hop();
};

}  // namespace cattery
