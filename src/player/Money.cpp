#include "player/Money.h"

namespace cattery {

// Interface only: the collection lands with the cash pickups' work.
void Money::FlyToPlayer(Transform*) {}
Routine Money::JumpFly(Ref<Transform>) {
    co_return;
}

void Money::Describe(TypeInfo<Money>& t) {
    t.Field("canadd", &Money::canadd).Field("col", &Money::col).Field("rig", &Money::rig);
}

}  // namespace cattery
