// `cattery save check` and the invariants under it: a save as a killed game may leave it passes; each
// broken promise is named by its key, the rest of the save left alone.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <functional>
#include <string>
#include <vector>

#include "../platform/prefs/PrefsTestSupport.h"
#include "RunCattery.h"
#include "app/SaveInvariants.h"
#include "platform/prefs/PrefsStore.h"

namespace cattery {
namespace {

using test::TempDir;

// A shop in the middle of play: money, a zone half paid, a bed of three, babies waiting, pets in the
// hands and cash on the floor.
void Whole(PrefsStore& s) {
    s.SetString("Money", "1234");
    s.SetString("currBuildValue_room1", "100");
    s.SetString("currBuildValue_bed2", "0");
    s.SetInt("petnum_bed1", 3);
    for (int i = 0; i < 3; ++i)
        s.SetString(fmt::format("pet_{}bed1", i), i == 2 ? "0128" : "01");
    s.SetString("pet_3bed1", "");  // past the count: anything goes
    s.SetInt("petnum_bed2", 0);
    s.SetInt("崽子数量room1", 10);
    s.SetString("carrypets", "2,01,8");
    s.SetInt("floorcash", 26);
    s.SetFloat("posx", -1.5f);
}

TEST(KillSaveCheck, EachBrokenPromiseIsNamedByItsKey) {
    struct Case {
        const char* what;
        std::function<void(PrefsStore&)> breakIt;
        std::vector<std::string> names;  // in the messages, one message each
    };
    const std::vector<Case> cases = {
        {"whole", [](PrefsStore&) {}, {}},
        {"fresh", [](PrefsStore& s) { s.Reset(); }, {}},
        {"negative money", [](PrefsStore& s) { s.SetString("Money", "-1"); }, {"\"Money\""}},
        {"money not a number", [](PrefsStore& s) { s.SetString("Money", "12a"); }, {"\"Money\""}},
        {"money an int", [](PrefsStore& s) { s.SetInt("Money", 5); }, {"\"Money\""}},
        {"paid below 0",
         [](PrefsStore& s) { s.SetString("currBuildValue_bed2", "-80"); },
         {"\"currBuildValue_bed2\""}},
        {"bed over its places", [](PrefsStore& s) { s.SetInt("petnum_bed1", 9); }, {"\"petnum_bed1\""}},
        {"bed below 0", [](PrefsStore& s) { s.SetInt("petnum_bed2", -1); }, {"\"petnum_bed2\""}},
        {"bed count a text", [](PrefsStore& s) { s.SetString("petnum_bed2", "1"); }, {"\"petnum_bed2\""}},
        {"empty slot below the count",
         [](PrefsStore& s) { s.SetString("pet_1bed1", ""); },
         {"\"pet_1bed1\""}},
        {"slot not a gene code", [](PrefsStore& s) { s.SetString("pet_0bed1", "../x"); }, {"\"pet_0bed1\""}},
        {"slot missing",
         [](PrefsStore& s) { s.SetInt("petnum_bed1", 5); },
         {"\"pet_3bed1\"", "\"pet_4bed1\""}},
        {"cubs below 0", [](PrefsStore& s) { s.SetInt("崽子数量room1", -3); }, {"\"崽子数量room1\""}},
        {"carried not codes",
         [](PrefsStore& s) { s.SetString("carrypets", "2,,x"); },
         {"item 1 \"\"", "item 2 \"x\""}},
        {"carried an int", [](PrefsStore& s) { s.SetInt("carrypets", 2); }, {"\"carrypets\""}},
        {"floor cash below 0", [](PrefsStore& s) { s.SetInt("floorcash", -1); }, {"\"floorcash\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto store = PrefsStore::OpenMemory();
        Whole(*store);
        c.breakIt(*store);
        const std::vector<std::string> broken = CheckSaveInvariants(*store, 8);
        ASSERT_EQ(broken.size(), c.names.size()) << ::testing::PrintToString(broken);
        for (size_t i = 0; i < broken.size(); ++i)
            EXPECT_NE(broken[i].find(c.names[i]), std::string::npos) << broken[i];
    }
}

TEST(KillSaveCheck, TheCommandChecksTheFileAndSaysWhatIsBroken) {
    TempDir dir;
    const std::filesystem::path save = dir / "save.db";
    {
        auto store = PrefsStore::Open(save);
        Whole(*store);
    }
    auto r = testing::Cattery(fmt::format("save check --save {}", save.string()));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("ok"), std::string::npos) << r.out;
    {
        auto store = PrefsStore::Open(save);
        store->SetInt("petnum_bed1", 12);
        store->SetInt("floorcash", -2);
    }
    r = testing::Cattery(fmt::format("save check --save {}", save.string()));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("\"petnum_bed1\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"floorcash\""), std::string::npos) << r.out;
    EXPECT_EQ(PrefsStore::OpenReadOnly(save)->GetInt("floorcash"), -2) << "the check changes nothing";

    // A damaged file fails the integrity check, and is left where it is.
    std::string bytes = test::ReadBytes(save);
    ASSERT_GT(bytes.size(), 4096u);
    for (size_t i = 4096 + 100; i < bytes.size() && i < 4096 + 3000; ++i)
        bytes[i] = char(0x5a);
    test::WriteBytes(save, bytes);
    r = testing::Cattery(fmt::format("save check --save {}", save.string()));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(save.string()), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(save));

    r = testing::Cattery(fmt::format("save check --save {}", (dir / "none.db").string()));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("none.db"), std::string::npos) << r.out;
}

// The bed template's places, as the invariants use them.
TEST(KillSaveCheck, BedPlacesComeFromTheBedTemplate) {
    EXPECT_EQ(BedPlaces(), 8);
}

}  // namespace
}  // namespace cattery
