// The store's journal (one line a frame end of what the frame hands over) and the bound on how far the
// writer may fall behind the frames, which together let a kill harness measure what a kill loses.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "PrefsTestSupport.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"

namespace cattery {
namespace {

using test::TempDir;
using Json = nlohmann::json;

// Parses with exceptions turned off, so a torn or garbled line fails an expectation and still
// takes its place in the result. A file that cannot be read gives an empty vector, which the
// callers catch by checking the number of lines.
std::vector<Json> JournalLines(const std::filesystem::path& file) {
    std::vector<Json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        out.push_back(Json::parse(line, nullptr, false));
        EXPECT_FALSE(out.back().is_discarded()) << "not JSON: " << line;
    }
    return out;
}

// Builds the object that both the journal and DumpJson use for a value. The replay test relies on
// the two having this same shape.
Json Item(const char* kind, Json value) {
    return {{"kind", kind}, {"value", std::move(value)}};
}

// "n" counts frame ends from the opening of the journal, starting at 0, while "seq" is the number
// EndFrame gave the batch, or 0 when nothing was handed over. Idle frames still get a line but use
// up no batch number: the frame with n 3 carries seq 2.
TEST(PrefsJournalTest, EachFrameEndIsOneLineOfWhatItHandsOver) {
    TempDir dir;
    for (bool memory : {true, false}) {
        SCOPED_TRACE(memory ? "memory" : "file");
        const std::filesystem::path journal = dir / (memory ? "memory.jsonl" : "file.jsonl");
        auto store = memory ? PrefsStore::OpenMemory() : PrefsStore::Open(dir / "save.db");
        store->SetInt("before", 1);  // written before the journal opened: in its first line
        ASSERT_TRUE(store->OpenJournal(journal));

        // A frame's writes paired with the one line they must produce. The position in the list
        // matters, since "n" and "seq" carry on from the frames before.
        struct Frame {
            std::function<void(PrefsStore&)> writes;
            Json line;
        };
        // A quote, a backslash, a newline and a control byte all need escaping. A raw newline
        // would also split the record in two and break the line count.
        const std::string awkward = std::string("q\"u\\o\n\x01 ") + "猫";
        const std::vector<Frame> frames = {
            {[&](PrefsStore& s) {
                 s.SetString("t", awkward);
                 // The expected value is the double 0.1, compared exactly, so the journal must
                 // write the shortest text that names the float. Widening 0.1f first would give
                 // 0.10000000149 and fail.
                 s.SetFloat("f", 0.1f);
                 s.SetInt("a", 1);
                 s.SetInt("a", 2);  // last write wins, one record
             },
             {{"n", 0},
              {"seq", 1},
              {"set",
               {{"before", Item("int", 1)},
                {"t", Item("text", awkward)},
                {"f", Item("float", 0.1)},
                {"a", Item("int", 2)}}}}},
            {[](PrefsStore&) {}, {{"n", 1}, {"seq", 0}, {"set", Json::object()}}},
            {[](PrefsStore& s) { s.SetInt("a", 2); },  // the value it holds: nothing handed over
             {{"n", 2}, {"seq", 0}, {"set", Json::object()}}},
            {[](PrefsStore& s) {
                 // Written before the reset in the same frame, so it must not appear in "set".
                 // Only "b", written after it, does.
                 s.SetInt("gone", 3);
                 s.Reset();
                 s.SetInt("b", -7);
             },
             {{"n", 3}, {"seq", 2}, {"reset", true}, {"set", {{"b", Item("int", -7)}}}}},
            {[](PrefsStore& s) {
                 // JSON has no number for NaN or the infinities, so they are expected as strings
                 // under the kind "float".
                 s.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
                 s.SetFloat("inf", -std::numeric_limits<float>::infinity());
                 // An empty key and an empty text are ordinary data and must be recorded, not
                 // taken for something missing.
                 s.SetString("", "");
             },
             {{"n", 4},
              {"seq", 3},
              {"set",
               {{"nan", Item("float", "NaN")},
                {"inf", Item("float", "-Infinity")},
                {"", Item("text", "")}}}}},
        };
        for (const Frame& f : frames) {
            f.writes(*store);
            store->EndFrame();
        }
        // The store is still open here, so the lines must have reached the file by the time
        // EndFrame returned.
        const std::vector<Json> lines = JournalLines(journal);
        ASSERT_EQ(lines.size(), frames.size());
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(lines[i], frames[i].line) << "frame " << i;
    }
}

// Floats read back (through a double, as JSON readers do) as the float the store holds.
TEST(PrefsJournalTest, FloatsReadBackAsTheSameFloat) {
    TempDir dir;
    // Picked for edges: a negative zero, the smallest denormal, the largest float, and 16777217,
    // which a float can only hold as 16777216.
    const std::vector<float> values = {0.1f,        -0.0f,       1e-45f,    std::numeric_limits<float>::max(),
                                       16777217.0f, 3.14159274f, -2.5e-38f, 268.09204f};
    auto store = PrefsStore::OpenMemory();
    ASSERT_TRUE(store->OpenJournal(dir / "j.jsonl"));
    for (size_t i = 0; i < values.size(); ++i)
        store->SetFloat(fmt::format("k{}", i), values[i]);
    store->EndFrame();
    const std::vector<Json> lines = JournalLines(dir / "j.jsonl");
    ASSERT_EQ(lines.size(), 1u);
    for (size_t i = 0; i < values.size(); ++i) {
        const Json& v = lines[0]["set"][fmt::format("k{}", i)]["value"];
        ASSERT_TRUE(v.is_number()) << v;
        const float back = static_cast<float>(v.get<double>());
        // Comparing bits tells -0.0f from 0.0f, which == would call equal.
        EXPECT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(values[i]))
            << values[i] << " -> " << v;
    }
}

// Replaying the journal over the store as it was opened gives the store, frame after frame of random
// writes, resets included.
TEST(PrefsJournalTest, ReplayedOverTheOpenedStoreItGivesTheStore) {
    TempDir dir;
    {
        // Gives the save some content from before the journal. The random writes below use only k0
        // to k9, so "old" and "kept" can reach the replay only through the opening dump.
        auto store = PrefsStore::Open(dir / "save.db");
        store->SetInt("old", 5);
        store->SetString("kept", "yes");
    }
    // Taken before the second store opens, because the journal records changes only and needs this
    // starting point.
    const Json opened = Json::parse(PrefsStore::OpenReadOnly(dir / "save.db")->DumpJson());
    auto store = PrefsStore::Open(dir / "save.db");
    ASSERT_TRUE(store->OpenJournal(dir / "j.jsonl"));
    std::mt19937 rng(11);
    for (int frame = 0; frame < 300; ++frame) {
        const int writes = std::uniform_int_distribution<int>(0, 4)(rng);
        for (int w = 0; w < writes; ++w) {
            const std::string key = fmt::format("k{}", std::uniform_int_distribution<int>(0, 9)(rng));
            switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
                case 0:
                    store->SetInt(key, int32_t(rng()));
                    break;
                case 1:
                    store->SetFloat(key, std::uniform_real_distribution<float>(-1e6f, 1e6f)(rng));
                    break;
                case 2:
                    store->SetString(key, std::to_string(rng()) + "\"\\");
                    break;
                default:
                    // One write in four lands here and one in twenty of those resets, so about 600
                    // writes bring some seven resets.
                    if (rng() % 20 == 0) store->Reset();
            }
        }
        store->EndFrame();
    }
    Json state = opened;
    for (const Json& line : JournalLines(dir / "j.jsonl")) {
        // The reset has to be applied before the line's "set", which holds what was written after
        // it. The other order would wipe those values.
        if (line.value("reset", false)) state = Json::object();
        for (const auto& [key, item] : line["set"].items())
            state[key] = item;
    }
    const Json now = Json::parse(store->DumpJson());
    ASSERT_EQ(state.size(), now.size());
    for (const auto& [key, item] : now.items()) {
        ASSERT_TRUE(state.contains(key)) << key;
        EXPECT_EQ(state[key]["kind"], item["kind"]) << key;
        // Floats are narrowed before comparing, so only the float itself has to agree and not the
        // double that each text parses to.
        if (item["kind"] == "float") {
            EXPECT_EQ(static_cast<float>(state[key]["value"].get<double>()),
                      static_cast<float>(item["value"].get<double>()))
                << key;
        } else {
            EXPECT_EQ(state[key]["value"], item["value"]) << key;
        }
    }
}

TEST(PrefsJournalTest, AJournalThatCannotBeWrittenIsLoudAndTheGameGoesOn) {
    TempDir dir;
    LogCapture log;
    auto store = PrefsStore::Open(dir / "save.db");
    // The folder does not exist, so the open itself fails. This is the first of the two errors
    // counted further down.
    EXPECT_FALSE(store->OpenJournal(dir / "no" / "such" / "folder" / "j.jsonl"));
    EXPECT_TRUE(log.Contains("no/such/folder/j.jsonl", LogLevel::Error)) << log.All();

    // A pipe whose reader went away.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string path = fmt::format("/dev/fd/{}", fds[1]);
    // The journal opens the pipe while both ends are still alive. Closing the reader afterwards
    // makes the failure come at the first write, not at the open.
    ASSERT_TRUE(store->OpenJournal(path));
    close(fds[1]);
    close(fds[0]);
    struct sigaction ignore {
    }, before{};
    // Writing to a pipe without a reader raises SIGPIPE, which by default would end the test
    // process. Ignored, it turns into a failed write that the store can report.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    store->SetInt("a", 1);
    store->EndFrame();
    // A second frame after the failure shows that the error is logged once and not repeated at
    // each frame end.
    store->SetInt("a", 2);
    store->EndFrame();
    sigaction(SIGPIPE, &before, nullptr);
    EXPECT_TRUE(store->journalFailed());
    EXPECT_EQ(log.Count(LogLevel::Error), 2u) << "one error for the pipe:\n" << log.All();
    EXPECT_TRUE(log.Contains(path, LogLevel::Error)) << log.All();
    ASSERT_TRUE(store->Flush());
    EXPECT_EQ(PrefsStore::OpenReadOnly(dir / "save.db")->GetInt("a"), 2) << "the save goes on";
}

// As a frame ends, the writes of the frames `behind` frames back and earlier are committed, frames
// that write nothing counted too: the commit listener has seen them before EndFrame returns.
TEST(PrefsJournalTest, AFrameEndsOnlyOnceTheFramesBeforeItAreCommitted) {
    struct Case {
        uint32_t behind;
        int writeEvery;  // a frame out of this many writes
    };
    for (const Case c : {Case{1, 1}, Case{1, 3}, Case{2, 1}, Case{3, 2}, Case{8, 1}}) {
        SCOPED_TRACE(::testing::Message() << "behind " << c.behind << ", a write every " << c.writeEvery);
        TempDir dir;
        PrefsOpenOptions options;
        options.maxFramesBehind = c.behind;
        options.checkpointEveryCommits = 50;  // checkpoints in between
        auto store = PrefsStore::Open(dir / "save.db", options);
        // Atomic because the listener may run on the store's writer thread while this loop reads
        // the value.
        std::atomic<uint64_t> committed{0};
        store->SetCommitListener([&](uint64_t seq) { committed = seq; });
        std::vector<uint64_t> handedBy;  // the last seq handed over by each frame's end
        uint64_t last = 0;
        for (int frame = 0; frame < 400; ++frame) {
            if (frame % c.writeEvery == 0) store->SetInt("frame", frame);
            // EndFrame returns 0 for a frame without writes, so `last` keeps the newest real
            // number and idle frames repeat it in `handedBy`.
            if (const uint64_t seq = store->EndFrame()) last = seq;
            handedBy.push_back(last);
            if (frame >= int(c.behind)) {
                // With behind 3 and a write every 2 frames, frame 7 looks at frame 4. Frames 0, 2
                // and 4 wrote, so batch 3 must be committed by now.
                const uint64_t want = handedBy[size_t(frame) - c.behind];
                ASSERT_GE(committed.load(), want) << "frame " << frame;
            }
        }
        // The listener refers to `committed`, which is destroyed before the store, so it is
        // detached first.
        store->SetCommitListener({});
    }
}

}  // namespace
}  // namespace cattery
