#include "core/SaveManager.h"

#include <fmt/format.h>
#include <cmath>

#include "core/NumberFormat.h"
#include "core/ShopStats.h"
#include "core/StoredInt64.h"
#include "platform/core/Log.h"
#include "platform/prefs/PlayerPrefs.h"

namespace cattery {
namespace {

constexpr std::string_view kMoneyKey = "Money";

// floor(f) as an int, held at the 32-bit range: a large negative count scaled by the decimals would
// otherwise be an undefined conversion. NaN (only from an absurd digit count) gives 0.
int32_t FloorToInt32(float f) {
    if (std::isnan(f)) return 0;
    const float fl = std::floor(f);
    if (fl >= 2147483648.0f) return INT32_MAX;
    if (fl < -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(fl);
}

// 10^digit as a float; the table holds the exact values for the usual counts.
float DecimalScale(int32_t digit) {
    static constexpr float kTable[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    if (digit >= 0 && digit <= 10) return kTable[digit];
    return static_cast<float>(std::pow(10.0, digit));
}

}  // namespace

void SaveManager::Awake() {
    instance = this;
    if (!PlayerPrefs::HasKey("Level")) {
        PlayerPrefs::SetInt("Level", 1);
        PlayerPrefs::SetString(kMoneyKey, "200");
    }
}

void SaveManager::Start() {
    UpdateMoneyText();
}

void SaveManager::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

int64_t SaveManager::MyMoney() const {
    const int64_t money = ParseStoredInt64(kMoneyKey);
    // The game never stores less than 0; a save that says so was edited or damaged.
    if (money < 0) {
        Log::Error("save: \"{}\" holds {}, below 0; read as 0", kMoneyKey, money);
        return 0;
    }
    return money;
}

bool SaveManager::HaveMoney() const {
    return PlayerPrefs::GetString(kMoneyKey) != "0";
}

void SaveManager::UpdateMoney(int64_t num) {
    if (num < 0 && SaturatingAdd(MyMoney(), num) < 0) return;
    if (efxx) {
        efxx->SetActive(false);
        efxx->SetActive(true);
    }
    // Read again: the effect's OnDisable/OnEnable ran in between.
    StoreInt64(kMoneyKey, SaturatingAdd(MyMoney(), num));
    if (num > 0) ShopStats::Current().earned += num;
    UpdateMoneyText();
}

void SaveManager::UpdateMoneyText() {
    if (moneyText) moneyText->text = NumDispose(MyMoney(), 1);
}

std::string SaveManager::NumDispose(int64_t num, int32_t digit) {
    // Every step is 32-bit float arithmetic on purpose, and the shown texts depend on it:
    // 1150 shows 1.2K because 1.15f * 10 rounds to exactly 11.5 before the + 0.5.
    float value = static_cast<float>(num);
    size_t unit = 0;
    if (num >= 1000) {
        do {
            value /= 1000.0f;
            ++unit;
        } while (value >= 1000.0f);
    }
    if (unit < symbol.size()) {
        const float scale = DecimalScale(digit);
        float scaled = value * scale;
        scaled += 0.5f;
        const float shown = static_cast<float>(FloorToInt32(scaled)) / scale;
        std::string out;
        AppendGeneral7(out, shown);
        out += symbol[unit];
        return out;
    }
    // Unreachable for a 64-bit count (it ends at "ab"); kept for the table's bound.
    Log::Error("超出单位表中的最大单位");
    return fmt::format_int(num).str();
}

void SaveManager::Describe(TypeInfo<SaveManager>& t) {
    t.Field("moneyText", &SaveManager::moneyText)
        .Field("efxx", &SaveManager::efxx)
        .Method("UpdateMoneyText", &SaveManager::UpdateMoneyText);
}

}  // namespace cattery
