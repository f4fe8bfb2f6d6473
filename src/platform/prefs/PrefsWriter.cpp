#include "platform/prefs/PrefsWriter.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "platform/core/Log.h"

namespace cattery::prefs_detail {
namespace {

// Batches in flight at a steady frame rate: the writer is normally a frame or two behind at most,
// a few more while it checkpoints.
constexpr size_t kReservedBatches = 64;
constexpr size_t kReservedRecords = 16;
// A queued batch waits at most this long, a fraction of a 120 fps frame.
constexpr auto kPollInterval = std::chrono::milliseconds(2);
// After this many empty polls (0.1 s without a write) the writer sleeps until signalled.
constexpr int kPollsBeforeSleep = 50;

sqlite3_stmt* Prepare(sqlite3* db, const char* sql, const std::filesystem::path& path) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        throw std::runtime_error(
            fmt::format("cannot prepare the save file {}: {}", path.string(), sqlite3_errmsg(db)));
    }
    return stmt;
}

}  // namespace

PrefsWriter::PrefsWriter(sqlite3* db, std::filesystem::path path, const PrefsOpenOptions& options)
    : db_(db), path_(std::move(path)), options_(options) {
    try {
        begin_ = Prepare(db_, "BEGIN IMMEDIATE", path_);
        commit_ = Prepare(db_, "COMMIT", path_);
        rollback_ = Prepare(db_, "ROLLBACK", path_);
        upsert_ = Prepare(db_, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)", path_);
        deleteAll_ = Prepare(db_, "DELETE FROM prefs", path_);
    } catch (...) {
        for (sqlite3_stmt* s : {begin_, commit_, rollback_, upsert_, deleteAll_})
            sqlite3_finalize(s);
        sqlite3_close(db_);
        throw;
    }
    // Our hook replaces SQLite's automatic checkpoint, which would stall whichever commit crossed
    // the threshold; we checkpoint between batches instead.
    sqlite3_wal_hook(db_, &PrefsWriter::OnWalCommit, this);
    // Room for a long stall, so that queueing never reallocates on the main thread.
    queue_.reserve(4 * kReservedBatches);
    working_.reserve(4 * kReservedBatches);
    free_.reserve(4 * kReservedBatches);
    free_.resize(kReservedBatches);
    for (PrefsBatch& b : free_)
        b.records.reserve(kReservedRecords);
    thread_ = std::thread([this] { Run(); });
}

PrefsWriter::~PrefsWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
    for (sqlite3_stmt* s : {begin_, commit_, rollback_, upsert_, deleteAll_})
        sqlite3_finalize(s);
    // Closing the last connection checkpoints the WAL into the file and removes it.
    if (sqlite3_close(db_) != SQLITE_OK) {
        Log::Error("could not close the save file {}: {}", path_.string(), sqlite3_errmsg(db_));
    }
}

void PrefsWriter::Submit(PrefsBatch& batch) {
    bool wake;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(batch));
        if (!free_.empty()) {
            batch = std::move(free_.back());
            free_.pop_back();
        } else {
            // The writer is far behind (a long stall): grow the pool.
            batch = PrefsBatch{};
            batch.records.reserve(kReservedRecords);
        }
        wake = sleeping_;
    }
    // A busy writer rechecks the queue before sleeping, so it only needs a signal when asleep.
    if (wake) wake_.notify_one();
}

void PrefsWriter::EndingFrame(uint64_t lastSeq) {
    const uint32_t behind = std::min<uint32_t>(options_.maxFramesBehind, kMaxFramesBehind);
    if (behind == 0) return;
    // handedBy_[i % size]: the last seq handed over by the end of frame i.
    const uint64_t frame = framesEnded_++;
    if (frame == 0) return;
    handedBy_[(frame - 1) % handedBy_.size()] = lastSeq;
    if (frame < behind) return;
    const uint64_t want = handedBy_[(frame - behind) % handedBy_.size()];
    if (want == 0) return;
    std::unique_lock lock(mutex_);
    if (committedSeq_ >= want || lastAttemptFailed_) return;
    // Too far behind: the writer goes now instead of at its next poll, and the frame waits.
    wake_.notify_one();
    done_.wait(lock, [&] { return committedSeq_ >= want || lastAttemptFailed_; });
}

bool PrefsWriter::Flush(uint64_t seq) {
    std::unique_lock lock(mutex_);
    if (committedSeq_ >= seq) return true;
    const uint64_t gen = ++flushGen_;
    wake_.notify_one();
    done_.wait(lock, [&] { return committedSeq_ >= seq || (attemptGen_ >= gen && lastAttemptFailed_); });
    return committedSeq_ >= seq;
}

void PrefsWriter::SetCommitListener(std::function<void(uint64_t)> listener) {
    std::lock_guard lock(listenerMutex_);
    listener_ = std::move(listener);
}

void PrefsWriter::Run() {
    std::unique_lock lock(mutex_);
    uint64_t seenGen = 0;
    int idlePolls = 0;
    auto ready = [&] { return stop_ || !queue_.empty() || flushGen_ != seenGen; };
    for (;;) {
        // While the game writes, poll instead of being signalled: waking a sleeping thread costs the
        // signaller a system call of several microseconds, most of a frame's budget for saving.
        if (idlePolls < kPollsBeforeSleep) {
            if (!wake_.wait_for(lock, kPollInterval, ready)) {
                ++idlePolls;
                continue;
            }
        } else {
            sleeping_ = true;
            wake_.wait(lock, ready);
            sleeping_ = false;
        }
        idlePolls = 0;
        working_.swap(queue_);
        seenGen = flushGen_;
        const bool stopping = stop_;
        lock.unlock();

        uint64_t committed = 0;
        const bool ok = CommitWorking(committed);
        if (stopping && !ok) {
            Log::Error("{} changes could not be saved to {} and are lost: {}", backlog_.count, path_.string(),
                       lastError_);
        }

        lock.lock();
        for (PrefsBatch& b : working_) {
            b.Clear();
            free_.push_back(std::move(b));
        }
        working_.clear();
        if (committed > committedSeq_) committedSeq_ = committed;
        attemptGen_ = seenGen;
        lastAttemptFailed_ = !ok;
        done_.notify_all();
        if (stopping && queue_.empty()) return;
    }
}

bool PrefsWriter::CommitWorking(uint64_t& committed) {
    if (backlog_.Empty()) {
        for (size_t i = 0; i < working_.size(); ++i) {
            if (CommitBatch(working_[i])) {
                committed = working_[i].seq;
                Committed(committed);
                continue;
            }
            for (size_t j = i; j < working_.size(); ++j)
                MergeIntoBacklog(working_[j]);
            return false;
        }
        return true;
    }
    // Retrying: the failed batches and everything after them go in one transaction.
    for (const PrefsBatch& b : working_)
        MergeIntoBacklog(b);
    if (!CommitBatch(backlog_)) return false;
    committed = backlog_.seq;
    backlog_.Clear();
    backlogIndex_.clear();
    Committed(committed);
    return true;
}

bool PrefsWriter::CommitBatch(const PrefsBatch& batch) {
    bool ok = Step(begin_);
    if (ok && batch.reset) ok = Step(deleteAll_);
    for (uint32_t i = 0; ok && i < batch.count; ++i) {
        const PrefsRecord& r = batch.records[i];
        // SQLITE_STATIC: the record outlives the step.
        sqlite3_bind_text(upsert_, 1, r.key.data(), static_cast<int>(r.key.size()), SQLITE_STATIC);
        sqlite3_bind_int(upsert_, 2, static_cast<int>(r.value.kind));
        switch (r.value.kind) {
            case PrefKind::Int:
                sqlite3_bind_int(upsert_, 3, r.value.intValue);
                break;
            // SQLite stores NaN as NULL; the loader reads a NULL float back as NaN.
            case PrefKind::Float:
                if (std::isnan(r.value.floatValue)) {
                    sqlite3_bind_null(upsert_, 3);
                } else {
                    sqlite3_bind_double(upsert_, 3, r.value.floatValue);
                }
                break;
            case PrefKind::Text:
                sqlite3_bind_text(upsert_, 3, r.value.text.data(), static_cast<int>(r.value.text.size()),
                                  SQLITE_STATIC);
                break;
        }
        ok = Step(upsert_);
    }
    if (ok) ok = Step(commit_);
    if (ok) {
        if (failedAttempts_ > 0) {
            Log::Info("saving to {} works again after {} failed attempts", path_.string(), failedAttempts_);
            failedAttempts_ = 0;
        }
        return true;
    }
    // One line per failure streak: a full disk at 120 frames a second would bury the log.
    if (failedAttempts_++ == 0) {
        Log::Error("could not save to {}: {}; keeping the changes in memory and retrying with the next frame",
                   path_.string(), lastError_);
    }
    // A failed COMMIT leaves the transaction open; some I/O errors have already rolled it back.
    if (!sqlite3_get_autocommit(db_)) Step(rollback_);
    return false;
}

void PrefsWriter::MergeIntoBacklog(const PrefsBatch& batch) {
    if (batch.reset) {
        backlog_.count = 0;
        backlog_.reset = true;
        backlogIndex_.clear();
    }
    for (uint32_t i = 0; i < batch.count; ++i) {
        const PrefsRecord& r = batch.records[i];
        auto [it, inserted] = backlogIndex_.try_emplace(r.key, backlog_.count);
        PrefsRecord& to = inserted ? backlog_.Append() : backlog_.records[it->second];
        if (inserted) to.key.assign(r.key);
        AssignValue(to.value, r.value);
    }
    backlog_.seq = batch.seq;
}

void PrefsWriter::Committed(uint64_t seq) {
    {
        std::lock_guard lock(listenerMutex_);
        if (listener_) listener_(seq);
    }
    MaybeCheckpoint();
}

void PrefsWriter::MaybeCheckpoint() {
    ++commitsSinceCheckpoint_;
    if (commitsSinceCheckpoint_ < options_.checkpointEveryCommits &&
        walPages_ < static_cast<int>(options_.checkpointWalPages)) {
        return;
    }
    commitsSinceCheckpoint_ = 0;
    // PASSIVE never waits on readers (a `save dump` in another process); what it skips, the next
    // checkpoint takes.
    int logPages = 0;
    int donePages = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &donePages);
    if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY) {
        Log::Error("could not checkpoint the save file {}: {}", path_.string(), sqlite3_errmsg(db_));
    }
    walPages_ = rc == SQLITE_OK ? logPages - donePages : walPages_;
}

bool PrefsWriter::Step(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    const bool ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
    if (!ok) lastError_ = sqlite3_errmsg(db_);
    sqlite3_reset(stmt);
    return ok;
}

int PrefsWriter::OnWalCommit(void* self, sqlite3*, const char*, int pages) {
    static_cast<PrefsWriter*>(self)->walPages_ = pages;
    return SQLITE_OK;
}

}  // namespace cattery::prefs_detail
