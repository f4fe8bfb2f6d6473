#pragma once
// The scene's director: the frame-rate target, tuning values other parts copy, references to
// scene-wide components, the saved floor texture, and the unlock counters that reveal more of the shop.
// Sits on one object with SaveManager and UnlockRoomManager.
#include <cstdint>
#include <vector>

#include "platform/render/MeshRenderer.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class BedManager;
class CustomerManager;
class GeneticSave;
class RenderCam;
class UnlockRoomManager;

class GameManager : public Component {
public:
    // Seconds one customer purchase takes.
    float 购买速度 = 1.0f;
    // Cash pickups a customer spills for one purchase.
    int32_t 付款数量 = 5;

    // Set at creation; reads false once the component is gone. One per thread: each game's own.
    static inline thread_local Ref<GameManager> instance;

    // The genetics panel; breeding rooms open and close it through here.
    Ref<GeneticSave> geneticSave;
    // The portrait cameras; the panel's closing and ClearCam destroy the cell cameras through it.
    Ref<RenderCam> renderCam;
    // Taken at creation from this object.
    Ref<UnlockRoomManager> unlockRoomManager;
    // Rooms and beds found unlocked in this run; rebuilt at every start as paid zones report again.
    int32_t unlockcount = 0;
    int32_t unlockcount2 = 0;
    // Parent of the customers' progress rings.
    Ref<SceneObject> infoParent;
    Ref<BedManager> bedManager;
    Ref<CustomerManager> customerManager;
    // Where customers walk after paying.
    Ref<SceneObject> 顾客离开位置;
    // The floor meshes that carry the floor texture.
    std::vector<Ref<MeshRenderer>> meshGround;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Destroys the catalogue cell cameras through the portrait cameras' "Clear".
    void ClearCam();
    // A room's zone found itself paid: at start-up for earlier runs, or when its last payment lands.
    void AddUnlockNum();
    // The same for a bed's zone.
    void AddUnlockNum2();

    static void Describe(TypeInfo<GameManager>& t);

private:
    void ChangeGroundTexture();
};

}  // namespace cattery
