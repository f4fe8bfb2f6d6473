#include "player/Money.h"

#include "core/SaveManager.h"
#include "platform/core/Log.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneEvents.h"
#include "platform/tween/Tween.h"
#include "player/FloorCash.h"
#include "settings/MultiHaptic.h"

namespace cattery {
namespace {

constexpr float kJumpHeight = 4.0f;
constexpr float kJumpSeconds = 0.15f;
constexpr float kJumpScale = 2.0f;
constexpr float kFlySeconds = 0.2f;
constexpr float kFlyScale = 1.8f;
// Lying higher than this it is on something, not on the floor (a bundle is 0.14 thick).
constexpr float kRestingAbove = 0.45f;

}  // namespace

void Money::SetUpLayers() {
    const uint32_t touchMask = 1u << kPlayerLayer;
    if (Physics::LayerCollisionMask(kTouchLayer) == touchMask &&
        !(Physics::LayerCollisionMask(kBodyLayer) & (1u << kPlayerLayer)))
        return;
    Physics::IgnoreLayerCollision(kBodyLayer, kPlayerLayer);
    for (int l = 0; l < Physics::kLayerCount; ++l)
        Physics::IgnoreLayerCollision(kTouchLayer, l, l != kPlayerLayer);
}

void Money::Awake() {
    SetUpLayers();
    if (!col) Log::Error("{}: Money has no col; the player cannot collect it", sceneObject().Path());
}

void Money::FlyToPlayer(Transform* tar) {
    if (canadd) return;
    canadd = true;
    if (rig) rig->useGravity = false;
    if (col) col->SetEnabled(false);
    StartRoutine(JumpFly(tar));
}

// The flight's end point is taken once, when the flight starts: the pickup does not chase the player.
Routine Money::JumpFly(Ref<Transform> tar) {
    tween::LocalMoveY(transform(), kJumpHeight, kJumpSeconds);
    tween::Scale(transform(), kJumpScale, kJumpSeconds);
    co_await Wait(kJumpSeconds);
    const glm::vec3 to = tar ? tar->position() + glm::vec3(0.0f, kJumpHeight, 0.0f) : transform().position();
    tween::Move(transform(), to, kFlySeconds);
    tween::Scale(transform(), kFlyScale, kFlySeconds);
    scene().Destroy(&sceneObject(), kFlySeconds);
    // The 10 and the debt it pays off change in one frame, so they are stored together.
    if (SaveManager::instance) {
        SaveManager::instance->UpdateMoney(kValue);
        SceneEvents::Raise(*this, "CashCounted");
        if (owed_) FloorCash::Collected();
    }
    MultiHaptic::HapTic(2);
}

void Money::SettleOnFloor() {
    if (canadd) return;
    if (rig && glm::length(rig->velocity()) > 0.05f) {
        Invoke(&Money::SettleOnFloor, 0.5f);
        return;
    }
    const glm::vec3 p = transform().position();
    if (p.y < kRestingAbove) return;  // on the floor, or on other cash lying there
    glm::vec3 floor;
    if (!NavMesh::Of(scene()).NearestPoint({p.x, 0.0f, p.z}, floor)) return;
    transform().SetPosition(floor + glm::vec3(0.0f, 0.05f, 0.0f));
    if (rig) rig->SetVelocity(glm::vec3(0.0f));
}

void Money::Describe(TypeInfo<Money>& t) {
    t.Field("canadd", &Money::canadd).Field("col", &Money::col).Field("rig", &Money::rig);
}

}  // namespace cattery
