#pragma once
// The player's carrying logic, on the player's object beside PlayerController. Walking into a breeding
// room whose parents are not chosen opens the genetics panel; in a room whose parents are chosen it
// takes the newest free baby every `fillSpeed` seconds into a stack held at `handpos`; at a display bed
// it hands the top pet of the stack to the bed at the same pace while the bed has room; touching a cash
// pickup makes it fly to the player. Both transfers share one countdown. A second stack, cash bundles
// on the back, has operations for the interface only.
//
// The carried stack is saved under "carrypets" (gene codes bottom first, joined by ",") at every
// pick-up and placement, and recreated in the hands before the first frame (from `carryPetPrefab`, idle
// behaviour off, no haptic pulses), so nothing carried is lost at a restart. A saved item that is not a
// gene code is skipped with a logged error; the rest is kept.
//
// Which player colliders meet the volumes: the player has one solid capsule on its rigid body, so each
// room or bed volume gives it one enter and one exit. Extra colliders (`initcolls`) would each bring
// their own enter and exit, so contacts are counted per room and per bed: only the first enter opens the
// panel and only the last exit closes it or stops a bed transfer. A cash pickup is collected at most
// once whatever touches it. The player's object sits on Money::kPlayerLayer, which lying cash bodies pass
// through (see Money.h).
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"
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

    // A saved carried stack longer than this is cut here (logged): a damaged save must not make the
    // start-up create pets without end.
    static constexpr size_t kMaxRestoredCarried = 1000;
    static constexpr const char* kCarryKey = "carrypets";

    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    void FlyToBack(SceneObject* itm);
    void SpawnToBack();
    void SpendOneMoney(int32_t c);

    static void Describe(TypeInfo<PickManager>& t);

private:
    struct Contact {
        LifeId volume;  // the room's or bed's component
        int32_t count;
    };

    void InitColls();
    void FlyToHand(SceneObject* pet);
    // Re-parents to `handpos` on top of the stack; animated and counted as a transfer, or put in place at
    // once (the restart's recreation).
    void AddToHand(SceneObject& pet, bool transfer);
    glm::vec3 PetSlot(int32_t n) const;
    glm::vec3 CashSlot(int32_t n, float rowHeight) const;
    // The anchor, or (logged once) the player's own transform when the scene left it unset.
    Transform& Anchor(const Ref<SceneObject>& anchor, const char* field);
    // Contacts with a volume after adding delta; an exit without a counted enter gives 0.
    int32_t Touch(const Object& volume, int32_t delta);
    void SaveCarried() const;
    void RestoreCarried();

    std::vector<Contact> contacts_;
    bool anchorLogged_ = false;
};

}  // namespace cattery
