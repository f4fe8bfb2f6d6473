#pragma once
// The economy: the player's money and its short number form. The money lives only in the store, as
// decimal text under "Money"; every operation reads it from there and every change goes through
// UpdateMoney, which writes it back at once. Sits on the director's object (GameManager).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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

    // Creation: registers the instance and writes the first-run money group when "Level" is missing.
    void Awake() override;
    // Before the first frame: shows the money.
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
    // Tells every hired helper that the shop changed (a new room). Helpers come later; nothing to do yet.
    void UpdateAllHelpers() {}

    // The short form: 1049 -> "1K", 1050 -> "1.1K", 2500000000 -> "2.5B" with one decimal. The unit is
    // chosen before the rounding, so 999950 gives "1000K". Below 1000, negatives included, no suffix.
    static std::string NumDispose(int64_t num, int32_t digit);

    static void Describe(TypeInfo<SaveManager>& t);
};

}  // namespace cattery
