#pragma once
// The economy: the player's money and its short number form. The money lives only in the store, as
// decimal text under "Money"; every operation reads it from there and every change goes through
// UpdateMoney, which writes it back at once. Sits on the director's object (GameManager).
//
// It also sells the helper staff: three counters in the store ("helpernum" 0..5, "helperspeed" and
// "helpercarry" 1..5), each step costing its base price times (counter + 1). Hired helpers are created from
// `helper` at `heplerSpawn`, and the ones hired in earlier runs are created again at start-up, one every
// 0.1 s. The staff panel's six labels are refreshed by UpdateHrPanel, after every purchase and whenever
// the panel is shown.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/routine/Routine.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeInfo.h"
#include "platform/ui/Text.h"

namespace cattery {

class SaveManager : public Component {
public:
    // Set at creation; reads false once the component is gone. One per thread: each game's own.
    static inline thread_local Ref<SaveManager> instance;

    // Unit suffixes; index n stands for 1000^n.
    static constexpr std::array<std::string_view, 9> symbol{"", "K", "M", "B", "T", "aa", "ab", "ac", "ad"};

    // Scene data.
    Ref<Text> moneyText;
    // Switched off and on at every change, so that its effect plays again.
    Ref<SceneObject> efxx;

    // Staff panel labels (scene).
    Ref<Text> helperNumText;       // "2/5", or "-Max-"
    Ref<Text> helperSpeedText;     // "Level 3", or "-Max-"
    Ref<Text> helperCarryText;     // "Level 3", or "-Max-"
    Ref<Text> helperNumUpText;     // price of the next hire
    Ref<Text> helperSpeedUpText;   // price of the next speed level
    Ref<Text> helperCarryUpText;   // price of the next carry level
    Ref<SceneObject> heplerSpawn;  // scene: where helpers are created
    TemplateRef helper;            // scene: the helper character
    int64_t cashbase1 = 800;       // base price of a hire
    int64_t cashbase2 = 350;       // base price of a speed level
    int64_t cashbase3 = 750;       // base price of a carry level

    static constexpr int32_t kMaxStaff = 5;
    static constexpr float kSpawnInterval = 0.1f;

    // Creation: registers the instance and writes the first-run money group when "Level" is missing, and
    // the staff counters when "helpernum" is missing.
    void Awake() override;
    // Before the first frame: shows the money and starts recreating the hired helpers.
    void Start() override;
    void OnDestroy() override;

    // The stored count; text that is not a count, or a count below 0, reads as 0 with a logged error.
    int64_t MyMoney() const;
    // False exactly when the stored text is "0".
    bool HaveMoney() const;
    // Adds num (negative to spend). A change that would leave the money below 0 is refused without any
    // effect; a sum past the 64-bit maximum is held there.
    void UpdateMoney(int64_t num);
    void UpdateMoneyText();
    // A room was unlocked: every helper standing idle looks for work again at once rather than at its
    // next look.
    void UpdateAllHelpers();

    // The staff purchases, bound to the panel's buttons. At the maximum, or when the price is above the
    // money, nothing happens.
    void HR_点击雇佣();
    void HR_点击升级速度();
    void HR_点击升级搬运();
    // Raise one counter by 1 (after paying), with a haptic pulse and a panel refresh.
    void SetHelperNum();
    void SetHelperSpeed();
    void SetHelperCarry();
    void UpdateHrPanel();
    // The next step's price of a counter at `counter` with base price `base`.
    static int64_t Price(int64_t base, int32_t counter);
    // One helper from `helper` at the spawn point; its creation index is the number made so far in this
    // scene. Null (logged) without a template.
    SceneObject* SpawnHelper();
    Routine 开始游戏产出已有员工();

    // The short form: 1049 -> "1K", 1050 -> "1.1K", 2500000000 -> "2.5B" with one decimal. The unit is
    // chosen before the rounding, so 999950 gives "1000K". Below 1000, negatives included, no suffix.
    static std::string NumDispose(int64_t num, int32_t digit);

    static void Describe(TypeInfo<SaveManager>& t);

private:
    // One purchase: the counter under key, its base price and its setter.
    void Buy(const char* key, int64_t base, void (SaveManager::*setter)(), bool hire);
    void Raise(const char* key);
    int32_t helpersMade_ = 0;
};

}  // namespace cattery
