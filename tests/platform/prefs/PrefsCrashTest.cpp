// Kills a writing game process at random moments and checks the save it leaves: intact, holding
// every batch the child saw committed, and each batch whole or not at all. Nothing here depends on
// the machine's speed: the child is paced by its writer's commits, not by a clock.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <set>

#include "PrefsTestSupport.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"

namespace cattery {
namespace {

using test::RawDb;
using test::TempDir;
namespace fs = std::filesystem;

void Report(int fd, const std::string& line) {
    // One write per line: atomic on a pipe, so the writer thread's and the main thread's lines never mix.
    [[maybe_unused]] const ssize_t n = write(fd, line.data(), line.size());
}

// Batches the child lets wait for their commit before it runs its next frame.
constexpr uint64_t kInFlight = 8;

// The child: the game's frame loop, continuing from whatever frame survived. It runs as fast as its
// writer commits, a few batches ahead, so the kills land while batches are queued and being committed.
[[noreturn]] void RunChild(const fs::path& path, int fd) {
    try {
        Log::SetQuiet(true);
        PrefsOpenOptions options;
        options.checkpointEveryCommits = 16;  // so that kills land in checkpoints too
        auto store = PrefsStore::Open(path, options);
        if (!store->MovedAside().empty()) _exit(3);
        std::mutex mutex;
        std::condition_variable committedChanged;
        uint64_t committed = 0;
        // The report goes out before the main thread can learn of the commit, so the parent reads a
        // commit before any frame that waited for it.
        store->SetCommitListener([&](uint64_t seq) {
            Report(fd, fmt::format("C {}\n", seq));
            {
                std::lock_guard lock(mutex);
                committed = seq;
            }
            committedChanged.notify_one();
        });
        int frame = store->GetInt("frame");
        Report(fd, fmt::format("O {}\n", frame));
        for (int n = 0; n < 100000; ++n) {
            ++frame;
            store->SetInt("frame", frame);
            store->SetInt(fmt::format("frame/{}", frame), frame);
            store->SetFloat("clock", static_cast<float>(frame) / 120.0f);
            store->SetString("note", fmt::format("第{}帧 🐱", frame));
            if (frame % 40 == 0)
                store->SetString("blob", std::string(6000, static_cast<char>('a' + frame % 26)));
            const uint64_t seq = store->EndFrame();
            Report(fd, fmt::format("F {} {}\n", frame, seq));
            std::unique_lock lock(mutex);
            committedChanged.wait(lock, [&] { return committed + kInFlight >= seq; });
        }
    } catch (...) {
        _exit(2);
    }
    _exit(4);
}

// Kills and reaps the child if the test bails out early.
struct ChildGuard {
    pid_t pid = 0;
    ~ChildGuard() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

struct Round {
    int startFrame = -1;
    int lastSubmitted = -1;
    int lastCommitted = -1;  // -1 before the first commit report
};

// Applies one "O", "F" or "C" line to the round's bookkeeping. Every frame writes, so batch n of a
// child is its n-th frame; a commit report may arrive before the frame's own report.
void Parse(const std::string& line, Round& round) {
    int frame = 0;
    unsigned long long seq = 0;
    if (std::sscanf(line.c_str(), "O %d", &frame) == 1) {
        round.startFrame = round.lastSubmitted = round.lastCommitted = frame;
    } else if (std::sscanf(line.c_str(), "F %d %llu", &frame, &seq) == 2) {
        EXPECT_EQ(static_cast<int>(seq), frame - round.startFrame) << line;
        round.lastSubmitted = frame;
    } else if (std::sscanf(line.c_str(), "C %llu", &seq) == 1) {
        round.lastCommitted = std::max(round.lastCommitted, round.startFrame + static_cast<int>(seq));
    } else {
        ADD_FAILURE() << "unexpected line from the child: " << line;
    }
}

TEST(PrefsCrashTest, KilledWriterKeepsEveryCommittedBatchAndNeverTearsTheStore) {
    TempDir dir;
    const fs::path path = dir / "save.db";
    const unsigned seed = 20240601;
    std::mt19937 rng(seed);
    constexpr int kRounds = 15;
    int worstLoss = 0;
    int totalCommitted = 0;

    for (int r = 0; r < kRounds; ++r) {
        SCOPED_TRACE(fmt::format("round {} (seed {})", r, seed));
        // Kill at the first frame report after this many reported events (opened, frames, commits):
        // the writer has just been handed that frame's batch, so the kill tends to land mid-commit.
        // 0 kills the child while it opens the file.
        const int killAfter = std::uniform_int_distribution<int>(0, 160)(rng);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            RunChild(path, fds[1]);
        }
        ChildGuard guard{pid};
        close(fds[1]);
        bool killed = killAfter == 0 && kill(pid, SIGKILL) == 0;

        Round round;
        std::string pending;
        int events = 0;
        char buf[4096];
        for (;;) {
            pollfd p{fds[0], POLLIN, 0};
            // A safety net against a hung child, not a timing check.
            ASSERT_GT(poll(&p, 1, 10000), 0) << "the child went silent";
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            pending.append(buf, static_cast<size_t>(n));
            for (size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, eol);
                pending.erase(0, eol + 1);
                Parse(line, round);
                if (++events >= killAfter && line[0] == 'F' && !killed) {
                    ASSERT_EQ(kill(pid, SIGKILL), 0);
                    killed = true;
                }
            }
        }
        close(fds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        guard.pid = 0;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child ended by itself: " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);

        // Read-only, so the next child does the WAL recovery itself, as a restarted game would.
        RawDb db(path, SQLITE_OPEN_READONLY);
        ASSERT_EQ(db.Column("PRAGMA integrity_check"), "ok");
        if (round.startFrame < 0) continue;  // killed while opening
        const std::string counter = db.Column("SELECT value FROM prefs WHERE key = 'frame'");
        const int frame = counter.empty() ? 0 : std::stoi(counter);
        EXPECT_GE(frame, round.lastCommitted) << "a batch reported committed is missing";
        EXPECT_LE(frame, round.lastSubmitted);
        // A batch is all or nothing: the per-frame keys are exactly 1..frame.
        std::set<int> frames;
        std::string keys = db.Column("SELECT value FROM prefs WHERE key GLOB 'frame/*'");
        for (size_t at = 0; at < keys.size();) {
            const size_t eol = std::min(keys.find('\n', at), keys.size());
            frames.insert(std::stoi(keys.substr(at, eol - at)));
            at = eol + 1;
        }
        EXPECT_EQ(frames.size(), static_cast<size_t>(frame));
        if (!frames.empty()) {
            EXPECT_EQ(*frames.begin(), 1);
            EXPECT_EQ(*frames.rbegin(), frame);
        }
        worstLoss = std::max(worstLoss, round.lastSubmitted - round.lastCommitted);
        totalCommitted = frame;
    }

    LogCapture log;
    auto store = PrefsStore::Open(path);
    EXPECT_TRUE(store->MovedAside().empty());
    EXPECT_EQ(store->GetInt("frame"), totalCommitted);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u) << log.All();
    RecordProperty("worst_loss_frames", worstLoss);
    std::printf(
        "crash test: %d rounds, %d frames saved, at most %d frames submitted but not yet reported "
        "committed at a kill\n",
        kRounds, totalCommitted, worstLoss);
}

}  // namespace
}  // namespace cattery
