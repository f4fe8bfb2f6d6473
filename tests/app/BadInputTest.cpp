// Bad input to the cattery program, run as a child process: each row is what a user might give it and
// the exit status and message it must answer with. Whatever the row, the save beside it keeps its key
// and nothing in the folder is moved aside or deleted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../platform/prefs/PrefsTestSupport.h"
#include "RunCattery.h"
#include "platform/prefs/PrefsStore.h"
#include "support/TestFiles.h"

namespace cattery {
namespace {

using test::Listing;

namespace fs = std::filesystem;
using cattery::testing::Cattery;
using cattery::testing::RunResult;

std::string Repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Everything a row needs, in a folder of its own: a save holding "kept" = 7, bad scene files, a folder
// where a file belongs, a garbage save, and a save in a folder nobody may write.
class BadInput : public ::testing::Test {
protected:
    void SetUp() override {
        save = dir / "save.db";
        PrefsStore::Open(save)->SetInt("kept", 7);
        fs::create_directory(dir / "adir");
        // Nested far past the limits, as the loader's stack faults were found.
        Scene("deep_arrays.json", R"({ "type": "GameManager", "unlockcount": )" + Repeat("[", 70000) + "1" +
                                      Repeat("]", 70000) + " }");
        std::ofstream(dir / "deep_objects.json")
            << R"({ "objects": [ )" << Repeat(R"({ "name": "A", "children": [ )", 20000)
            << R"({ "name": "A" })" << Repeat(" ] }", 20000) << " ] }";
        Scene("huge_number.json", R"({ "type": "GameManager", "购买速度": 1e999 })");
        Scene("int_1e12.json", R"({ "type": "GameManager", "unlockcount": 1e12 })");
        test::WriteBytes(dir / "garbage.db", "this is no save");
        // The folder and the one inside it must let an unprivileged child in.
        fs::permissions(dir.Path(), fs::perms::all);
        fs::create_directory(dir / "ro");
        PrefsStore::Open(dir / "ro" / "save.db")->SetInt("kept", 7);
        fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
    }
    void TearDown() override { fs::permissions(dir / "ro", fs::perms::owner_all); }

    void Scene(const char* name, const std::string& component) {
        std::ofstream(dir / name) << R"({ "objects": [ { "name": "Shop", "components": [ )" << component
                                  << " ] } ] }";
    }

    // {dir} and {save} stand for the folder and the save.
    std::string Expand(std::string s) const {
        for (auto [from, to] :
             {std::pair<std::string, std::string>{"{dir}", dir.Path().string()}, {"{save}", save.string()}}) {
            for (size_t at; (at = s.find(from)) != std::string::npos;)
                s.replace(at, from.size(), to);
        }
        return s;
    }

    void ExpectNothingLost(const std::vector<std::string>& before) {
        auto store = PrefsStore::OpenReadOnly(save);
        EXPECT_EQ(store->GetInt("kept"), 7) << "the save lost its key";
        const std::vector<std::string> after = Listing(dir.Path());
        for (const std::string& name : before)
            EXPECT_TRUE(std::binary_search(after.begin(), after.end(), name)) << name << " is gone";
        for (const std::string& name : after)
            EXPECT_EQ(name.find("damaged"), std::string::npos) << name << " was moved aside";
        EXPECT_EQ(test::ReadBytes(dir / "garbage.db"), "this is no save");
    }

    test::TempDir dir;
    fs::path save;
};

struct Row {
    const char* args;
    int status;
    std::vector<std::string> message;  // parts, in any order
    // Run as a user without privileges (root writes through file permissions).
    bool unprivileged = false;
};

TEST_F(BadInput, EachInputGetsItsStatusAndMessageAndLosesNothing) {
    const Row rows[] = {
        // Counts and times.
        {"sim --memory --minutes 1e17", 2, {"--minutes 1e+17 at 120 frames a second is more frames than"}},
        {"sim --memory --minutes 1e15 --fps 10000", 2, {"more frames than a run can count"}},
        {"sim --memory --minutes nan", 2, {"--minutes needs a finite number, got \"nan\""}},
        {"sim --memory --minutes -1", 2, {"--minutes must be 0 or more"}},
        {"sim --memory --frames 99999999999999999999", 2, {"--frames: 99999999999999999999 is out of range"}},
        {"sim --memory --frames -5", 2, {"--frames must not be negative"}},
        {"sim --memory --fps inf", 2, {"--fps needs a finite number"}},
        {"sim --memory --seed 18446744073709551616", 2, {"--seed: 18446744073709551616 is out of range"}},
        {"shot --out {dir}/a.png --at nan", 2, {"--at needs a finite number"}},
        {"shot --out {dir}/a.png --size 99999999999x16", 2, {"--size: 99999999999 is out of range"}},
        {"play --quit-after inf", 2, {"--quit-after needs a finite number"}},
        {"short 99999999999999999999", 2, {"short: 99999999999999999999 is out of range"}},
        // Files that are folders.
        {"sim --memory --frames 1 --scene {dir}/adir", 1, {"{dir}/adir: is a folder, not a file"}},
        {"sim --memory --frames 1 --script {dir}/adir", 1, {"{dir}/adir: is a folder, not a script file"}},
        {"sim --memory --frames 1 --dump {dir}/adir", 1, {"--dump {dir}/adir: is a folder, not a file"}},
        {"shot --out {dir}/adir", 1, {"--out {dir}/adir: is a folder, not a file"}},
        {"sim --frames 1 --save {dir}/adir", 1, {"the save path {dir}/adir is not a regular file"}},
        // Scene files the loader refuses with the file and the place.
        {"sim --memory --frames 1 --scene {dir}/huge_number.json",
         1,
         {"{dir}/huge_number.json: line 1, column 91: the number 1e999 is out of range"}},
        {"sim --memory --frames 1 --scene {dir}/int_1e12.json",
         1,
         {"{dir}/int_1e12.json: object \"Shop\", component \"GameManager\", field \"unlockcount\": "
          "1000000000000.0 is out of range (32-bit int)"}},
        {"sim --memory --frames 1 --scene {dir}/deep_arrays.json",
         1,
         {"{dir}/deep_arrays.json: object \"Shop\", component \"GameManager\", field \"unlockcount\": the "
          "value "
          "nests deeper than 64 levels"}},
        {"sim --memory --frames 1 --scene {dir}/deep_objects.json",
         1,
         {"{dir}/deep_objects.json: object \"A/A/A/.../A/A/A (256 levels)\", key \"children\": objects nest "
          "deeper than 256 levels"}},
        // Options and the words after "--".
        {"save set KEY text -- -abc --save {save}",
         2,
         {"save set takes 3 arguments (\"--save\" comes after \"--\", where every word is a value: put "
          "options "
          "before the \"--\")"}},
        {"--save {save} save get kept", 0, {"7\n"}},
        {"save get --save {save} kept", 0, {"7\n"}},
        // Saves that cannot be read or written: said as they are, never moved aside.
        {"save dump --save {dir}/garbage.db",
         1,
         {"the save file {dir}/garbage.db is damaged (it is not a database); left as it is"}},
        {"sim --frames 1 --save {dir}/ro/save.db",
         1,
         {"cannot write the save file {dir}/ro/save.db: its folder {dir}/ro is not writable (Permission "
          "denied)"},
         true},
        {"save set kept int 8 --save {dir}/ro/save.db", 1, {"its folder {dir}/ro is not writable"}, true},
        {"save get kept --save {dir}/ro/save.db", 0, {"7\n"}, true},
    };
    // setpriv drops to nobody for the rows a privileged user would write through.
    const std::string unprivileged =
        geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    for (const Row& row : rows) {
        const std::string args = Expand(row.args);
        SCOPED_TRACE(args);
        const std::vector<std::string> before = Listing(dir.Path());
        const RunResult r = Cattery(args, row.unprivileged ? unprivileged : "");
        EXPECT_EQ(r.status, row.status) << r.out;
        for (const std::string& part : row.message)
            EXPECT_THAT(r.out, ::testing::HasSubstr(Expand(part)));
        if (row.status == 2) {
            EXPECT_THAT(r.out, ::testing::HasSubstr("usage:"));
        }
        EXPECT_EQ(r.out.find("bad_alloc"), std::string::npos) << r.out;
        ExpectNothingLost(before);
    }
}

TEST_F(BadInput, TheDocumentedFormSetsATextThatStartsWithADash) {
    const RunResult set = Cattery(Expand("save set KEY text --save {save} -- -abc"));
    ASSERT_EQ(set.status, 0) << set.out;
    EXPECT_EQ(Cattery(Expand("save get KEY --save {save}")).out, "-abc\n");
    EXPECT_THAT(Cattery("--help").out, ::testing::HasSubstr("cattery save set KEY text --save PATH -- -abc"));
}

// A game holds its save while it runs: a second game, `save set` and `save reset` are refused with
// the save and the running process named; `save get` and `save dump` read. Killed, the game leaves the
// save to the next one, with its writes.
TEST_F(BadInput, ASecondWriterIsRefusedWhileAGameHoldsTheSaveAndReadersRead) {
    const std::vector<std::string> before = Listing(dir.Path());
    test::SaveHolder game(save);
    ASSERT_TRUE(game.ready());
    const std::string inUse =
        fmt::format("the save file {} is in use by another process (pid {})", save.string(), game.pid());
    for (const char* args :
         {"sim --frames 1 --save {save}", "save set kept int 8 --save {save}", "save reset --save {save}"}) {
        SCOPED_TRACE(args);
        const RunResult r = Cattery(Expand(args));
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_THAT(r.out, ::testing::HasSubstr(inUse));
    }
    EXPECT_EQ(Cattery(Expand("save get holder --save {save}")).out, "was here\n");
    const RunResult dump = Cattery(Expand("save dump --save {save}"));
    EXPECT_EQ(dump.status, 0) << dump.out;
    EXPECT_THAT(dump.out, ::testing::HasSubstr("\"kept\""));
    ExpectNothingLost(before);

    game.Kill();
    const RunResult set = Cattery(Expand("save set kept int 8 --save {save}"));
    EXPECT_EQ(set.status, 0) << set.out;
    EXPECT_EQ(Cattery(Expand("save get kept --save {save}")).out, "8\n");
    EXPECT_EQ(Cattery(Expand("save get holder --save {save}")).out, "was here\n");
    const RunResult sim = Cattery(Expand("sim --frames 1 --save {save}"));
    EXPECT_EQ(sim.status, 0) << sim.out;
    for (const std::string& name : Listing(dir.Path()))
        EXPECT_EQ(name.find("damaged"), std::string::npos) << name;
}

// Stored values the game cannot use: the run starts as if they were missing, says so, and mends them.
TEST_F(BadInput, StoredValuesTheGameCannotUseAreLoggedAndReplaced) {
    struct StoredRow {
        std::vector<const char*> set;  // save set arguments
        const char* message;           // what the run logs
    };
    const StoredRow rows[] = {
        {{"posx float nan", "posz float 1", "roty float 0"},
         "the player's pose (\"posx\" nan, \"posz\" 1, \"roty\" 0)"},
        {{"posx float 2", "posz float inf", "roty float 0"},
         "the player's pose (\"posx\" 2, \"posz\" inf, \"roty\" 0)"},
        {{"posx float -1e30", "posz float 1", "roty float 0"}, "is not a place in the shop"},
        {{"posx float 2", "posz float 1", "roty float nan"}, "\"roty\" nan) is not a place in the shop"},
        {{"Level int 1", "Money text -5"}, "\"Money\" holds -5, below 0; read as 0"},
    };
    constexpr int kFrames = 130;  // past the first save of the pose, a second in
    const fs::path fresh = dir / "fresh.json";
    ASSERT_EQ(Cattery(fmt::format("sim --memory --frames {} --dump {}", kFrames, fresh.string())).status, 0);
    const auto start = nlohmann::json::parse(std::ifstream(fresh))["player"]["position"];
    for (const StoredRow& row : rows) {
        SCOPED_TRACE(row.message);
        const fs::path run = dir / "run.db";
        for (const char* set : row.set)
            ASSERT_EQ(Cattery(fmt::format("save set {} --save {}", set, run.string())).status, 0) << set;
        const fs::path out = dir / "after.json";
        const RunResult r =
            Cattery(fmt::format("sim --frames {} --save {} --dump {}", kFrames, run.string(), out.string()));
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_THAT(r.out, ::testing::HasSubstr(row.message));
        const auto after = nlohmann::json::parse(std::ifstream(out));
        EXPECT_EQ(after["player"]["position"], start) << "the player starts where the scene puts it";
        for (const char* key : {"posx", "posz", "roty"})
            EXPECT_TRUE(after["store"][key]["value"].is_number()) << key << " is saved back finite";
        fs::remove(run);
    }
}

}  // namespace
}  // namespace cattery
