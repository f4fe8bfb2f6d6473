// The bot plays a small shop through the real program: from an empty save to every zone paid, writing
// its timeline; and killed with SIGKILL at a moment its seed picks, the save it leaves is whole and a
// restart from it plays on to the end. The fixture shop has the main shop's mechanics (a room, a bed,
// customers, cash) and one more room zone that only sales can pay for.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/prefs/PrefsTestSupport.h"
#include "RunCattery.h"
#include "app/CommandLine.h"
#include "app/SaveInvariants.h"
#include "platform/prefs/PrefsStore.h"

namespace cattery {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using Json = nlohmann::json;

const std::string kShop = std::string(CATTERY_TEST_FIXTURES) + "/scenes/autoplay_shop.json";
// The fixture's zones and what each costs.
const std::map<std::string, int64_t> kZones = {{"room1", 100}, {"bed1", 80}, {"room2", 250}};

std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, ',');)
        out.push_back(part);
    return out;
}

int64_t Stored64(const PrefsStore& s, const std::string& key) {
    const std::string v = s.GetString(key);
    return v.empty() ? 0 : std::stoll(v);
}

// The store's invariants in any committed state (money never below 0, the bed's count within its
// places with every slot below it filled, ...), and the paid amounts within their prices.
void ExpectWhole(const PrefsStore& s, int32_t places) {
    EXPECT_EQ(CheckSaveInvariants(s, places), std::vector<std::string>{});
    for (const auto& [zone, price] : kZones)
        EXPECT_LE(Stored64(s, "currBuildValue_" + zone), price) << zone;
}

std::string Autoplay(const fs::path& save, int seed, const fs::path& timeline = {}) {
    std::string args =
        fmt::format("sim --autoplay --save {} --scene {} --seed {} --minutes 15", save.string(), kShop, seed);
    if (!timeline.empty()) args += " --timeline " + timeline.string();
    return args;
}

TEST(Autoplay, PlaysTheShopFromAnEmptySaveToTheEndWithItsTimeline) {
    TempDir dir;
    const fs::path save = dir / "save.db", timeline = dir / "timeline.csv";
    const auto r = testing::Cattery(Autoplay(save, 4, timeline));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("finished at"), std::string::npos) << r.out;

    const auto s = PrefsStore::OpenReadOnly(save);
    for (const auto& [zone, price] : kZones)
        EXPECT_EQ(Stored64(*s, "currBuildValue_" + zone), price) << zone;
    EXPECT_EQ(s->GetInt("选主room1"), 1) << "parents were chosen through the panel";

    // One row a second from 0, each figure where it should be; the counters only grow.
    const std::vector<std::string> rows = Lines(timeline);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], "t,money,earned,born,carried,onbeds,sold,customers,helpers,zones");
    std::vector<int64_t> last(10, 0);
    for (size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string> f = Split(rows[i]);
        ASSERT_EQ(f.size(), 10u) << rows[i];
        std::vector<int64_t> v;
        for (const std::string& x : f)
            v.push_back(std::stoll(x));
        EXPECT_EQ(v[0], int64_t(i - 1)) << "one row a second: " << rows[i];
        EXPECT_GE(v[1], 0) << rows[i];
        for (size_t k : {2u, 3u, 6u, 9u})
            EXPECT_GE(v[k], last[k]) << "column " << k << " only grows: " << rows[i];
        EXPECT_LE(v[6], v[3]) << "no more sold than born: " << rows[i];
        last = v;
    }
    EXPECT_EQ(rows[1], "0,200,0,0,0,0,0,0,0,0") << "an empty save";
    EXPECT_EQ(last[9], int64_t(kZones.size())) << "every zone became its room or bed";
    EXPECT_GE(last[6], 5) << "room2 (250) is paid from sales of 50";
    EXPECT_GE(last[2], 250);

    const std::vector<std::string> acts = Lines(fs::path(timeline.string() + ".activity.csv"));
    ASSERT_EQ(acts.size(), rows.size());
    EXPECT_EQ(acts[0], "t,activity");
    std::map<std::string, int> seen;
    for (size_t i = 1; i < acts.size(); ++i) {
        const std::vector<std::string> f = Split(acts[i]);
        ASSERT_EQ(f.size(), 2u) << acts[i];
        EXPECT_EQ(f[0], std::to_string(i - 1));
        ++seen[f[1]];
    }
    for (const char* a : {"walk_zone", "collecting", "carrying", "cash"})
        EXPECT_GT(seen[a], 0) << a << " never took most of a second";
}

// Several games side by side in one process play exactly as each does alone, and the spread is theirs.
TEST(Autoplay, SeedsSideBySidePlayAsEachAlone) {
    const auto all =
        testing::Cattery(fmt::format("sim --autoplay --memory --scene {} --seed 5 --seeds 3", kShop));
    ASSERT_EQ(all.status, 0) << all.out;
    for (int seed = 5; seed < 8; ++seed) {
        const auto one =
            testing::Cattery(fmt::format("sim --autoplay --memory --scene {} --seed {}", kShop, seed));
        ASSERT_EQ(one.status, 0) << one.out;
        const std::string first = one.out.substr(0, one.out.find('\n'));
        EXPECT_NE(all.out.find(fmt::format("seed {}: {}", seed, first)), std::string::npos)
            << "alone: " << first << "\nside by side:\n"
            << all.out;
    }
    EXPECT_NE(all.out.find("3 of 3 finished"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("stuck: 0 customers, 0 helpers"), std::string::npos) << all.out;
}

// A copy of the save (with its write-ahead log) started for two frames, and its dump.
Json Peek(const fs::path& save, const fs::path& dir) {
    const fs::path copy = dir / "peek.db", dump = dir / "peek.json";
    testing::CopySave(save, copy);
    const auto r = testing::Cattery(
        fmt::format("sim --save {} --scene {} --frames 2 --dump {}", copy.string(), kShop, dump.string()));
    EXPECT_EQ(r.status, 0) << r.out;
    std::ifstream in(dump);
    return Json::parse(in, nullptr, false);
}

class AutoplayKilled : public ::testing::TestWithParam<int> {};

// Seconds of play the run's timeline holds so far (it is written a row a second as they pass).
int PlayedSeconds(const fs::path& timeline) {
    const size_t rows = Lines(timeline).size();
    return rows > 1 ? int(rows) - 2 : -1;
}

// The seed picks the second of play the game dies in (the fixture's game lasts about 40 s).
TEST_P(AutoplayKilled, AtAnyMomentLeavesAWholeSaveAndARestartFinishes) {
    const int seed = GetParam();
    TempDir dir;
    const fs::path save = dir / "save.db";
    const int32_t places = BedPlaces();
    std::mt19937 rng{static_cast<uint32_t>(seed)};
    const int killAt = std::uniform_int_distribution<int>(1, 34)(rng);
    const fs::path timeline = dir / "timeline.csv";

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const std::string s = save.string(), seedText = std::to_string(seed);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        const std::string t = timeline.string();
        execl(CATTERY_BINARY, CATTERY_BINARY, "sim", "--autoplay", "--save", s.c_str(), "--scene",
              kShop.c_str(), "--seed", seedText.c_str(), "--minutes", "15", "--timeline", t.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    std::map<std::string, int64_t> paid;
    std::string lastState;
    int changes = 0;
    bool ended = false;
    int played = -1;
    for (int look = 0; look < 2000000 && (played = PlayedSeconds(timeline)) < killAt; ++look) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::unique_ptr<PrefsStore> s;
        try {
            s = PrefsStore::OpenReadOnly(save);
        } catch (const std::exception&) {
            continue;  // the first commit may not be there yet
        }
        const std::string state = s->DumpJson();
        if (state == lastState) continue;
        lastState = state;
        ++changes;
        ExpectWhole(*s, places);
        for (const auto& [zone, price] : kZones) {
            const int64_t now = Stored64(*s, "currBuildValue_" + zone);
            EXPECT_GE(now, paid[zone]) << zone << ": a paid amount went down";
            paid[zone] = now;
        }
        if (::testing::Test::HasFailure()) break;
    }
    if (!ended) {
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    ASSERT_FALSE(::testing::Test::HasFailure());
    ASSERT_FALSE(ended) << "the game ended before the moment to kill it (" << played << " of " << killAt
                        << " s)";
    ASSERT_GT(changes, 0) << "no committed state was seen";

    // What the killed game left, as the next start finds it: the carried stack and the owed cash.
    std::string carried;
    int32_t owed = 0;
    {
        const auto s = PrefsStore::OpenReadOnly(save);
        ExpectWhole(*s, places);
        for (const auto& [zone, price] : kZones)
            EXPECT_GE(Stored64(*s, "currBuildValue_" + zone), paid[zone]) << zone;
        carried = s->GetString("carrypets");
        owed = s->GetInt("floorcash");
    }
    const Json peek = Peek(save, dir.Path());
    ASSERT_TRUE(peek.is_object());
    EXPECT_EQ(peek["carried"], Json(carried.empty() ? std::vector<std::string>{} : Split(carried)))
        << "nothing carried is lost";
    EXPECT_EQ(peek["cash"].size(), size_t(owed)) << "the owed cash lies again";

    // The restart plays on from there to the end.
    const auto r = testing::Cattery(Autoplay(save, seed + 1000));
    ASSERT_EQ(r.status, 0) << "killed at " << played << " s of play\n" << r.out;
    const auto s = PrefsStore::OpenReadOnly(save);
    ExpectWhole(*s, places);
    for (const auto& [zone, price] : kZones)
        EXPECT_EQ(Stored64(*s, "currBuildValue_" + zone), price) << zone;
}

INSTANTIATE_TEST_SUITE_P(Seeds, AutoplayKilled, ::testing::Values(3, 17, 42));

}  // namespace
}  // namespace cattery
