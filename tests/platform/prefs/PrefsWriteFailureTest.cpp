// Write failures on the writer thread, made real by a SQLite VFS that passes everything to the
// default one but can refuse writes as a full disk does.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>

#include "PrefsTestSupport.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"

namespace cattery {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// Atomic because the test thread flips it while the store's writer thread reads it in Write.
std::atomic<bool> gDiskFull{false};

// A null name asks SQLite for its default VFS. RegisterFullDiskVfs registers ours as non-default,
// so this keeps finding the real one; otherwise each forwarding function would end up calling
// itself.
sqlite3_vfs* Real() {
    return sqlite3_vfs_find(nullptr);
}

// The real file's state follows ours in the same allocation.
struct FullFile {
    // Has to stay the first member: SQLite only knows the sqlite3_file at the start of the
    // allocation, and Wrap casts that pointer back to FullFile.
    sqlite3_file base;
    // Steps over one whole FullFile to the bytes behind it. That memory exists only because
    // szOsFile asks SQLite for both sizes together, so a FullFile made on the stack or with new
    // would have nothing there.
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

FullFile* Wrap(sqlite3_file* f) {
    return reinterpret_cast<FullFile*>(f);
}
// Uses the method table that the real xOpen stored in the trailing file, so it may be called only
// after Open has succeeded.
const sqlite3_io_methods* RealIo(sqlite3_file* f) {
    return Wrap(f)->Real()->pMethods;
}

int Close(sqlite3_file* f) {
    return RealIo(f)->xClose(Wrap(f)->Real());
}
int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
    return RealIo(f)->xRead(Wrap(f)->Real(), p, n, at);
}
// The flag is read on each write, so a test can fill or free the disk while the store is open.
// Only writes are refused; reads, locks, syncs and truncation still reach the real file.
// SQLITE_FULL is the code whose SQLite message is "database or disk is full", which the first test
// looks for in the log.
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
    if (gDiskFull) return SQLITE_FULL;
    return RealIo(f)->xWrite(Wrap(f)->Real(), p, n, at);
}
int Truncate(sqlite3_file* f, sqlite3_int64 n) {
    return RealIo(f)->xTruncate(Wrap(f)->Real(), n);
}
int Sync(sqlite3_file* f, int flags) {
    return RealIo(f)->xSync(Wrap(f)->Real(), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* n) {
    return RealIo(f)->xFileSize(Wrap(f)->Real(), n);
}
int Lock(sqlite3_file* f, int l) {
    return RealIo(f)->xLock(Wrap(f)->Real(), l);
}
int Unlock(sqlite3_file* f, int l) {
    return RealIo(f)->xUnlock(Wrap(f)->Real(), l);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
    return RealIo(f)->xCheckReservedLock(Wrap(f)->Real(), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    return RealIo(f)->xFileControl(Wrap(f)->Real(), op, arg);
}
int SectorSize(sqlite3_file* f) {
    return RealIo(f)->xSectorSize(Wrap(f)->Real());
}
int DeviceCharacteristics(sqlite3_file* f) {
    return RealIo(f)->xDeviceCharacteristics(Wrap(f)->Real());
}
// The four Shm functions carry the shared memory that SQLite uses in WAL mode. They ignore
// gDiskFull.
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** p) {
    return RealIo(f)->xShmMap(Wrap(f)->Real(), region, size, extend, p);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return RealIo(f)->xShmLock(Wrap(f)->Real(), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
    RealIo(f)->xShmBarrier(Wrap(f)->Real());
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    return RealIo(f)->xShmUnmap(Wrap(f)->Real(), deleteFlag);
}
// Fetch and Unfetch serve memory-mapped reads and have to be forwarded as a pair, since a page
// handed out by the real file must go back to it.
int Fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** p) {
    return RealIo(f)->xFetch(Wrap(f)->Real(), at, n, p);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) {
    return RealIo(f)->xUnfetch(Wrap(f)->Real(), at, p);
}

// Filled by position, so the order must match sqlite3_io_methods. The leading 3 is the table
// version: it tells SQLite that the Shm functions (from version 2) and Fetch and Unfetch (from
// version 3) may be called.
const sqlite3_io_methods kIo = {3,
                                Close,
                                Read,
                                Write,
                                Truncate,
                                Sync,
                                FileSize,
                                Lock,
                                Unlock,
                                CheckReservedLock,
                                FileControl,
                                SectorSize,
                                DeviceCharacteristics,
                                ShmMap,
                                ShmLock,
                                ShmBarrier,
                                ShmUnmap,
                                Fetch,
                                Unfetch};

// The real VFS opens its file in the trailing part of the allocation, while SQLite sees only base.
// Setting base.pMethods to kIo routes later calls through the wrappers; leaving it null after a
// failed open tells SQLite not to call xClose.
int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    FullFile* file = Wrap(f);
    const int rc = Real()->xOpen(Real(), name, file->Real(), flags, outFlags);
    // The unix VFS always uses version 3 methods, which kIo forwards.
    file->base.pMethods = rc == SQLITE_OK && file->Real()->pMethods ? &kIo : nullptr;
    return rc;
}
int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    return Real()->xDelete(Real(), name, syncDir);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return Real()->xAccess(Real(), name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return Real()->xFullPathname(Real(), name, n, out);
}
int Randomness(sqlite3_vfs*, int n, char* out) {
    return Real()->xRandomness(Real(), n, out);
}
int Sleep(sqlite3_vfs*, int us) {
    return Real()->xSleep(Real(), us);
}
int CurrentTime(sqlite3_vfs*, double* out) {
    return Real()->xCurrentTime(Real(), out);
}
int LastError(sqlite3_vfs*, int n, char* out) {
    return Real()->xGetLastError(Real(), n, out);
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return Real()->xCurrentTimeInt64(Real(), out);
}

// The static initialiser runs once per process, so every test's SetUp can call this and later
// calls just return the name.
const char* RegisterFullDiskVfs() {
    static sqlite3_vfs vfs = [] {
        sqlite3_vfs v{};
        // Version 2 is the first with xCurrentTimeInt64, the last entry filled in below.
        v.iVersion = 2;
        // SQLite allocates this many bytes per open file: our header plus whatever the real VFS
        // needs for its own.
        v.szOsFile = static_cast<int>(sizeof(FullFile)) + Real()->szOsFile;
        v.mxPathname = Real()->mxPathname;
        v.zName = "cattery-full-disk";
        v.xOpen = Open;
        v.xDelete = Delete;
        v.xAccess = Access;
        v.xFullPathname = FullPathname;
        v.xRandomness = Randomness;
        v.xSleep = Sleep;
        v.xCurrentTime = CurrentTime;
        v.xGetLastError = LastError;
        v.xCurrentTimeInt64 = CurrentTimeInt64;
        sqlite3_vfs_register(&v, 0);
        return v;
    }();
    return vfs.zName;
}

class PrefsWriteFailureTest : public testing::Test {
protected:
    void SetUp() override {
        options_.vfs = RegisterFullDiskVfs();
        gDiskFull = false;
    }
    // Runs even when an ASSERT leaves the test early, so a full disk never carries over.
    void TearDown() override { gDiskFull = false; }

    // Declared before path_, whose initialiser uses it.
    TempDir dir_;
    fs::path path_ = dir_ / "save.db";
    PrefsOpenOptions options_;
};

TEST_F(PrefsWriteFailureTest, AFailedCommitIsLoggedOnceKeptAndRetriedWithTheNextBatch) {
    {
        // The inner block destroys this store before the file is opened again below, because an
        // open store holds the save's lock.
        auto store = PrefsStore::Open(path_, options_);
        store->SetInt("before", 1);
        // Puts "before" in the file while writes still work, so the Reset further down has a
        // stored key to remove.
        ASSERT_TRUE(store->Flush());

        LogCapture log;
        gDiskFull = true;
        store->SetInt("during", 2);
        store->SetString("note", "写满了");
        EXPECT_FALSE(store->Flush());
        EXPECT_EQ(store->GetInt("during"), 2) << "memory keeps the value";
        store->SetInt("during", 3);
        store->SetInt("second", 1);
        EXPECT_FALSE(store->Flush());
        // The reset is made while nothing can be written, so it has to be retained like the
        // changes around it and applied in order: earlier keys go, later ones stay.
        store->Reset();
        store->SetInt("afterReset", 1);
        EXPECT_FALSE(store->Flush());
        store->SetInt("afterReset", 5);
        store->SetInt("lost?", 0);
        EXPECT_FALSE(store->Flush());
        // Four flushes have failed by now, yet they form one unbroken streak.
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << "one error per failure streak:\n" << log.All();
        EXPECT_TRUE(log.Contains(path_.string(), LogLevel::Error)) << log.All();
        EXPECT_TRUE(log.Contains("database or disk is full", LogLevel::Error)) << log.All();

        gDiskFull = false;
        store->SetInt("after", 4);
        EXPECT_TRUE(store->Flush());
        EXPECT_TRUE(log.Contains("works again", LogLevel::Info)) << log.All();
    }
    // The default VFS: what the failing batches held reached the file once the disk had room.
    auto store = PrefsStore::Open(path_);
    EXPECT_TRUE(store->MovedAside().empty());
    EXPECT_FALSE(store->HasKey("before"));
    EXPECT_FALSE(store->HasKey("during"));
    EXPECT_EQ(store->GetInt("afterReset"), 5);
    // The stored value is 0, so HasKey is what tells it apart from a missing key.
    EXPECT_TRUE(store->HasKey("lost?"));
    EXPECT_EQ(store->GetInt("after"), 4);
    // The three are "afterReset", "lost?" and "after"; "before", "during", "note" and "second"
    // went with the reset.
    EXPECT_EQ(store->Size(), 3u);
}

TEST_F(PrefsWriteFailureTest, FailedBatchesWithoutAResetKeepEveryKey) {
    {
        LogCapture log;
        auto store = PrefsStore::Open(path_, options_);
        store->SetInt("kept", 1);
        ASSERT_TRUE(store->Flush());
        gDiskFull = true;
        // Each frame overwrites "frame" and adds a key of its own, so both merging and
        // accumulating are covered: 50 frames leave 51 distinct keys waiting.
        for (int frame = 1; frame <= 50; ++frame) {
            store->SetInt("frame", frame);
            store->SetInt(fmt::format("frame/{}", frame), frame);
            store->EndFrame();
        }
        EXPECT_FALSE(store->Flush());
        gDiskFull = false;
        store->SetInt("frame", 51);
        EXPECT_TRUE(store->Flush());
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << log.All();
    }
    auto store = PrefsStore::Open(path_);
    EXPECT_EQ(store->GetInt("kept"), 1);
    EXPECT_EQ(store->GetInt("frame"), 51);
    for (int frame = 1; frame <= 50; ++frame)
        EXPECT_EQ(store->GetInt(fmt::format("frame/{}", frame)), frame);
}

TEST_F(PrefsWriteFailureTest, ClosingWhileTheDiskIsFullSaysWhatWasLost) {
    LogCapture log;
    {
        // Opened before the disk fills, so that only the two changes below are refused.
        auto store = PrefsStore::Open(path_, options_);
        gDiskFull = true;
        store->SetInt("a", 1);
        store->SetInt("b", 2);
    }
    // Cleared only after the block has destroyed the store, so its last attempt to save still
    // meets a full disk. Two different keys were pending, hence "2 changes" in the message.
    gDiskFull = false;
    EXPECT_TRUE(
        log.Contains(fmt::format("2 changes could not be saved to {}", path_.string()), LogLevel::Error))
        << log.All();
}

// Frames wait for the writer when it falls behind, but not for a disk that fails: the game plays on
// (every EndFrame returns) and what it wrote reaches the file once the disk has room.
TEST_F(PrefsWriteFailureTest, AFailingDiskDoesNotHoldTheFrames) {
    LogCapture log;
    {
        // The tightest limit used here: if EndFrame waited for a successful commit, the loop below
        // would hang within its first few frames.
        options_.maxFramesBehind = 1;
        auto store = PrefsStore::Open(path_, options_);
        gDiskFull = true;
        for (int frame = 1; frame <= 200; ++frame) {
            store->SetInt("frame", frame);
            store->EndFrame();
        }
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << log.All();
        gDiskFull = false;
        store->SetInt("after", 1);
        EXPECT_TRUE(store->Flush());
    }
    auto store = PrefsStore::Open(path_);
    // "frame" was last set while writes were refused and not touched afterwards, so 200 shows that
    // the pending value was kept and written later.
    EXPECT_EQ(store->GetInt("frame"), 200);
    EXPECT_EQ(store->GetInt("after"), 1);
}

}  // namespace
}  // namespace cattery
