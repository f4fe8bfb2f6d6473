// Sales through the real program: customers buy the pets on the bed, spill their cash, and every sale
// ends as 50 in the money once its pickups are collected, across a game killed at any moment. In every
// state the save holds once the bed is paid, the money and the cash still owed add up to what the
// pets sold so far paid:  Money + 10 x floorcash = 20 + 50 x sold.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/prefs/PrefsTestSupport.h"
#include "RunCattery.h"
#include "platform/prefs/PrefsStore.h"

namespace cattery {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using Json = nlohmann::json;

// Left after the room (100) and the bed (80) are paid from the first 200.
constexpr int64_t kAfterBuilding = 20;
constexpr int64_t kPerSale = 50;  // five pickups of 10

// The first loop (see FirstLoopTest): pay the room, choose parents, collect the litter, pay the bed
// and unload onto it; checked before the first customer can have come in (the spawner's first try is
// at least 3 s after the bed appears at about 31.5 s).
constexpr const char* kStockTheBed = R"({"at": 0.1, "walk_to": [-2.7, 0]}
{"at": 4.0, "tap": "UIRoot/GeneticPanel/Sheet/List/Content/Cell0"}
{"at": 4.5, "tap": "UIRoot/GeneticPanel/Sheet/List/Content/Cell1"}
{"at": 5.5, "tap": "UIRoot/GeneticPanel/Sheet/Select"}
{"at": 20.0, "walk_to": [-2.7, -3.2]}
{"at": 23.0, "walk_to": [1.2, -3.2]}
{"at": 26.0, "walk_to": [1.2, 4.2]}
{"at": 30.0, "walk_to": [-4, 4.2]}
{"at": 33.5, "expect": {"carried": 0, "money": 20, "floorcash": 0, "cash": 0, "customers": 0}}
)";

int64_t Money(const PrefsStore& s) {
    return std::stoll(s.GetString("Money"));
}

Json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    return Json::parse(in, nullptr, false);
}

std::string Write(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text;
    return file.string();
}

// A walk over every point in turn, `each` seconds apart from `from` on, then a check at the end.
std::string WalkOver(const Json& points, double from, double each, const std::string& endCheck) {
    std::string s;
    double at = from;
    for (const Json& p : points) {
        s += fmt::format("{{\"at\": {}, \"walk_to\": [{}, {}]}}\n", at, p[0].get<double>(),
                         p[2].get<double>());
        at += each;
    }
    if (!endCheck.empty()) s += fmt::format("{{\"at\": {}, \"expect\": {}}}\n", at + 1.0, endCheck);
    return s;
}

// Runs sim on `save` for at most `minutes` of play and kills it with SIGKILL once `ready` holds for the
// save as committed, a random 0 to 40 further looks later. `watch` sees every committed state. False when the
// game ended first or `ready` never held.
bool RunAndKill(const fs::path& save, const std::string& script, int seed, double minutes,
                const std::function<bool(const PrefsStore&)>& ready,
                const std::function<void(const PrefsStore&)>& watch, std::string& why) {
    const pid_t pid = fork();
    if (pid < 0) {
        why = "fork failed";
        return false;
    }
    if (pid == 0) {
        const std::string s = save.string(), seedText = std::to_string(seed),
                          length = std::to_string(minutes);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(CATTERY_BINARY, CATTERY_BINARY, "sim", "--save", s.c_str(), "--seed", seedText.c_str(),
              "--script", script.c_str(), "--minutes", length.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::mt19937 rng(std::random_device{}());
    int extra = -1;
    for (int look = 0; look < 400000; ++look) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            why = "the game ended before it was killed";
            return false;
        }
        std::unique_ptr<PrefsStore> store;
        try {
            store = PrefsStore::OpenReadOnly(save);
        } catch (const std::exception&) {
            continue;  // the first commit may not be there yet
        }
        watch(*store);
        if (::testing::Test::HasFatalFailure()) break;
        if (extra < 0 && ready(*store)) extra = std::uniform_int_distribution<int>(0, 40)(rng);
        if (extra >= 0 && extra-- == 0) break;
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (extra >= 0 || !WIFSIGNALED(status)) {
        why = extra >= 0 ? "the moment to kill never came" : "the game ended on its own";
        return false;
    }
    return true;
}

// A short run of a copy of the save (the save itself is left as it is), and its dump.
Json Peek(const fs::path& save, const fs::path& dir, int seed) {
    const fs::path copy = dir / "peek.db", dump = dir / "peek.json";
    testing::CopySave(save, copy);
    const auto r = testing::Cattery(
        fmt::format("sim --save {} --seed {} --frames 2 --dump {}", copy.string(), seed, dump.string()));
    EXPECT_EQ(r.status, 0) << r.out;
    return ReadJson(dump);
}

// A save as a killed game leaves it after its bed was paid, with `owed` pickups of a sale not yet
// collected and nothing on the bed (so no customer buys meanwhile).
void SaveWithOwedCash(const fs::path& save, int32_t owed) {
    auto s = PrefsStore::Open(save);
    s->SetInt("Level", 1);
    s->SetString("Money", std::to_string(kAfterBuilding));
    s->SetString("currBuildValue_room1", "100");
    s->SetString("currBuildValue_bed1", "80");
    // The reveal flags as the first run left them ("un1" and "uns1" are their markers).
    for (const char* k : {"un0", "un1", "un2", "uns0", "uns1", "uns2", "uns3", "uns4"})
        s->SetInt(k, std::string_view(k) == "un0" || std::string_view(k) == "uns0" ? 1 : 0);
    s->SetInt("floorcash", owed);
    ASSERT_TRUE(s->Flush());
}

// Without customers: a game killed while the player collects a sale's cash; the next start lays the
// rest out again beside the bed and collecting it brings the money to the sale's full 50.
TEST(SaleLoop, CashOfAKilledGameLiesAgainBesideTheBedAndPaysInFull) {
    TempDir dir;
    const fs::path save = dir / "save.db";
    SaveWithOwedCash(save, 5);

    const Json first = Peek(save, dir.Path(), 3);
    ASSERT_EQ(first["beds"].size(), 1u) << first.dump(2);
    ASSERT_EQ(first["cash"].size(), 5u) << "the owed pickups lie again: " << first["cash"].dump();
    const Json& bed = first["beds"][0]["position"];
    for (const Json& c : first["cash"]) {
        const double dx = c[0].get<double>() - bed[0].get<double>(),
                     dz = c[2].get<double>() - bed[2].get<double>();
        EXPECT_LT(std::hypot(dx, dz), 3.2) << "beside the bed: " << c;
        EXPECT_GT(std::hypot(dx, dz), 1.5) << "clear of the bed: " << c;
    }

    // The same start (same seed) walking over them, killed after the first pickup is in.
    const std::string collect = Write(dir / "collect.jsonl", WalkOver(first["cash"], 0.2, 2.5, ""));
    std::string why;
    const bool killed = RunAndKill(
        save, collect, 3, 10, [](const PrefsStore& s) { return Money(s) > kAfterBuilding; },
        [](const PrefsStore& s) {
            if (!s.HasKey("Money")) return;
            ASSERT_EQ(Money(s) + 10 * s.GetInt("floorcash"), kAfterBuilding + kPerSale)
                << "money " << Money(s) << ", owed " << s.GetInt("floorcash");
        },
        why);
    ASSERT_TRUE(killed) << why;
    int32_t owed = 0;
    {
        const auto s = PrefsStore::OpenReadOnly(save);
        owed = s->GetInt("floorcash");
        EXPECT_EQ(Money(*s) + 10 * owed, kAfterBuilding + kPerSale);
        EXPECT_LT(owed, 5);
    }

    // What is still owed lies again, and is collected.
    const Json second = Peek(save, dir.Path(), 5);
    ASSERT_EQ(second["cash"].size(), size_t(owed)) << second["cash"].dump();
    const std::string rest =
        Write(dir / "rest.jsonl",
              WalkOver(second["cash"], 0.2, 2.5, R"({"money": 70, "floorcash": 0, "cash": 0})"));
    const auto r = testing::Cattery(fmt::format("sim --save {} --seed 5 --minutes {} --script {}",
                                                save.string(), (0.2 + 2.5 * owed + 2.0) / 60.0, rest));
    EXPECT_EQ(r.status, 0) << r.out;
    const auto s = PrefsStore::OpenReadOnly(save);
    EXPECT_EQ(Money(*s), kAfterBuilding + kPerSale);
    EXPECT_EQ(s->GetInt("floorcash"), 0);
}

// With customers: from a fresh save the bed is stocked; in the next start customers come and buy while
// the player stands aside, and the game is killed after a sale, its cash still owed; after the restart
// that cash lies again beside the bed, and walking over every pickup the dump lists brings the money to
// 20 + 50 for each pet sold.
TEST(SaleLoop, CustomersBuyAndEverySalePaysFiftyAcrossAKill) {
    TempDir dir;
    const fs::path save = dir / "save.db";

    // The loop up to the unload; stopped before the first customer comes in.
    const std::string stock = Write(dir / "stock.jsonl", kStockTheBed);
    const auto built = testing::Cattery(
        fmt::format("sim --save {} --seed 7 --script {} --minutes {}", save.string(), stock, 34.0 / 60.0));
    ASSERT_EQ(built.status, 0) << built.out;
    int32_t stocked = 0;
    {
        const auto s = PrefsStore::OpenReadOnly(save);
        stocked = s->GetInt("petnum_bed1");
        ASSERT_GE(stocked, 1);
        ASSERT_EQ(Money(*s), kAfterBuilding);
        ASSERT_EQ(s->GetInt("floorcash"), 0);
    }
    auto sold = [&](const PrefsStore& s) { return int64_t(stocked - s.GetInt("petnum_bed1")); };

    // Customers buy; the player stands by the wall and collects nothing. In every state the sums hold.
    const std::string aside = Write(dir / "aside.jsonl", R"({"at": 0.1, "walk_to": [8, -6]})"
                                                         "\n");
    std::string why;
    const bool killed = RunAndKill(
        save, aside, 8, 3, [&](const PrefsStore& s) { return sold(s) >= 1 && s.GetInt("floorcash") > 0; },
        [&](const PrefsStore& s) {
            ASSERT_EQ(Money(s) + 10 * s.GetInt("floorcash"), kAfterBuilding + kPerSale * sold(s))
                << "sold " << sold(s) << ", money " << Money(s) << ", owed " << s.GetInt("floorcash");
        },
        why);
    // Needs customers that buy: without them no pet ever leaves the bed and the run ends unkilled.
    ASSERT_TRUE(killed) << why;
    int64_t soldBefore = 0;
    int64_t money = 0;
    int32_t owed = 0;
    {
        const auto s = PrefsStore::OpenReadOnly(save);
        soldBefore = sold(*s);
        money = Money(*s);
        owed = s->GetInt("floorcash");
        EXPECT_GE(soldBefore, 1);
        EXPECT_EQ(money + 10 * owed, kAfterBuilding + kPerSale * soldBefore);
    }

    // The restart lays the owed cash out again beside the bed before any customer comes.
    const Json peek = Peek(save, dir.Path(), 9);
    ASSERT_EQ(peek["cash"].size(), size_t(owed)) << peek["cash"].dump();
    ASSERT_EQ(peek["beds"].size(), 1u);
    EXPECT_EQ(peek["beds"][0]["curPetCounts"], stocked - soldBefore);

    // Collect it all, in the same start; customers go on buying meanwhile, and what they spill is owed.
    // The player stood aside by the far wall: the walk back to the bed gets its own few seconds.
    const std::string collect = Write(
        dir / "collect.jsonl",
        fmt::format(R"({{"at": 0.2, "walk_to": [{}, {}]}})"
                    "\n",
                    peek["cash"][0][0].get<double>(), peek["cash"][0][2].get<double>()) +
            WalkOver(peek["cash"], 4.0, 2.5, fmt::format(R"({{"money_at_least": {}}})", money + 10 * owed)));
    const auto r = testing::Cattery(fmt::format("sim --save {} --seed 9 --minutes {} --script {}",
                                                save.string(), (4.0 + 2.5 * owed + 2.0) / 60.0, collect));
    EXPECT_EQ(r.status, 0) << r.out;
    const auto s = PrefsStore::OpenReadOnly(save);
    EXPECT_EQ(Money(*s) + 10 * s->GetInt("floorcash"), kAfterBuilding + kPerSale * sold(*s))
        << "sold " << sold(*s);
    EXPECT_GE(Money(*s), kAfterBuilding + kPerSale * soldBefore)
        << "every sale before the kill is in the money";
}

// The same seed plays the same shop: customers' templates, names, spots, walks and cash fall alike;
// another seed does not.
TEST(SaleLoop, ASeedReplaysTheCustomersExactly) {
    TempDir dir;
    const std::string stock = Write(dir / "stock.jsonl", kStockTheBed);
    auto run = [&](int seed, const char* name) {
        const fs::path dump = dir / name;
        const auto r = testing::Cattery(fmt::format(
            "sim --memory --seed {} --script {} --minutes 1.0 --dump {}", seed, stock, dump.string()));
        EXPECT_EQ(r.status, 0) << r.out;
        return ReadJson(dump);
    };
    const Json a = run(11, "a.json"), b = run(11, "b.json"), c = run(12, "c.json");
    ASSERT_GE(a["customers"].size(), 1u);
    ASSERT_GE(a["cash"].size(), 1u) << "something was sold";
    EXPECT_EQ(a["customers"], b["customers"]);
    EXPECT_EQ(a["cash"], b["cash"]);
    EXPECT_NE(a["customers"], c["customers"]);
}

}  // namespace
}  // namespace cattery
