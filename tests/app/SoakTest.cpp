// Game after game in one process on the small fixture shop: every world torn down leaves nothing alive
// behind, every repeat of the game reaches the counts of the first, the counts file has its minute rows
// across the games, and the memory rule of a long run flags what grows and passes what does not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../platform/prefs/PrefsTestSupport.h"
#include "app/CommandLine.h"
#include "app/Soak.h"
#include "app/Timeline.h"
#include "platform/core/Log.h"

namespace cattery {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

const std::string kShop = std::string(CATTERY_TEST_FIXTURES) + "/scenes/autoplay_shop.json";

Options SoakOptions(const fs::path& timeline, const std::string& store, double minutes) {
    const std::string m = std::to_string(minutes);
    const std::string t = timeline.string();
    std::vector<std::string> args = {"cattery", "sim", "--autoplay", "--soak",  "--scene",    kShop,
                                     "--seed",  "4",   "--minutes",  m.c_str(), "--timeline", t};
    if (store == "--memory")
        args.push_back("--memory");
    else
        args.insert(args.end(), {"--save", store});
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    return ParseCommandLine(int(argv.size()), argv.data());
}

std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// A fixture game is finished in under a minute of play: several repeats and a last one cut short.
constexpr double kMinutes = 4.0;

TEST(Soak, RepeatsTheShopAndEachTornDownWorldLeavesNothingAlive) {
    TempDir dir;
    for (const std::string& store : {std::string("--memory"), (dir / "soak.db").string()}) {
        SCOPED_TRACE(store);
        const fs::path timeline = dir / "soak.csv";
        SoakResult r;
        // Memory is the long run's to judge (the table below holds its rule): in a few minutes of play the
        // allocator is still settling, and a sanitized build keeps freed memory in quarantine.
        const int status = RunSoak(SoakOptions(timeline, store, kMinutes), &r);
        EXPECT_EQ(status, r.memory.empty() ? 0 : 1);
        ASSERT_TRUE(r.faults.empty()) << ::testing::PrintToString(r.faults);
        ASSERT_GE(r.games.size(), 3u) << "the fixture shop is finished in a few minutes of play";
        for (size_t g = 0; g < r.games.size(); ++g) {
            SCOPED_TRACE(g + 1);
            if (g + 1 < r.games.size()) {
                EXPECT_TRUE(r.games[g].finished) << "only the last may run out of time";
            }
            // What the process held before the first world was made, it holds again after each.
            for (size_t k = 0; k < kLiveKinds; ++k)
                EXPECT_EQ(r.games[g].after[k], r.before[k]) << LiveName(Live(k));
            // The same seed each time: a whole repeat is the first game again, count for count.
            if (r.games[g].finished) {
                for (const CountField& c : kBoundedCounts)
                    EXPECT_EQ(r.games[g].peak.*c.field, r.games[0].peak.*c.field) << c.name;
                EXPECT_DOUBLE_EQ(r.games[g].seconds, r.games[0].seconds);
            }
        }
        const std::vector<std::string> perGame = Lines(timeline.string() + ".games.csv");
        ASSERT_EQ(perGame.size(), r.games.size() + 1);
        EXPECT_EQ(perGame[0], GamesHeader());
        EXPECT_EQ(perGame[1], GameLine(1, r.games[0], r.before));
        // The minutes of the whole soak, one after the other over the games, each row read while a world
        // was running: its scene, physics and walkers there.
        const std::vector<std::string> file = Lines(timeline.string() + ".counts.csv");
        ASSERT_EQ(file.size(), r.counts.size() + 1);
        EXPECT_EQ(file[0], kCountsHeader);
        ASSERT_GE(r.counts.size(), size_t(kMinutes) - 1);
        int64_t games = 0;
        for (size_t i = 0; i < r.counts.size(); ++i) {
            const CountsRow& c = r.counts[i];
            EXPECT_EQ(file[i + 1], CountsLine(c));
            EXPECT_EQ(c.t, int64_t(60 * i)) << "one row a minute of the soak's play";
            EXPECT_GE(c.games, games);
            games = c.games;
            EXPECT_GT(c.objects, 0);
            EXPECT_GE(c.lives, c.objects);
            EXPECT_GE(c.allObjects, c.lives);
            EXPECT_GT(c.bodies, 0);
            EXPECT_GT(c.rssKb, 0);
        }
        EXPECT_LE(games, int64_t(r.games.size()));
        // The timeline's seconds go on over the games, one row each.
        const std::vector<std::string> seconds = Lines(timeline);
        ASSERT_GE(seconds.size(), 2u);
        for (size_t i = 1; i < seconds.size(); ++i)
            ASSERT_EQ(seconds[i].substr(0, seconds[i].find(',')), std::to_string(i - 1));
    }
}

// A row each minute from 0 to `minutes` at 100 MB, changed by `edit`.
template <class F>
std::vector<CountsRow> Rows(int64_t minutes, F edit) {
    std::vector<CountsRow> rows;
    for (int64_t m = 0; m <= minutes; ++m) {
        CountsRow c;
        c.t = 60 * m;
        c.rssKb = 100 * 1024;
        edit(m, c.rssKb);
        rows.push_back(c);
    }
    return rows;
}

TEST(Soak, MemoryMayGrowTwoMegabytesAfterTheFirstHour) {
    struct Case {
        const char* what;
        std::vector<CountsRow> rows;
        bool flagged;
    };
    const Case cases[] = {
        {"steady", Rows(600, [](int64_t, int64_t&) {}), false},
        {"grows in the first hour only",
         Rows(600, [](int64_t m, int64_t& kb) { kb += std::min<int64_t>(m, 60) * 500; }), false},
        {"2 MB over its value at 1:00", Rows(600, [](int64_t m, int64_t& kb) { kb += m >= 300 ? 2048 : 0; }),
         false},
        {"2 MB and a page", Rows(600, [](int64_t m, int64_t& kb) { kb += m >= 300 ? 2052 : 0; }), true},
        {"creeps 4 KiB a minute", Rows(600, [](int64_t m, int64_t& kb) { kb += m * 4; }), true},
        {"falls after 1:00 and climbs back past it",
         Rows(600, [](int64_t m, int64_t& kb) { kb += m == 60   ? 0
                                                      : m < 300 ? -4096
                                                                : 2100; }), true},
        {"one spike in the last minute", Rows(600, [](int64_t m, int64_t& kb) { kb += m == 600 ? 3000 : 0; }),
         true},
        {"a short run is judged after its first third",
         Rows(30, [](int64_t m, int64_t& kb) { kb += m > 10 ? 3000 : 0; }), true},
        {"a short run growing in its first third only",
         Rows(30, [](int64_t m, int64_t& kb) { kb += m >= 10 ? 3000 : 0; }), false},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> grew = MemoryGrowth(c.rows, kSoakRssAllowanceKb);
        EXPECT_EQ(grew.size(), c.flagged ? 1u : 0u) << c.what << ": " << ::testing::PrintToString(grew);
    }
}

}  // namespace
}  // namespace cattery
