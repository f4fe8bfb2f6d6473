/*
 * Keeps the player's money and the staff counters in PlayerPrefs, sells staff steps and creates
 * the helpers. A purchase runs through Buy, which checks the limit and the price, pays through
 * UpdateMoney, raises the counter through its setter and, for a hire, spawns the helper. Nothing
 * is cached: money and counters are read from the store on each use, so the labels show old values
 * until UpdateMoneyText or UpdateHrPanel runs. Awake must fill in the defaults before Start shows
 * the money and recreates the hired helpers.
 */
#include "core/SaveManager.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>

#include "core/HelperAI.h"
#include "core/NumberFormat.h"
#include "core/ShopStats.h"
#include "core/StoredInt64.h"
#include "platform/core/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/Scene.h"
#include "settings/MultiHaptic.h"

namespace cattery {
namespace {

constexpr std::string_view kMoneyKey = "Money";
// HrPanel spells out these three keys itself to see whether a purchase went through. A key renamed
// only here would make its successful purchases look refused there.
constexpr const char* kNumKey = "helpernum";
constexpr const char* kSpeedKey = "helperspeed";
constexpr const char* kCarryKey = "helpercarry";
constexpr Color kUnaffordable{1.0f, 0.0f, 0.0f, 1.0f};
constexpr Color kAffordable{0.0f, 0.0f, 0.0f, 1.0f};

// floor(f) as an int, held at the 32-bit range: a large negative count scaled by the decimals would
// otherwise be an undefined conversion. NaN (only from an absurd digit count) gives 0.
int32_t FloorToInt32(float f) {
    if (std::isnan(f)) return 0;
    const float fl = std::floor(f);
    // INT32_MAX has no exact float, so the upper test uses 2^31 with >=. The lower limit -2^31 is
    // exact and still converts, hence the plain <.
    if (fl >= 2147483648.0f) return INT32_MAX;
    if (fl < -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(fl);
}

// 10^digit as a float; the table holds the exact values for the usual counts.
float DecimalScale(int32_t digit) {
    // 10^10 is the last power of ten a float holds exactly: 5^10 = 9765625 fits its 24-bit
    // mantissa, 5^11 does not.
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
    // Tested apart from "Level", so a save that has money but no staff counters gains them without
    // its money being reset.
    if (!PlayerPrefs::HasKey(kNumKey)) {
        PlayerPrefs::SetInt(kNumKey, 0);
        PlayerPrefs::SetInt(kSpeedKey, 1);
        PlayerPrefs::SetInt(kCarryKey, 1);
    }
    // The helpers read their levels held to 1 to kMaxStaff; a level outside was edited or damaged.
    for (const char* key : {kSpeedKey, kCarryKey}) {
        // The default of 1 keeps a missing level from being reported. The loop only logs; the
        // stored value stays as it is.
        const int32_t level = PlayerPrefs::GetInt(key, 1);
        if (level < 1 || level > kMaxStaff)
            Log::Error("save: \"{}\" holds {}, outside 1 to {}; read as {}", key, level, kMaxStaff,
                       std::clamp(level, 1, kMaxStaff));
    }
}

void SaveManager::Start() {
    UpdateMoneyText();
    StartRoutine(开始游戏产出已有员工());
}

Routine SaveManager::开始游戏产出已有员工() {
    // The stored count is read at every step, as a hire in between raises it and makes its own helper.
    const int32_t stored = PlayerPrefs::GetInt(kNumKey);
    if (stored > kMaxStaff)
        Log::Error("save: \"{}\" holds {}, above {}; {} helpers are made", kNumKey, stored, kMaxStaff,
                   kMaxStaff);
    if (stored < 0) Log::Error("save: \"{}\" holds {}, below 0; no helpers are made", kNumKey, stored);
    // The limit is the count read before the first wait. A hire made during the waits spawns its
    // own helper in Buy, so counting it here as well would make one too many.
    for (int32_t i = 0; i < std::min(stored, kMaxStaff); ++i) {
        SpawnHelper();
        co_await Wait(kSpawnInterval);
    }
}

int64_t SaveManager::Price(int64_t base, int32_t counter) {
    // The counter is widened before the addition, so even INT32_MAX + 1 does not overflow. With a
    // base of 350, going from level 1 to 2 costs 350 * 2 = 700.
    return base * (static_cast<int64_t>(counter) + 1);
}

SceneObject* SaveManager::SpawnHelper() {
    if (!helper) {
        Log::Error("{}: SaveManager has no helper template; no helper is made", sceneObject().Path());
        return nullptr;
    }
    const glm::vec3 at = heplerSpawn ? heplerSpawn->transform().position() : glm::vec3(0.0f);
    if (!heplerSpawn)
        Log::Error("{}: SaveManager has no heplerSpawn; the helper starts at the origin",
                   sceneObject().Path());
    SceneObject* o = scene().Instantiate(*helper, at, helper->root->transform().rotation());
    // The index is passed before it is raised, so the first helper gets 0 and the saved stack
    // "staffpets0". Start-up and hires share this count, which ties each stack to the order of
    // creation.
    if (HelperAI* ai = o->GetComponent<HelperAI>()) ai->Init(helpersMade_);
    ++helpersMade_;
    return o;
}

void SaveManager::Buy(const char* key, int64_t base, void (SaveManager::*setter)(), bool hire) {
    const int32_t counter = PlayerPrefs::GetInt(key);
    if (counter >= kMaxStaff) return;
    const int64_t price = Price(base, counter);
    if (price > MyMoney()) return;
    // Payment comes before the setter because the setter refreshes the panel, whose price colours
    // must be worked out from the money that is left.
    UpdateMoney(-price);
    (this->*setter)();
    if (hire) SpawnHelper();
}

void SaveManager::HR_点击雇佣() {
    Buy(kNumKey, cashbase1, &SaveManager::SetHelperNum, true);
}
void SaveManager::HR_点击升级速度() {
    Buy(kSpeedKey, cashbase2, &SaveManager::SetHelperSpeed, false);
}
void SaveManager::HR_点击升级搬运() {
    Buy(kCarryKey, cashbase3, &SaveManager::SetHelperCarry, false);
}

void SaveManager::Raise(const char* key) {
    MultiHaptic::HapTic(2);
    PlayerPrefs::SetInt(key, PlayerPrefs::GetInt(key) + 1);
    UpdateHrPanel();
}
void SaveManager::SetHelperNum() {
    Raise(kNumKey);
}
void SaveManager::SetHelperSpeed() {
    Raise(kSpeedKey);
}
void SaveManager::SetHelperCarry() {
    Raise(kCarryKey);
}

void SaveManager::UpdateHrPanel() {
    const int32_t num = PlayerPrefs::GetInt(kNumKey);
    const int32_t speed = PlayerPrefs::GetInt(kSpeedKey);
    const int32_t carry = PlayerPrefs::GetInt(kCarryKey);
    if (helperNumText) helperNumText->text = num < kMaxStaff ? fmt::format("{}/5", num) : "-Max-";
    if (helperSpeedText) helperSpeedText->text = speed < kMaxStaff ? fmt::format("Level {}", speed) : "-Max-";
    if (helperCarryText) helperCarryText->text = carry < kMaxStaff ? fmt::format("Level {}", carry) : "-Max-";
    const int64_t money = MyMoney();
    const auto price = [money](Text* label, int64_t base, int32_t counter) {
        if (!label) return;
        const int64_t p = Price(base, counter);
        label->text = NumDispose(p, 1);
        // A price equal to the money stays affordable, matching Buy, which refuses only a price
        // above it.
        label->color = p > money ? kUnaffordable : kAffordable;
    };
    price(helperNumUpText.get(), cashbase1, num);
    price(helperSpeedUpText.get(), cashbase2, speed);
    price(helperCarryUpText.get(), cashbase3, carry);
}

void SaveManager::UpdateAllHelpers() {
    HelperAI::LookAgainAll(scene());
}

void SaveManager::OnDestroy() {
    // Cleared only while it still points here, so a SaveManager created before this one goes away
    // keeps its registration.
    if (instance.get() == this) instance = nullptr;
}

int64_t SaveManager::MyMoney() const {
    const int64_t money = ParseStoredInt64(kMoneyKey);
    // The game never stores less than 0; a save that says so was edited or damaged.
    if (money < 0) {
        Log::Error("save: \"{}\" holds {}, below 0; read as 0", kMoneyKey, money);
        // Since changes start from this reading, the next accepted UpdateMoney also replaces the
        // negative text in the store.
        return 0;
    }
    return money;
}

bool SaveManager::HaveMoney() const {
    return PlayerPrefs::GetString(kMoneyKey) != "0";
}

void SaveManager::UpdateMoney(int64_t num) {
    // Spending down to exactly 0 is allowed: with 200 stored, -200 passes and -201 is refused.
    // Returning here also skips the effect and the label.
    if (num < 0 && SaturatingAdd(MyMoney(), num) < 0) return;
    if (efxx) {
        efxx->SetActive(false);
        efxx->SetActive(true);
    }
    // Read again: the effect's OnDisable/OnEnable ran in between.
    StoreInt64(kMoneyKey, SaturatingAdd(MyMoney(), num));
    // Only gains count as earned; spending never lowers the total. The full num is added even when
    // the money itself is held at its maximum.
    if (num > 0) ShopStats::Current().earned = SaturatingAdd(ShopStats::Current().earned, num);
    UpdateMoneyText();
}

void SaveManager::UpdateMoneyText() {
    if (moneyText) moneyText->text = NumDispose(MyMoney(), 1);
}

// Divides by 1000 until the value is below 1000, then rounds to digit decimals by scaling, adding
// a half and flooring. 2500000 becomes 2.5 with unit 2; 25 + 0.5 floors to 25, and 25 / 10 gives
// "2.5M".
std::string SaveManager::NumDispose(int64_t num, int32_t digit) {
    // Every step is 32-bit float arithmetic on purpose, and the shown texts depend on it:
    // 1150 shows 1.2K because 1.15f * 10 rounds to exactly 11.5 before the + 0.5.
    float value = static_cast<float>(num);
    size_t unit = 0;
    // The loop tests the float, not num, so rounding in the conversion can move the unit up:
    // 999999999 becomes 1000000000.0f and shows "1B".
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
        // Flooring rather than truncating keeps negatives right: -5 with one decimal scales to
        // -49.5, which floors to -50 and shows "-5", where truncation would give "-4.9".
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
    // Scene data refers to fields and methods by these strings, so a renamed string, even the
    // spelling "heplerSpawn", needs the same change in the data.
    t.Field("moneyText", &SaveManager::moneyText)
        .Field("efxx", &SaveManager::efxx)
        .Field("helperNumText", &SaveManager::helperNumText)
        .Field("helperSpeedText", &SaveManager::helperSpeedText)
        .Field("helperCarryText", &SaveManager::helperCarryText)
        .Field("helperNumUpText", &SaveManager::helperNumUpText)
        .Field("helperSpeedUpText", &SaveManager::helperSpeedUpText)
        .Field("helperCarryUpText", &SaveManager::helperCarryUpText)
        .Field("heplerSpawn", &SaveManager::heplerSpawn)
        .Field("helper", &SaveManager::helper)
        .Field("cashbase1", &SaveManager::cashbase1)
        .Field("cashbase2", &SaveManager::cashbase2)
        .Field("cashbase3", &SaveManager::cashbase3)
        .Method("UpdateMoneyText", &SaveManager::UpdateMoneyText)
        .Method("HR_点击雇佣", &SaveManager::HR_点击雇佣)
        .Method("HR_点击升级速度", &SaveManager::HR_点击升级速度)
        .Method("HR_点击升级搬运", &SaveManager::HR_点击升级搬运)
        .Method("SetHelperNum", &SaveManager::SetHelperNum)
        .Method("SetHelperSpeed", &SaveManager::SetHelperSpeed)
        .Method("SetHelperCarry", &SaveManager::SetHelperCarry)
        .Method("UpdateHrPanel", &SaveManager::UpdateHrPanel)
        .Method("UpdateAllHelpers", &SaveManager::UpdateAllHelpers);
}

}  // namespace cattery
