// The autoplay killed with SIGKILL again and again on one save, each kill on a journal line its seed
// picks, until a run finishes the small fixture shop. After each kill the save passes integrity_check
// and the game's invariants, holds the state of one of the last two journaled frames, has paid no zone
// less than before, and reopens with the carried stack, the floor cash, the babies and the bed pets as
// saved. scripts/kills is the long version of this on the main shop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "../platform/prefs/PrefsTestSupport.h"
#include "RunCattery.h"
#include "app/SaveInvariants.h"
#include "platform/prefs/PrefsStore.h"

namespace cattery {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using Json = nlohmann::json;

const std::string kShop = std::string(CATTERY_TEST_FIXTURES) + "/scenes/autoplay_shop.json";

// One autoplay run with its journal on a pipe.
class KilledRun {
public:
    KilledRun(const fs::path& save, int seed, const fs::path& log) {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(out, 2);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            const std::string s = save.string(), seedText = std::to_string(seed),
                              journal = fmt::format("/dev/fd/{}", fds[1]);
            execl(CATTERY_BINARY, CATTERY_BINARY, "sim", "--autoplay", "--save", s.c_str(), "--scene",
                  kShop.c_str(), "--seed", seedText.c_str(), "--minutes", "15", "--journal", journal.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        fd_ = fds[0];
    }
    ~KilledRun() {
        if (pid_ > 0) Kill();
    }

    // Reads journal lines until `count` are in (true) or the pipe ends (false).
    bool ReadUntil(size_t count) {
        char chunk[1 << 16];
        while (lines_.size() < count) {
            const ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            for (ssize_t i = 0; i < n; ++i) {
                if (chunk[i] != '\n') {
                    partial_ += chunk[i];
                    continue;
                }
                lines_.push_back(Json::parse(partial_, nullptr, false));
                partial_.clear();
            }
        }
        return true;
    }
    // SIGKILL, then what it wrote before it died.
    void Kill() {
        kill(pid_, SIGKILL);
        Wait();
    }
    // The exit status once the run ends; the journal is read to its end first, so that a run blocked
    // on a full pipe can end.
    int Wait() {
        ReadUntil(SIZE_MAX);
        close(fd_);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::vector<Json>& lines() const { return lines_; }
    const std::string& partial() const { return partial_; }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string partial_;
    std::vector<Json> lines_;
};

// Two store items hold the same value; a float as the 32-bit float it is.
bool Same(const Json& a, const Json& b) {
    if (a.is_null() || b.is_null()) return a.is_null() && b.is_null();
    if (a["kind"] != b["kind"]) return false;
    if (a["kind"] == "float" && a["value"].is_number() && b["value"].is_number())
        return static_cast<float>(a["value"].get<double>()) == static_cast<float>(b["value"].get<double>());
    return a["value"] == b["value"];
}

// The last journal frame whose state (`before` and the lines up to it) the store holds: -1 for the
// state before the first line, -2 for none.
int64_t LastMatch(const Json& before, const std::vector<Json>& lines, const Json& disk) {
    Json cur = before;
    auto item = [](const Json& j, const std::string& k) { return j.contains(k) ? j[k] : Json(); };
    auto whole = [&] {
        for (const auto& [k, v] : cur.items())
            if (!Same(v, item(disk, k))) return false;
        for (const auto& [k, v] : disk.items())
            if (!cur.contains(k)) return false;
        return true;
    };
    int64_t match = whole() ? -1 : -2;
    for (const Json& line : lines) {
        if (line.value("reset", false)) cur = Json::object();
        for (const auto& [k, v] : line["set"].items())
            cur[k] = v;
        if (whole()) match = line["n"].get<int64_t>();
    }
    return match;
}

Json StoreOf(const fs::path& save) {
    return Json::parse(PrefsStore::OpenReadOnly(save)->DumpJson());
}

int64_t Paid(const Json& store, const std::string& key) {
    return store.contains(key) ? std::stoll(store[key]["value"].get<std::string>()) : 0;
}

// A one-frame run of a copy of the save: its dump against the store it started from.
void ExpectReopensAsSaved(const fs::path& save, const fs::path& dir, const Json& disk) {
    const fs::path copy = dir / "reopen.db", dump = dir / "reopen.json";
    testing::CopySave(save, copy);
    const auto r = testing::Cattery(
        fmt::format("sim --save {} --scene {} --frames 1 --dump {}", copy.string(), kShop, dump.string()));
    ASSERT_EQ(r.status, 0) << r.out;
    std::ifstream in(dump);
    const Json d = Json::parse(in, nullptr, false);
    ASSERT_TRUE(d.is_object());
    const std::string carried =
        disk.contains("carrypets") ? disk["carrypets"]["value"].get<std::string>() : "";
    std::vector<std::string> want;
    for (size_t at = 0; !carried.empty() && at <= carried.size();) {
        const size_t comma = std::min(carried.find(',', at), carried.size());
        want.push_back(carried.substr(at, comma - at));
        at = comma + 1;
    }
    EXPECT_EQ(d["carried"], Json(want)) << "the carried stack as saved";
    EXPECT_EQ(d["cash"].size(), disk.contains("floorcash") ? disk["floorcash"]["value"].get<size_t>() : 0u)
        << "the floor cash as saved";
    for (const Json& room : d["rooms"]) {
        const std::string key = "崽子数量" + room["savestr"].get<std::string>();
        if (disk.contains(key)) {
            EXPECT_EQ(room["babies"], disk[key]["value"]) << key;
        }
    }
    for (const Json& bed : d["beds"]) {
        const std::string key = "petnum_" + bed["savestr"].get<std::string>();
        if (disk.contains(key)) {
            EXPECT_EQ(bed["curPetCounts"], disk[key]["value"]) << key;
        }
    }
}

TEST(Kills, EightKillsLoseAtMostTwoFramesAndTheShopStillFinishes) {
    TempDir dir;
    const fs::path save = dir / "save.db", check = dir / "check.db", log = dir / "run.log";
    const int32_t places = BedPlaces();
    std::mt19937 rng(2026);
    Json before = Json::object();
    for (int kill = 0; kill <= 8; ++kill) {
        SCOPED_TRACE(fmt::format("run {}", kill + 1));
        const int seed = int(rng() % 1000);
        KilledRun run(save, seed, log);
        bool finished = false;
        if (kill < 8) {
            const size_t at = std::uniform_int_distribution<size_t>(1, 500)(rng);
            ASSERT_TRUE(run.ReadUntil(at)) << "the run ended before its kill at line " << at << ":\n"
                                           << test::ReadBytes(log);
            run.Kill();
        } else {
            ASSERT_EQ(run.Wait(), 0) << test::ReadBytes(log);
            finished = true;
        }
        const std::string out = test::ReadBytes(log);
        EXPECT_EQ(out.find("error"), std::string::npos) << out;
        ASSERT_TRUE(run.partial().empty()) << "a line cut short: " << run.partial();
        for (size_t i = 0; i < run.lines().size(); ++i)
            ASSERT_EQ(run.lines()[i].value("n", -1), int64_t(i)) << run.lines()[i];

        testing::CopySave(save, check);
        EXPECT_EQ(PrefsStore::CheckIntegrity(check), std::vector<std::string>{});
        const Json disk = StoreOf(check);
        EXPECT_EQ(CheckSaveInvariants(*PrefsStore::OpenReadOnly(check), places), std::vector<std::string>{});
        // A run that ends by itself has everything on disk.
        const int64_t last = int64_t(run.lines().size()) - 1;
        const int64_t match = LastMatch(before, run.lines(), disk);
        ASSERT_GE(match, -1) << "the store holds no journaled frame's state";
        EXPECT_LE(last - match, finished ? 0 : 2) << "frames lost";
        for (const auto& [key, item] : before.items())
            if (key.starts_with("currBuildValue_")) {
                EXPECT_GE(Paid(disk, key), Paid(before, key)) << key;
            }
        ExpectReopensAsSaved(save, dir.Path(), disk);
        if (HasFailure()) return;
        before = disk;
    }
    // Every zone of the fixture paid at the end.
    for (const auto& [zone, price] : {std::pair{"room1", 100}, {"bed1", 80}, {"room2", 250}})
        EXPECT_EQ(Paid(before, fmt::format("currBuildValue_{}", zone)), price) << zone;
}

}  // namespace
}  // namespace cattery
