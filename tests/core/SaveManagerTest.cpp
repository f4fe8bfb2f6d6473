// Money in the store: the first-run group, every change through UpdateMoney, the counter text, and
// stored texts that are not decimal counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "GameTestSupport.h"
#include "core/StoredInt64.h"
#include "platform/core/Log.h"

namespace cattery {
namespace {

using test::Director;
using test::GameTest;

using SaveManagerTest = GameTest;

// Checks the player's money from both ends: the decimal text stored under "Money" and the counter
// label that shows it in short form. A test takes its manager, counter and effect from a director,
// runs a frame for the first refresh, then changes the store or calls UpdateMoney and compares
// stored text, label and effect calls. Where a test writes the store directly, it calls
// UpdateMoneyText before it reads the label. The list here is the call sequence expected of the
// effect after an applied change: switched off, then on.
const std::vector<std::string> kToggled = {"OnDisable", "OnEnable"};

TEST_F(SaveManagerTest, CreationWritesTheMoneyGroupAndTheFirstFrameShowsIt) {
    Director d = MakeDirector();
    EXPECT_EQ(SaveManager::instance.get(), d.save);
    EXPECT_EQ(PlayerPrefs::GetInt("Level"), 1);
    EXPECT_EQ(PlayerPrefs::GetString("Money"), "200");
    EXPECT_EQ(d.moneyText->text, "") << "the counter is refreshed before the first frame, not at creation";
    Frame();
    EXPECT_EQ(d.moneyText->text, "200");
    EXPECT_EQ(d.save->MyMoney(), 200);
    EXPECT_TRUE(d.save->HaveMoney());
}

TEST_F(SaveManagerTest, LaterRunKeepsTheStoredMoney) {
    // This key must be in the store before the director is made: it marks the first run as done,
    // so creation leaves the money alone instead of writing 200.
    PlayerPrefs::SetInt("Level", 1);
    PlayerPrefs::SetString("Money", "5000000000");  // above the 32-bit range: kept as text
    Director d = MakeDirector();
    Frame();
    EXPECT_EQ(PlayerPrefs::GetString("Money"), "5000000000");
    EXPECT_EQ(d.save->MyMoney(), 5000000000);
    EXPECT_EQ(d.moneyText->text, "5B");
}

struct MoneyCase {
    const char* name;
    const char* stored;
    int64_t num;
    const char* after;
    // Kept apart from the texts because a change of 0 counts as applied and plays the effect,
    // although the stored text stays "200".
    bool applied;
};

// A change that would take the total below 0 is refused whole: 200 - 300 stores nothing. One that
// would pass the top is held there: 9223372036854775800 + 10 is 3 above the int64_t maximum, so
// the maximum is stored. INT64_MIN has no positive counterpart in int64_t, so the check cannot
// rely on negating the amount.
TEST_F(SaveManagerTest, UpdateMoneyRefusesOverspendingAndSaturatesAtTheTop) {
    const MoneyCase cases[] = {
        {"overspend", "200", -300, "200", false},
        {"spend all", "200", -200, "0", true},
        {"earn from zero", "0", 10, "10", true},
        {"spend past 2^31", "5000000000", -1, "4999999999", true},
        {"no change still plays", "200", 0, "200", true},
        {"lowest spend", "200", INT64_MIN, "200", false},
        {"saturates", "9223372036854775800", 10, "9223372036854775807", true},
        {"max plus max", "9223372036854775807", INT64_MAX, "9223372036854775807", true},
    };
    Director d = MakeDirector();
    Frame();
    for (const MoneyCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerPrefs::SetString("Money", c.stored);
        // Brings the label in line with the text just stored, so that a refused change is compared
        // with this case's label and not the previous one's.
        d.save->UpdateMoneyText();
        const std::string before = d.moneyText->text;
        d.efxx->calls.clear();

        d.save->UpdateMoney(c.num);

        EXPECT_EQ(PlayerPrefs::GetString("Money"), c.after);
        EXPECT_EQ(d.efxx->calls, c.applied ? kToggled : std::vector<std::string>{});
        EXPECT_EQ(d.moneyText->text, c.applied ? SaveManager::NumDispose(d.save->MyMoney(), 1) : before);
        EXPECT_EQ(d.save->HaveMoney(), std::string(c.after) != "0");
    }
}

TEST_F(SaveManagerTest, UpdateMoneyWithoutCounterOrEffectStillStores) {
    SceneObject* o = scene->CreateObject("economy");
    SaveManager* save = o->AddComponent<SaveManager>();
    Frame();
    save->UpdateMoney(-150);
    EXPECT_EQ(PlayerPrefs::GetString("Money"), "50");
}

// Each text stays in the store until an applied change overwrites it: spending 1 is refused
// against 0, then earning 10 gives 0 + 10 = "10". The twenty nines overflow int64_t, while the
// last text fits it exactly and fails for being negative.
TEST_F(SaveManagerTest, StoredMoneyThatIsNotACountOrBelowZeroReadsAsZeroWithAnError) {
    // Money is never below 0: a negative count is as unreadable as text that is no count.
    const char* bad[] = {"",      "abc",
                         "12abc", " 12",
                         "12 ",   "1,000",
                         "1.5",   "+-5",
                         "-",     "99999999999999999999",
                         "-5",    "-9223372036854775808"};
    Director d = MakeDirector();
    Frame();
    for (const char* text : bad) {
        SCOPED_TRACE(std::string("stored \"") + text + "\"");
        PlayerPrefs::SetString("Money", text);
        LogCapture log;
        EXPECT_EQ(d.save->MyMoney(), 0);
        EXPECT_TRUE(log.Contains("\"Money\"", LogLevel::Error)) << log.All();
        d.save->UpdateMoneyText();
        EXPECT_EQ(d.moneyText->text, "0");

        d.save->UpdateMoney(-1);
        EXPECT_EQ(PlayerPrefs::GetString("Money"), text) << "a refused spend leaves the text alone";
        d.save->UpdateMoney(10);
        EXPECT_EQ(PlayerPrefs::GetString("Money"), "10");
    }
}

TEST_F(SaveManagerTest, StoredCountHelperNamesTheKeyAndKeepsTheStore) {
    LogCapture log;
    EXPECT_EQ(ParseStoredInt64("currBuildValue_bed2"), 0);
    EXPECT_TRUE(log.Contains("\"currBuildValue_bed2\" is missing", LogLevel::Error)) << log.All();
    EXPECT_FALSE(PlayerPrefs::HasKey("currBuildValue_bed2"));

    PlayerPrefs::SetInt("currBuildValue_bed3", 40);  // another kind
    EXPECT_EQ(ParseStoredInt64("currBuildValue_bed3"), 0);
    EXPECT_TRUE(log.Contains("\"currBuildValue_bed3\"", LogLevel::Error)) << log.All();
    EXPECT_EQ(PlayerPrefs::GetInt("currBuildValue_bed3"), 40);

    // Unlike money, a count stored through this helper may be negative, and a value past the
    // 32-bit range survives the round trip.
    StoreInt64("currBuildValue_bed4", -9000000000);
    EXPECT_EQ(PlayerPrefs::GetString("currBuildValue_bed4"), "-9000000000");
    EXPECT_EQ(ParseStoredInt64("currBuildValue_bed4"), -9000000000);
}

}  // namespace
}  // namespace cattery
