#pragma once
// The preference store: the whole save of the game. Reads and writes go to an in-memory map; at the
// end of each frame the frame's writes (one record per key, last write wins) go as one batch to a
// writer thread, which commits each batch in its own SQLite transaction (WAL, synchronous=NORMAL)
// and runs the WAL checkpoints itself, so the main thread does not wait on the disk, except that a
// frame ends only once the frames before it are committed (maxFramesBehind): a killed game loses at
// most its last frame's writes and those of the frame it was in. What SQLite has committed in WAL mode
// survives the death of the process (not a power cut: synchronous=NORMAL syncs only at checkpoints).
// The destructor drains the queue.
//
// Threading: the store belongs to the main thread; only the commit listener runs on the writer.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/prefs/PrefValue.h"
#include "platform/prefs/PrefsBatch.h"

namespace cattery {

namespace prefs_detail {
class PrefsWriter;
}

struct PrefsOpenOptions {
    // SQLite VFS to open the file through; empty for the default one. Tests inject I/O faults here.
    std::string vfs;
    // The writer checkpoints the WAL after this many commits or once the WAL holds this many pages,
    // whichever comes first.
    uint32_t checkpointEveryCommits = 256;
    uint32_t checkpointWalPages = 1000;
    // How long to wait for another process holding the file's lock (a `cattery save dump` running).
    int busyTimeoutMs = 2000;
    // As a frame ends, the game waits until the writes of the frames this many frames back and
    // earlier are committed, so a killed game loses at most the writes of that many frames and the
    // one it was in. At the game's frame rate the writer is done long before; a sim running many
    // times faster than real time is held to the writer's pace. 0: never wait; at most 8.
    uint32_t maxFramesBehind = 1;
};

class PrefsStore {
public:
    // Opens or creates the save file for the game, creating its folder, and holds the save's lock
    // ("<name>.lock" beside it) until the store is destroyed or the process ends: one writing process
    // per save. A damaged or foreign file is moved aside (to "<name>.damaged-<UTC time>", with its
    // -wal/-shm/-journal companions) with a logged error, and the store starts empty; a file of ours
    // that also holds other tables keeps them, with a warning. Throws std::runtime_error naming the
    // path when the folder or a fresh file cannot be made, the folder or the file cannot be written
    // (saying why), another process holds the save (naming its process id), or the file was written
    // by a newer version of the game.
    static std::unique_ptr<PrefsStore> Open(const std::filesystem::path& path,
                                            const PrefsOpenOptions& options = {});
    // Reads the save file and writes nothing: no lock, no writer, nothing created or moved aside, so
    // it may run while a game holds the save. A missing or empty file reads as an empty store. Throws
    // std::runtime_error naming the path when the file is damaged, foreign, unreadable or newer.
    // Sets on the returned store stay in memory.
    static std::unique_ptr<PrefsStore> OpenReadOnly(const std::filesystem::path& path,
                                                    const PrefsOpenOptions& options = {});
    // Same semantics with nothing on disk.
    static std::unique_ptr<PrefsStore> OpenMemory();
    // SQLite's PRAGMA integrity_check on the file as the next open would find it (its WAL included),
    // read-only: one line naming the file for each problem, none when it is whole.
    static std::vector<std::string> CheckIntegrity(const std::filesystem::path& path);
    // $XDG_DATA_HOME/cattery/save.db when XDG_DATA_HOME is absolute, else ~/.local/share/cattery/save.db.
    static std::filesystem::path DefaultPath();

    // Ends the frame, drains the writer's queue and closes the file.
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    bool HasKey(std::string_view key) const;
    // 0, 0.0f or "" for a missing key or a value of another kind.
    int32_t GetInt(std::string_view key) const;
    float GetFloat(std::string_view key) const;
    // The reference may be invalidated by the next write or Reset.
    const std::string& GetString(std::string_view key) const;
    // Null when missing; invalidated like GetString's reference.
    const PrefValue* Find(std::string_view key) const;
    size_t Size() const { return entries_.size(); }

    // A set replaces the value and its kind. Setting the value a key already holds queues nothing.
    void SetInt(std::string_view key, int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    // Removes every key, here at once and on disk with the frame's batch.
    void Reset();

    // Queues the frame's writes as one batch and returns its sequence number (from 1), or 0 when the
    // frame wrote nothing. Never touches the disk: it swaps buffers under a mutex and signals, and
    // waits only while the writer is more than maxFramesBehind frames behind.
    uint64_t EndFrame();

    // From now on each EndFrame first writes one line to the journal file at `path` (created or
    // truncated; a FIFO or /dev/fd/N works): what the frame hands over to be saved, as one JSON object
    //   {"n": frame ends since the journal opened (from 0), "seq": the batch's sequence number or 0,
    //    "reset": true (only when the frame reset the store), "set": {key: {"kind", "value"}, ...}}
    // with values written as DumpJson writes them. Each line goes out in one write before the batch
    // reaches the writer, so a reader holds every frame's line before the disk can hold its batch.
    // False (logged) when the file cannot be opened.
    bool OpenJournal(const std::filesystem::path& path);
    // A write to the journal failed (logged once); the journal stopped there.
    bool journalFailed() const { return journalFailed_; }
    // Queues any writes of the current frame, then waits until everything queued is committed.
    // False when the writer failed to commit it (the error is logged; the writes stay queued and are
    // retried with the next batch). The game never calls this; tests and the command line do.
    bool Flush();

    // In key order (bytewise, which is code point order for UTF-8).
    void ForEach(const std::function<void(const std::string& key, const PrefValue& value)>& fn) const;
    // {"key": {"kind": "int"|"float"|"text", "value": ...}, ...}, 2-space indent, keys sorted, UTF-8
    // kept as is. Floats are written so they read back as the same 32-bit float; NaN and the
    // infinities as the strings "NaN", "Infinity", "-Infinity".
    std::string DumpJson() const;

    // Called on the writer thread after each successful commit with the last committed batch's
    // sequence number; for a memory store, from EndFrame. Pass an empty function to remove it.
    void SetCommitListener(std::function<void(uint64_t lastBatchSeq)> listener);

    // Empty for a memory store.
    const std::filesystem::path& Path() const { return path_; }
    // Where a damaged file found at open went; empty when nothing was moved.
    const std::filesystem::path& MovedAside() const { return movedAside_; }

private:
    struct Entry {
        PrefValue value;
        // The record of this key in the current frame's batch, valid while pendingFrame == frame_.
        uint64_t pendingFrame = 0;
        uint32_t pendingSlot = 0;
    };
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };
    using EntryMap = std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>>;

    PrefsStore();
    Entry& Slot(std::string_view key, bool& created);
    void Queue(std::string_view key, Entry& entry);
    void WriteJournalLine(uint64_t seq);

    std::filesystem::path path_;
    std::filesystem::path movedAside_;
    EntryMap entries_;
    prefs_detail::PrefsBatch batch_;
    uint64_t frame_ = 1;
    uint64_t lastSeq_ = 0;
    std::unique_ptr<prefs_detail::PrefsWriter> writer_;
    std::function<void(uint64_t)> memoryListener_;
    // The save's lock file, held open while the store lives; -1 for none.
    int lockFd_ = -1;
    // The journal: its file (-1 for none), its path, frame ends written, and the line being built.
    int journalFd_ = -1;
    std::filesystem::path journalPath_;
    uint64_t journalLines_ = 0;
    std::string journalLine_;
    bool journalFailed_ = false;
};

}  // namespace cattery
