// The shop's first loop as a player plays it, through the real program: from a fresh save, walk onto
// the room zone and pay it, choose two parents in the panel and confirm, wait for the litter and collect
// it, walk around the room to the bed zone, pay it and unload onto the new bed. The game is then killed
// with SIGKILL at a random moment after the unload, and what the reopened save and a second run show
// must be what the first run had.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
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

using test::TempDir;

// The first run's script; times are seconds of play. The room zone stands at (-2.7, 0), open on its -z
// side; the first bed zone, revealed by the first room, behind it at (-4, 4.6).
constexpr const char* kLoop = R"(# pay the room zone; the room appears around the player and its panel opens
{"at": 0.1, "walk_to": [-2.7, 0]}
# father: the first cell, mother: the second; the mix shows; confirm
{"at": 4.0, "tap": "UIRoot/GeneticPanel/Sheet/List/Content/Cell0"}
{"at": 4.5, "tap": "UIRoot/GeneticPanel/Sheet/List/Content/Cell1"}
{"at": 5.5, "tap": "UIRoot/GeneticPanel/Sheet/Select"}
# stand in the room while the parents court and the litter arrives, then leave by the open side
{"at": 20.0, "walk_to": [-2.7, -3.2]}
{"at": 23.0, "walk_to": [1.2, -3.2]}
{"at": 26.0, "walk_to": [1.2, 4.2]}
# onto the bed zone: pay it; the bed appears and takes the carried pets
{"at": 30.0, "walk_to": [-4, 4.2]}
{"at": 36.0, "walk_to": [-1.0, 6.5]}
)";

std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, ',');)
        out.push_back(part);
    return out;
}

nlohmann::json ReadJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in);
}

TEST(FirstLoop, PlayedThroughKilledAfterTheUnloadAndFoundAgain) {
    TempDir dir;
    const auto save = dir / "save.db";
    const auto script = dir / "loop.jsonl";
    std::ofstream(script) << kLoop;

    // A headless run far longer than the script; it is killed well before its end.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const std::string s = save.string(), sc = script.string();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(CATTERY_BINARY, CATTERY_BINARY, "sim", "--save", s.c_str(), "--seed", "7", "--script",
              sc.c_str(), "--minutes", "60", static_cast<char*>(nullptr));
        _exit(127);
    }

    // Follow the run through the save, read while it writes, until the bed holds the unloaded pets and
    // the hands are empty; then let it go on for a random number of further looks and kill it. From the
    // moment the bed exists every pet is either in the hands or on the bed, in every committed state.
    std::mt19937 rng(std::random_device{}());
    int extraLooks = -1;
    bool unloaded = false;
    int collected = -1;  // hands + bed, once the bed exists
    for (int look = 0; look < 200000; ++look) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) FAIL() << "the game ended before it was killed";
        try {
            const auto store = PrefsStore::OpenReadOnly(save);
            if (store->HasKey("petnum_bed1")) {
                const std::string hands = store->GetString("carrypets");
                const int inHands = hands.empty() ? 0 : int(Split(hands).size());
                const int now = store->GetInt("petnum_bed1") + inHands;
                if (collected < 0) collected = now;
                ASSERT_EQ(now, collected) << "a pet went missing between the hands and the bed";
                unloaded = store->GetInt("petnum_bed1") > 0 && inHands == 0;
            }
        } catch (const std::exception&) {
            continue;  // the first commit may not be there yet
        }
        if (unloaded && extraLooks < 0) extraLooks = std::uniform_int_distribution<int>(0, 40)(rng);
        if (unloaded && extraLooks-- == 0) break;
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended on its own";
    ASSERT_TRUE(unloaded) << "the loop never reached the unload";

    // What the killed game left.
    const auto store = PrefsStore::OpenReadOnly(save);
    EXPECT_EQ(store->GetString("Money"), "20") << "200 - 100 for the room - 80 for the bed";
    EXPECT_EQ(store->GetString("currBuildValue_room1"), "100");
    EXPECT_EQ(store->GetString("currBuildValue_bed1"), "80");
    EXPECT_EQ(store->GetInt("选主room1"), 1);
    const std::string baby = store->GetString("babytexroom1");
    EXPECT_EQ(baby, "01") << "the first two cells are the codes 0 and 1";
    const int32_t onBed = store->GetInt("petnum_bed1");
    EXPECT_EQ(onBed, std::min(collected, 8)) << "every collected pet went onto the bed, up to its 8 places";
    EXPECT_GE(collected, 1);
    for (int32_t slot = 0; slot < onBed; ++slot)
        EXPECT_EQ(store->GetString("pet_" + std::to_string(slot) + "bed1"), baby) << "slot " << slot;
    const int32_t waiting = store->GetInt("崽子数量room1");
    EXPECT_GE(waiting, 0);
    EXPECT_LE(waiting, 10);
    const std::string carried = store->GetString("carrypets");

    // A second run finds all of it.
    const auto dump = dir / "dump.json";
    const auto second =
        testing::Cattery("sim --save " + save.string() + " --frames 2 --dump " + dump.string());
    ASSERT_EQ(second.status, 0) << second.out;
    const nlohmann::json d = ReadJson(dump);
    EXPECT_EQ(d["money"], "20");
    ASSERT_EQ(d["beds"].size(), 1u) << d.dump(2);
    EXPECT_EQ(d["beds"][0]["savestr"], "bed1");
    EXPECT_EQ(d["beds"][0]["curPetCounts"], onBed);
    EXPECT_EQ(d["beds"][0]["cauPetCount"], onBed);
    ASSERT_EQ(d["rooms"].size(), 1u) << d.dump(2);
    EXPECT_EQ(d["rooms"][0]["state"], "LOVE") << "parents chosen: the room courts at once";
    EXPECT_EQ(d["rooms"][0]["babies"], waiting);
    EXPECT_EQ(d["carried"], nlohmann::json(carried.empty() ? std::vector<std::string>{} : Split(carried)));
    // Both zones have turned into their room and bed; what is on offer now is the next rooms and bed.
    std::vector<std::string> shown, all;
    for (const auto& z : d["zones"]) {
        all.push_back(z["savestr"]);
        if (z["shown"] == true) shown.push_back(z["savestr"]);
    }
    EXPECT_EQ(std::count(all.begin(), all.end(), "room1") + std::count(all.begin(), all.end(), "bed1"), 0)
        << d["zones"].dump();
    EXPECT_EQ(shown, (std::vector<std::string>{"room2", "room3", "bed2"})) << d["zones"].dump();
}

}  // namespace
}  // namespace cattery
