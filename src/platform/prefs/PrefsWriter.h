#pragma once
// The save writer thread. It owns the SQLite connection once started: the main thread only hands it
// batches (Submit) and waits on it (Flush). While batches keep coming it polls the queue every 2 ms,
// so Submit needs no signal (a system call); after 0.1 s without one it sleeps until signalled.
// Internal to platform/prefs.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/prefs/PrefsBatch.h"
#include "platform/prefs/PrefsStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace cattery::prefs_detail {

class PrefsWriter {
public:
    // Takes ownership of `db`, an open connection to a file with our schema. Throws
    // std::runtime_error if its statements cannot be prepared.
    PrefsWriter(sqlite3* db, std::filesystem::path path, const PrefsOpenOptions& options);
    // Commits everything queued, then closes the connection.
    ~PrefsWriter();
    PrefsWriter(const PrefsWriter&) = delete;
    PrefsWriter& operator=(const PrefsWriter&) = delete;

    // Queues `batch` (its seq set) and leaves a recycled, cleared batch in its place.
    void Submit(PrefsBatch& batch);
    // Called as each frame ends, before its batch (if any) is submitted, with the last seq submitted
    // so far: waits until every batch submitted by the end of the frame options.maxFramesBehind
    // frames back is committed. Not after a failed attempt: a failing disk does not hold the game.
    void EndingFrame(uint64_t lastSeq);
    static constexpr uint32_t kMaxFramesBehind = 8;
    // Waits until batch `seq` is committed (true) or an attempt made after this call failed (false).
    bool Flush(uint64_t seq);
    void SetCommitListener(std::function<void(uint64_t)> listener);

private:
    void Run();
    // Commits working_ (after any backlog); false when a commit failed.
    bool CommitWorking(uint64_t& committed);
    bool CommitBatch(const PrefsBatch& batch);
    void MergeIntoBacklog(const PrefsBatch& batch);
    void Committed(uint64_t seq);
    void MaybeCheckpoint();
    bool Step(sqlite3_stmt* stmt);
    static int OnWalCommit(void* self, sqlite3* db, const char* name, int pages);

    sqlite3* db_ = nullptr;
    std::filesystem::path path_;
    PrefsOpenOptions options_;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;

    // Shared with the main thread, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<PrefsBatch> queue_;
    std::vector<PrefsBatch> free_;
    bool sleeping_ = false;
    bool stop_ = false;
    uint64_t committedSeq_ = 0;
    // Flush asks for a fresh attempt by bumping flushGen_; attemptGen_ is the request the writer's
    // latest attempt answered.
    uint64_t flushGen_ = 0;
    uint64_t attemptGen_ = 0;
    bool lastAttemptFailed_ = false;

    std::mutex listenerMutex_;
    std::function<void(uint64_t)> listener_;

    // Main thread only: the last seq submitted by the end of each of the latest frames.
    std::array<uint64_t, kMaxFramesBehind> handedBy_{};
    uint64_t framesEnded_ = 0;

    // Writer thread only.
    std::vector<PrefsBatch> working_;
    // Batches that failed to commit, merged into one (last write wins) until a commit succeeds.
    PrefsBatch backlog_;
    std::unordered_map<std::string, uint32_t> backlogIndex_;
    std::string lastError_;
    uint64_t failedAttempts_ = 0;
    uint32_t commitsSinceCheckpoint_ = 0;
    int walPages_ = 0;

    std::thread thread_;
};

}  // namespace cattery::prefs_detail
