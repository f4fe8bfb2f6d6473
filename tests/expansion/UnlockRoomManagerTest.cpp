// The area reveal through the director's unlock counters: which flags each count writes, which parts
// they show, optional slots that are empty or gone, and the restore at creation.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "../core/GameTestSupport.h"
#include "platform/core/Log.h"

namespace cattery {
namespace {

using test::Director;
using test::GameTest;

// Each value is an index into d.parts, in the same order as the names in Shown. P00 is therefore
// 3, the first bed part, and not another zero.
enum Part { P0, P1, P2, P00, P11, P22, P33, P44, P55 };

// Joins the names of the active parts with single spaces and gives an empty string when none is
// active. The order is that of d.parts, not of the reveal, which is why part55 stands last in the
// expected strings although it appears with the first room.
std::string Shown(const Director& d) {
    // The loop runs to d.parts.size() and indexes this table without a check, so a part added to
    // the director needs a name here too.
    static constexpr const char* kNames[] = {"part0",  "part1",  "part2",  "part00", "part11",
                                             "part22", "part33", "part44", "part55"};
    std::string s;
    for (size_t i = 0; i < d.parts.size(); ++i)
        if (d.parts[i]->activeSelf()) s += std::string(s.empty() ? "" : " ") + kNames[i];
    return s;
}

// Gives one number per key in the order asked for, so "110" means the first two flags are 1 and
// the third is 0.
std::string Flags(const std::vector<const char*>& keys) {
    std::string s;
    for (const char* k : keys)
        s += std::to_string(PlayerPrefs::GetInt(k));
    return s;
}

using UnlockRoomManagerTest = GameTest;

TEST_F(UnlockRoomManagerTest, FirstRunShowsNothing) {
    Director d = MakeDirector();
    EXPECT_EQ(Shown(d), "");
    EXPECT_EQ(Flags({"un0", "un1", "un2"}), "000");
    EXPECT_EQ(Flags({"uns0", "uns1", "uns2", "uns3", "uns4"}), "00000");
}

TEST_F(UnlockRoomManagerTest, RoomCountsSetFlagsAtOneThreeAndFiveAndShowOnlyRoomParts) {
    struct Step {
        const char* flags;
        const char* shown;
    };
    // Entry i is the state after room i + 1. Rooms two and four repeat the row before them, which
    // pins down that these counts change nothing.
    const Step steps[] = {
        {"100", "part0 part55"},
        {"100", "part0 part55"},
        {"110", "part0 part1 part55"},
        {"110", "part0 part1 part55"},
        {"111", "part0 part1 part2 part55"},
    };
    Director d = MakeDirector();
    for (size_t i = 0; i < std::size(steps); ++i) {
        d.game->AddUnlockNum();
        EXPECT_EQ(d.game->unlockcount, static_cast<int32_t>(i + 1));
        EXPECT_EQ(Flags({"un0", "un1", "un2"}), steps[i].flags) << "room " << i + 1;
        EXPECT_EQ(Shown(d), steps[i].shown) << "room " << i + 1;
    }
    // The bed flags stay at zero after five rooms, so the two counters do not feed each other.
    EXPECT_EQ(Flags({"uns0", "uns1", "uns2", "uns3", "uns4"}), "00000");
}

TEST_F(UnlockRoomManagerTest, BedCountsSetOneFlagEachAndShowOnlyBedParts) {
    // Bed n writes flag uns(n-1) and keeps the earlier ones, so the third bed gives "11100" and
    // adds part22.
    const char* flags[] = {"10000", "11000", "11100", "11110", "11111"};
    const char* shown[] = {"part00", "part00 part11", "part00 part11 part22", "part00 part11 part22 part33",
                           "part00 part11 part22 part33 part44"};
    Director d = MakeDirector();
    for (size_t i = 0; i < 5; ++i) {
        d.game->AddUnlockNum2();
        EXPECT_EQ(Flags({"uns0", "uns1", "uns2", "uns3", "uns4"}), flags[i]) << "bed " << i + 1;
        EXPECT_EQ(Shown(d), shown[i]) << "bed " << i + 1;
    }
    d.game->AddUnlockNum2();  // a sixth bed changes nothing more
    EXPECT_EQ(Shown(d), shown[4]);
    EXPECT_EQ(Flags({"un0", "un1", "un2"}), "000");
}

TEST_F(UnlockRoomManagerTest, EmptyOrDestroyedOptionalSlotsAreSkipped) {
    Director d = StageDirector();
    // The slots are emptied before GoLive, so the creation code meets them empty as well as the
    // later counts.
    d.reveal->part11 = nullptr;
    d.reveal->part55 = nullptr;
    GoLive();
    scene->Destroy(d.parts[P22]);
    Frame();
    // The slot was never set to null here. It must read as empty because its object is gone, which
    // makes this a different case from part11 above.
    ASSERT_FALSE(d.reveal->part22);

    LogCapture log;
    d.game->AddUnlockNum();
    EXPECT_TRUE(d.parts[P0]->activeSelf());
    EXPECT_FALSE(d.parts[P55]->activeSelf()) << "the slot was emptied";

    d.game->AddUnlockNum2();
    d.game->AddUnlockNum2();
    EXPECT_FALSE(d.parts[P11]->activeSelf());
    // The third bed meets the destroyed part22 and the fourth must still reach part33, so an empty
    // slot may neither stop the counting nor shift later parts forward.
    d.game->AddUnlockNum2();
    d.game->AddUnlockNum2();
    EXPECT_TRUE(d.parts[P33]->activeSelf()) << "later parts still come at their counts";
    EXPECT_FALSE(d.parts[P44]->activeSelf());
    d.game->AddUnlockNum2();
    EXPECT_TRUE(d.parts[P44]->activeSelf());
    EXPECT_EQ(Flags({"uns0", "uns1", "uns2", "uns3", "uns4"}), "11111") << "flags are written all the same";
    EXPECT_EQ(log.Count(LogLevel::Error), 0u) << log.All();
}

TEST_F(UnlockRoomManagerTest, MissingRequiredPartIsReportedNotFatal) {
    Director d = StageDirector();
    d.reveal->part1 = nullptr;
    GoLive();
    LogCapture log;
    // Three rooms are needed because the third is the first count that shows part1. Its flag is
    // still expected to be written, hence "110" below.
    for (int i = 0; i < 3; ++i)
        d.game->AddUnlockNum();
    EXPECT_TRUE(log.Contains("part1", LogLevel::Error)) << log.All();
    EXPECT_EQ(Flags({"un0", "un1", "un2"}), "110");
    EXPECT_TRUE(d.parts[P0]->activeSelf());
}

TEST_F(UnlockRoomManagerTest, CreationRestoresThePartsOfSetFlags) {
    // The flags go in before MakeDirector because the restore happens at creation. The bed flags
    // leave a gap at uns1 on purpose: part22 must come back without part11, so each flag counts by
    // itself.
    PlayerPrefs::SetInt("un0", 1);
    PlayerPrefs::SetInt("un1", 1);
    PlayerPrefs::SetInt("un2", 0);
    PlayerPrefs::SetInt("uns0", 1);
    PlayerPrefs::SetInt("uns1", 0);
    PlayerPrefs::SetInt("uns2", 1);
    Director d = MakeDirector();
    EXPECT_EQ(Shown(d), "part0 part1 part00 part22 part55");
    EXPECT_EQ(d.game->unlockcount, 0) << "counters are not saved; paid zones report again";
}

// A bed zone hides itself at creation; the reveal, created later, shows it again when its flag is set.
struct SelfHiding : Component {
    void Awake() override { sceneObject().SetActive(false); }
};

TEST_F(UnlockRoomManagerTest, RevealRunsAfterZonesThatHideThemselves) {
    PlayerPrefs::SetInt("uns1", 1);
    PlayerPrefs::SetInt("uns0", 1);
    Director d = StageDirector();
    SceneObject* zone = Stage("BedZone");
    zone->AddComponent<SelfHiding>();
    // The zone takes the part00 slot, whose flag is uns0. Were the reveal to run first, the zone's
    // Awake would switch it off afterwards and the check below would fail.
    d.reveal->part00 = zone;
    GoLive();
    EXPECT_TRUE(zone->activeSelf());
}

}  // namespace
}  // namespace cattery
