#pragma once
// The player's carrying logic, on the player's object beside PlayerController. Walking into a breeding
// room whose parents are not chosen opens the genetics panel; in a room whose parents are chosen it
// takes the newest free baby every `fillSpeed` seconds into a stack held at `handpos`; at a display bed
// it hands the top pet of the stack to the bed at the same pace while the bed has room; touching a cash
// pickup makes it fly to the player. Both transfers share one countdown. A second stack, cash bundles
// on the back, has operations for the interface only.
//
// The carried stack is saved under "carrypets" (gene codes bottom first, joined by ",") at every
// pick-up and placement, and recreated in the hands at creation, so nothing carried is lost at a restart.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class Bed;
class PetRoom;

class PickManager : public Component {
public:
    int32_t currentCount = 0;
    int32_t currentCountmoy = 0;
    int32_t gao = 0;  // scene: items per column; 0 is one column without limit
    float fillSpeed = 0.02f;
    float currentFillSpeed = 0.0f;
    Ref<SceneObject> handpos;  // scene
    Ref<SceneObject> backpos;  // scene
    bool fillBed = false;
    bool fillMePet = false;
    std::vector<Ref<SceneObject>> petCarryList;  // bottom first
    std::vector<Ref<SceneObject>> moyCarryList;  // bottom first
    TemplateRef moneyPrefab;                     // scene
    // True while at least one pet is carried; selects the carrying animations.
    bool hold = false;
    bool 汉堡横向 = false;                 // scene: lay the pet stack out in columns of `gao`
    Ref<SceneObject> xuni;                 // scene: the on-screen joystick, hidden while the panel is open
    std::vector<Ref<Collider>> initcolls;  // scene: switched on 0.1 s after creation
    Ref<Bed> bedInRange;
    Ref<PetRoom> petRoom;
    // Recreates the saved carried pets from this template (scene).
    TemplateRef carryPetPrefab;

    void Awake() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    void FlyToBack(SceneObject* itm);
    void SpawnToBack();
    void SpendOneMoney(int32_t c);

    static void Describe(TypeInfo<PickManager>& t);

private:
    void InitColls();
    void FlyToHand(SceneObject* pet);
    void SaveCarried() const;
    void RestoreCarried();
};

}  // namespace cattery
