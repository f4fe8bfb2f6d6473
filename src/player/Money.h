#pragma once
// A cash pickup lying on the floor. When the player touches it (its collider is tagged "Money") it jumps
// up, flies to a point above the player, adds 10 to the money 0.15 s after the touch and is destroyed
// 0.35 s after it. It is collected at most once.
//
// Layers: the pickup's body (its object and solid collider) is on kBodyLayer, which the player's object
// (kPlayerLayer) passes through, so walking over lying cash does not shove it; the trigger the player
// touches sits on a child on kTouchLayer, which meets the player's layer only (no contacts with the
// floor, the volumes or other cash). SetUpLayers writes this into the current world's matrix.
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/routine/Routine.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class Money : public Component {
public:
    static constexpr int64_t kValue = 10;
    static constexpr int kBodyLayer = 8;
    static constexpr int kTouchLayer = 10;
    static constexpr int kPlayerLayer = 9;

    // Idempotent; the pickups and the player's carrying logic call it at creation.
    static void SetUpLayers();

    bool canadd = false;
    Ref<Collider> col;   // scene
    Ref<RigidBody> rig;  // scene

    void Awake() override;
    void FlyToPlayer(Transform* tar);
    // Spilt cash that comes to rest on top of something (a bed, the counter, a room's fence) where the
    // player cannot walk drops to the nearest walkable floor beside it. Checks again every half second
    // while the pickup still moves; a collected pickup is left alone.
    void SettleOnFloor();

    static void Describe(TypeInfo<Money>& t);

    // Made for a sale still owed (FloorCash::Mark): its 10 pays the debt off.
    bool owed() const { return owed_; }

private:
    friend class FloorCash;

    Routine JumpFly(Ref<Transform> tar);

    bool owed_ = false;
};

}  // namespace cattery
