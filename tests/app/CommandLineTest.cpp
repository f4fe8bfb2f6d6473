// The cattery command line, run as a child process: exit statuses, messages and the save commands.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include "RunCattery.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

namespace fs = std::filesystem;
using cattery::testing::Cattery;
using cattery::testing::RunResult;

// Wraps a word in single quotes so that a POSIX shell would read it as one argument. A quote
// inside closes the string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The directory name holds the process id and the test's name, so tests running at the same time
// in separate processes do not share a save file.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("cattery-cli-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a directory left by a killed run could bring an old
        // save into this test. Removing a path that does not exist is not an error.
        fs::remove_all(dir);
        fs::create_directories(dir);
        save = (dir / "save.db").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    std::string save;
};

// Status 2 is kept for a wrong command line. A run that starts and then fails, as in the scene
// test below, exits with 1.
TEST_F(CommandLine, WrongArgumentsExitWithUsage) {
    // Many rows are one step away from each other, to pin a rule from both sides: `mix 0` and `mix
    // 0 1 2` surround the two codes that mix takes, and the `--seeds 3` rows lack `--autoplay` in
    // one case and `--memory` in the other, so seeds need both.
    const char* cases[] = {"sim --frames",
                           "sim --frames ten",
                           "sim --frames 5 --minutes 1",
                           "sim --bogus",
                           "fly",
                           "save",
                           "save get",
                           "save set k int",
                           "save set k number 1",
                           "sim --fps 0",
                           "sim --memory --save x.db",
                           "sim extra",
                           "mix 0",
                           "mix 0 1 2",
                           "short",
                           "short 1.5",
                           "short 10 x",
                           "short 10 -1",
                           "play --render-scale 0.2",
                           "shot --out x.png --render-scale 1.5",
                           "sim --render-scale 0.5",
                           "sim --timeline t.csv",
                           "sim --seeds 3 --memory",
                           "sim --autoplay --seeds 3",
                           "sim --autoplay --seeds 0 --memory",
                           "sim --autoplay --script s.jsonl",
                           "shot --out x.png --autoplay",
                           "sim --journal j.jsonl",
                           "sim --autoplay --seeds 2 --memory --journal j.jsonl",
                           "save check extra",
                           "sim --autoplay --soak --timeline t.csv",
                           "sim --autoplay --soak --memory",
                           "sim --soak --memory --timeline t.csv",
                           "sim --autoplay --soak --seeds 2 --memory --timeline t.csv",
                           "sim --autoplay --soak --memory --timeline t.csv --journal j.jsonl",
                           "sim --quit-after-frames 1",
                           "play --quit-after-frames 0"};
    for (const char* c : cases) {
        RunResult r = Cattery(c);
        EXPECT_EQ(r.status, 2) << c << "\n" << r.out;
        EXPECT_NE(r.out.find("error: "), std::string::npos) << c;
        EXPECT_NE(r.out.find("usage:"), std::string::npos) << c;
    }
}

TEST_F(CommandLine, HelpAndVersion) {
    RunResult h = Cattery("--help");
    EXPECT_EQ(h.status, 0);
    EXPECT_NE(h.out.find("cattery sim"), std::string::npos);
    RunResult v = Cattery("--version");
    EXPECT_EQ(v.status, 0);
    // rfind with start 0 can match only at the very beginning, so this tests a prefix, not a
    // mention somewhere in the output.
    EXPECT_EQ(v.out.rfind("cattery ", 0), 0u);
}

TEST_F(CommandLine, MixAndShortPrintWhatTheGameWouldShow) {
    struct Case {
        const char* args;
        const char* out;
    };
    // The short rows pin the rounding: 1150 is 1.15K and rounds up to 1.2K, 999950 rounds to 1000K
    // without moving on to the next unit, and a second argument of 2 keeps two decimals. Negative
    // amounts stay unshortened. The last row is the int64 maximum, about 9.2 times 10 to the 18th.
    // In the mix rows the codes are joined in the order given, so 2 and 01 make 201.
    const Case cases[] = {
        {"mix 0 1", "01\tCream Puff\n"},
        {"mix 2 01", "201\t(not in the catalogue)\n"},
        {"short 1150", "1.2K\n"},
        {"short 999950", "1000K\n"},
        {"short 1234 2", "1.23K\n"},
        {"short -5000", "-5000\n"},
        {"short 9223372036854775807", "9.2ab\n"},
    };
    for (const Case& c : cases) {
        RunResult r = Cattery(c.args);
        EXPECT_EQ(r.status, 0) << c.args;
        EXPECT_EQ(r.out, c.out) << c.args;
    }
}

TEST_F(CommandLine, FailedSceneLoadExitsWithTheLoadersMessage) {
    // The text is well-formed JSON, so the load gets past parsing and fails on the component type.
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the child process opens it.
    const fs::path bad = dir / "broken.json";
    std::ofstream(bad)
        << "{ \"objects\": [ { \"name\": \"A\", \"components\": [ { \"type\": \"NoSuchType\" } ] } ] }";
    RunResult r = Cattery("sim --memory --frames 1 --scene " + Quote(bad.string()));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("broken.json"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("NoSuchType"), std::string::npos) << r.out;
    // A missing scene gives 1 as well, not 2: the arguments themselves are well formed.
    RunResult missing = Cattery("sim --memory --frames 1 --scene " + Quote((dir / "none.json").string()));
    EXPECT_EQ(missing.status, 1) << missing.out;
}

// Each command is a process of its own, so a value read back here has been through the file. The
// keys and values include non-ASCII names and texts starting with a minus, which must not be taken
// for options.
TEST_F(CommandLine, SaveSetGetDumpReset) {
    ASSERT_EQ(Cattery("save set Money text 12345678901 --save " + save).status, 0);
    ASSERT_EQ(Cattery("save set 崽子数量bed2 int -3 --save " + save).status, 0);
    ASSERT_EQ(Cattery("save set posx float 1.25 --save " + save).status, 0);
    ASSERT_EQ(Cattery("save set 雌性room1 text -1 --save " + save).status, 0);
    EXPECT_EQ(Cattery("save get Money --save " + save).out, "12345678901\n");
    EXPECT_EQ(Cattery("save get 崽子数量bed2 --save " + save).out, "-3\n");
    EXPECT_EQ(Cattery("save get posx --save " + save).out, "1.25\n");
    EXPECT_EQ(Cattery("save get 雌性room1 --save " + save).out, "-1\n");
    EXPECT_EQ(Cattery("save get nothing --save " + save).status, 1);
    // The int kind holds at most 2147483647; a larger number is refused as a wrong argument
    // instead of being cut to fit.
    EXPECT_EQ(Cattery("save set n int 99999999999 --save " + save).status, 2) << "beyond 32 bits";

    RunResult d = Cattery("save dump --save " + save);
    ASSERT_EQ(d.status, 0) << d.out;
    const auto j = nlohmann::json::parse(d.out);
    EXPECT_EQ(j["store"]["Money"]["kind"], "text");
    // The amount comes back as a JSON string, digit for digit, while an int entry comes back as a
    // JSON number.
    EXPECT_EQ(j["store"]["Money"]["value"], "12345678901");
    EXPECT_EQ(j["store"]["崽子数量bed2"]["value"], -3);
    EXPECT_EQ(j["store"]["posx"]["kind"], "float");

    ASSERT_EQ(Cattery("save reset --save " + save).status, 0);
    EXPECT_EQ(nlohmann::json::parse(Cattery("save dump --save " + save).out)["store"].size(), 0u);
}

TEST_F(CommandLine, SimIsReproducibleAndDumpsTheStore) {
    const std::string a = (dir / "a.json").string(), b = (dir / "b.json").string();
    RunResult r1 = Cattery("sim --memory --frames 240 --seed 7 --dump " + a);
    RunResult r2 = Cattery("sim --memory --frames 240 --seed 7 --dump " + b);
    ASSERT_EQ(r1.status, 0) << r1.out;
    ASSERT_EQ(r2.status, 0) << r2.out;
    std::ifstream fa(a), fb(b);
    // The empty braces become a default-constructed iterator, which marks the end of the stream,
    // so each string takes in its whole file.
    const std::string ja((std::istreambuf_iterator<char>(fa)), {}),
        jb((std::istreambuf_iterator<char>(fb)), {});
    EXPECT_EQ(ja, jb);
    // Two empty files would also be equal; parsing one of them shows that a dump was really
    // written.
    EXPECT_TRUE(nlohmann::json::parse(ja).contains("store"));
}

TEST_F(CommandLine, ScriptedStickWalksThePlayerAndBadScriptsStopTheRun) {
    const fs::path walk = dir / "walk.jsonl", bad = dir / "bad.jsonl";
    std::ofstream(walk) << "{\"at\": 0.5, \"stick\": [1, 0]}\n{\"at\": 1.5, \"release\": true}\n";
    std::ofstream(bad) << "{\"at\": 0.5, \"stick\": [1, 0]}\n{\"at\": 1.0, \"jump\": true}\n";
    // The run without a script is the baseline. Both last 360 frames, so the difference in x comes
    // from the stick, which is held from 0.5 to 1.5 seconds.
    const std::string still = (dir / "still.json").string(), moved = (dir / "moved.json").string();
    ASSERT_EQ(Cattery("sim --memory --frames 360 --dump " + still).status, 0);
    RunResult r = Cattery("sim --memory --frames 360 --script " + Quote(walk.string()) + " --dump " + moved);
    ASSERT_EQ(r.status, 0) << r.out;
    const auto a = nlohmann::json::parse(std::ifstream(still)),
               b = nlohmann::json::parse(std::ifstream(moved));
    const float dx = b["player"]["position"][0].get<float>() - a["player"]["position"][0].get<float>();
    EXPECT_GT(dx, 1.0f) << "a second of stick to the right walks the player right";
    EXPECT_NEAR(b["player"]["heading"].get<float>(), 90.0f, 1.0f) << "and turns it to face its way";
    EXPECT_NEAR(b["store"]["posx"]["value"].get<float>(), b["player"]["position"][0].get<float>(), 0.01f)
        << "the saved pose follows within a second";

    // The first line of this script is valid and the second is not, so the message has to carry
    // the number 2 along with the file's name.
    RunResult e = Cattery("sim --memory --frames 10 --script " + Quote(bad.string()));
    EXPECT_EQ(e.status, 1);
    EXPECT_NE(e.out.find("bad.jsonl:2: unknown event \"jump\""), std::string::npos) << e.out;
}

}  // namespace
