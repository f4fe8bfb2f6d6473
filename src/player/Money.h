#pragma once
// A cash pickup lying on the floor. When the player touches it (its collider is tagged "Money") it jumps
// up, flies to a point above the player, adds 10 to the money 0.15 s after the touch and is destroyed
// 0.35 s after it. It is collected at most once.
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/routine/Routine.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class Money : public Component {
public:
    static constexpr int64_t kValue = 10;

    bool canadd = false;
    Ref<Collider> col;   // scene
    Ref<RigidBody> rig;  // scene

    void FlyToPlayer(Transform* tar);

    static void Describe(TypeInfo<Money>& t);

private:
    Routine JumpFly(Ref<Transform> tar);
};

}  // namespace cattery
