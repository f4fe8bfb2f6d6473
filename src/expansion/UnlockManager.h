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

    // The amount of one full step: needVale / 解锁次数 in 32-bit floats, truncated, and at least 1.
    int64_t FullStep() const;
    // The stored paid amount ("currBuildValue_" + savestr).
    int64_t Paid() const;

    static void Describe(TypeInfo<UnlockManager>& t);

private:
    void CheckIfUnlockOk(bool init);
    void UpdateGroundText();
    void ShakeCashAnim();
    void AddPaid(int64_t amount);
};

}  // namespace cattery
