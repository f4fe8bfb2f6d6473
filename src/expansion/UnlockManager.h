#pragma once
// An unlock zone: a patch of floor with a floating price label. While the player stands in it with
// money, the price drains from the balance one step every `unSpeed` seconds; the paid amount is saved
// after every step under "currBuildValue_" + savestr. Fully paid, the zone turns into a display bed
// (isbed) or a breeding room, set up with the zone's save string, and reports itself to the director.
// A zone paid in an earlier run does so at once before its first frame, without animation.
//
// Bed zones hide themselves at creation until the area reveal shows them, which is why the reveal's
// creation runs after every zone's.
#include <cstdint>
#include <string>

#include "platform/physics/Collider.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class SaveManager;
class UnlockUI;

class UnlockManager : public Component {
public:
    bool isbed = false;      // scene
    std::string savestr;     // scene
    int64_t needVale = 100;  // scene: the price
    int32_t 解锁次数 = 10;   // scene: unlock steps
    TemplateRef unlockEfx;   // scene
    TemplateRef petroom;     // scene: the bed or room template
    // Scene: the label's template. Before the first frame the label made from it is kept in
    // unlockuiLabel (a template reference cannot hold a scene object).
    TemplateRef unlockuiPrefab;
    Ref<SceneObject> unlockuiLabel;
    Ref<SceneObject> uiTrans;
    int64_t currentNeedValue = 0;
    bool unlocking = false;
    Ref<SaveManager> saveManager;
    float unSpeed = 0.05f;
    float curUnSpeed = 0.0f;
    Ref<UnlockUI> unlockUI;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    void OnDisable() override;

    // The amount of one full step: needVale / 解锁次数 in 32-bit floats, truncated, and at least 1.
    int64_t FullStep() const;
    // The stored paid amount ("currBuildValue_" + savestr). Text that is not a decimal integer, or a
    // count below 0, reads as 0 with a logged error.
    int64_t Paid() const;

    static void Describe(TypeInfo<UnlockManager>& t);

private:
    void CheckIfUnlockOk(bool init);
    void UpdateGroundText();
    void ShakeCashAnim();
    void AddPaid(int64_t amount);
    // Takes amount from the money and adds it to the paid amount.
    void Charge(int64_t amount);
    // The nominal step needVale / 解锁次数 in 32-bit floats (steps below 1 count as 1).
    float NominalStep() const;
    void PopIn(SceneObject& made);

    std::string paidKey_;
    // Colliders of the "Player" object inside the trigger: the player may have more than one.
    int32_t playerInside_ = 0;
    // Set once the zone has turned into its bed or room; it is gone at the end of that frame.
    bool unlocked_ = false;
};

}  // namespace cattery
