/*
 * Checks the preference store from outside: typed values, reopening, resets, batch numbers, JSON
 * dumps, the default path and the ways an open can be refused. Tables of typed writes are applied
 * to a store and compared with what its getters return, in memory or after a trip through a file.
 * Closing a store is what drains its writes and releases the save, so tests end a store's scope,
 * or reset its pointer, before they open the same path again. Cases that need a second process or
 * a user with fewer rights get them from test helpers. The last tests cover the static front that
 * forwards to a current store.
 */
#include "platform/prefs/PrefsStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

#include "PrefsTestSupport.h"
#include "platform/core/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "support/TestFiles.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

using test::Listing;

using test::RawDb;
using test::TempDir;
namespace fs = std::filesystem;

// A value tagged with its kind. Only the member that `kind` selects counts; the others stay at
// their zero or empty defaults.
struct Write {
    PrefKind kind;
    int32_t i = 0;
    float f = 0.0f;
    std::string text;
};

// This builder and the two after it set the kind and its matching member together, so a case
// cannot pair a kind with the wrong value.
Write Int(int32_t v) {
    return {PrefKind::Int, v, 0.0f, {}};
}
Write Float(float v) {
    return {PrefKind::Float, 0, v, {}};
}
Write Text(std::string v) {
    return {PrefKind::Text, 0, 0.0f, std::move(v)};
}

// Sends a write to the setter of its kind, which lets one table mix kinds, even for a single key.
// A kind not listed in the switch would write nothing.
void Apply(PrefsStore& store, std::string_view key, const Write& w) {
    switch (w.kind) {
        case PrefKind::Int:
            store.SetInt(key, w.i);
            break;
        case PrefKind::Float:
            store.SetFloat(key, w.f);
            break;
        case PrefKind::Text:
            store.SetString(key, w.text);
            break;
    }
}

// NaN has no single bit pattern after a trip through SQLite's NULL; every other float must match
// bit for bit (so -0 stays -0).
bool SameFloat(float a, float b) {
    // 0.0f and -0.0f are equal under == but have the bits 0x00000000 and 0x80000000, so a lost
    // sign shows up here.
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// Each case writes its key in order; the last write is what every getter must reflect.
struct KindCase {
    // Must be unique among the cases: they all share one store, and its size is compared with the
    // number of cases.
    const char* key;
    // Must hold at least one write, because the check reads the last element.
    std::vector<Write> writes;
};

const std::vector<KindCase>& KindCases() {
    // Built once and returned by reference. The text with a NUL needs its explicit length of 3, or
    // the string would end after "a". "back.to.first" goes 5, 6, 5, so a store that compared the
    // last write with the first and skipped it would be left holding 6.
    static const std::vector<KindCase> cases = {
        {"int", {Int(42)}},
        {"int.zero", {Int(0)}},
        {"int.min", {Int(std::numeric_limits<int32_t>::min())}},
        {"int.max", {Int(std::numeric_limits<int32_t>::max())}},
        {"float", {Float(1.5f)}},
        {"float.tenth", {Float(0.1f)}},
        {"float.negzero", {Float(-0.0f)}},
        {"float.denormal", {Float(std::numeric_limits<float>::denorm_min())}},
        {"float.max", {Float(-FLT_MAX)}},
        {"float.inf", {Float(std::numeric_limits<float>::infinity())}},
        {"float.nan", {Float(std::numeric_limits<float>::quiet_NaN())}},
        {"text", {Text("hello")}},
        {"text.empty", {Text("")}},
        {"text.nul", {Text(std::string("a\0b", 3))}},
        {"int.then.text", {Int(7), Text("seven")}},
        {"text.then.float", {Text("x"), Float(2.25f)}},
        {"float.then.int", {Float(3.0f), Int(3)}},
        {"rewritten", {Int(1), Int(2), Int(3)}},
        {"back.to.first", {Int(5), Int(6), Int(5)}},
    };
    return cases;
}

// Asks all three getters about the key, since only the one matching its kind may return the value
// and the others must give their defaults. For "int.then.text" GetInt has to return 0, not the 7
// written earlier.
void ExpectHolds(const PrefsStore& store, std::string_view key, const Write& w) {
    SCOPED_TRACE(std::string(key));
    EXPECT_TRUE(store.HasKey(key));
    EXPECT_EQ(store.GetInt(key), w.kind == PrefKind::Int ? w.i : 0);
    EXPECT_TRUE(SameFloat(store.GetFloat(key), w.kind == PrefKind::Float ? w.f : 0.0f))
        << store.GetFloat(key);
    EXPECT_EQ(store.GetString(key), w.kind == PrefKind::Text ? w.text : "");
    const PrefValue* v = store.Find(key);
    // A failed ASSERT leaves only this helper, which is enough to keep the next line from
    // following a null pointer.
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->kind, w.kind);
}

// Memory and File read back from the store that took the writes. FileReopened reads through a new
// store, so its values must have come from disk.
enum class Mode { Memory, File, FileReopened };

const char* ModeName(Mode mode) {
    switch (mode) {
        case Mode::Memory:
            return "Memory";
        case Mode::File:
            return "File";
        case Mode::FileReopened:
            return "FileReopened";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

// Keeps raw parameter bytes out of the test names CTest shows.
void PrintTo(Mode mode, std::ostream* os) {
    *os << ModeName(mode);
}

class PrefsKindsTest : public testing::TestWithParam<Mode> {};

TEST_P(PrefsKindsTest, GettersReflectTheLastWriteAndDefaultOtherwise) {
    TempDir dir;
    const fs::path path = dir / "save.db";
    auto open = [&] {
        return GetParam() == Mode::Memory ? PrefsStore::OpenMemory() : PrefsStore::Open(path);
    };
    auto store = open();
    for (const KindCase& c : KindCases())
        for (const Write& w : c.writes)
            Apply(*store, c.key, w);
    if (GetParam() == Mode::FileReopened) {
        store->EndFrame();
        // The old store has to go before the new one opens. Assigning open() directly would open
        // the path while the first store still held it, and that is refused.
        store.reset();
        store = open();
        EXPECT_TRUE(store->MovedAside().empty());
    }
    for (const KindCase& c : KindCases())
        ExpectHolds(*store, c.key, c.writes.back());
    // Keys written two or three times count once, and a change of kind replaces the entry instead
    // of adding another.
    EXPECT_EQ(store->Size(), KindCases().size());
    EXPECT_FALSE(store->HasKey("missing"));
    EXPECT_EQ(store->GetInt("missing"), 0);
    EXPECT_EQ(store->GetFloat("missing"), 0.0f);
    EXPECT_EQ(store->GetString("missing"), "");
    // Find tells a missing key from one that holds a default, which the getters cannot. The
    // lookups above must not have created the key either.
    EXPECT_EQ(store->Find("missing"), nullptr);
    // A key is matched whole, not by prefix.
    EXPECT_FALSE(store->HasKey("in"));
}

INSTANTIATE_TEST_SUITE_P(Stores, PrefsKindsTest,
                         testing::Values(Mode::Memory, Mode::File, Mode::FileReopened),
                         [](const testing::TestParamInfo<Mode>& info) {
                             return std::string(ModeName(info.param));
                         });

// Keys and texts with multi-byte characters, among them an emoji joined from several code points.
// The 100000-byte text is larger than SQLite's largest page of 65536 bytes, so it has to span
// pages whatever the page size.
const std::vector<std::pair<std::string, std::string>>& UnicodeTexts() {
    static const std::vector<std::pair<std::string, std::string>> texts = {
        {"崽子数量bed2", "3"},
        {"选主room1", "未知基因组合："},
        {"🐱猫咪", "小猫🐈‍⬛ 喵"},
        {"naïve café", "ünïcödé"},
        {"big", std::string(100000, 'x') + "尾"},
    };
    return texts;
}

TEST(PrefsStoreTest, UnicodeKeysAndTextsSurviveReopen) {
    TempDir dir;
    // The folder has a non-ASCII name and does not exist yet, so opening must create it.
    const fs::path path = dir / "存档" / "save.db";
    {
        auto store = PrefsStore::Open(path);
        for (const auto& [key, text] : UnicodeTexts())
            store->SetString(key, text);
        store->SetInt("崽子数量bed1", 2);
    }
    auto store = PrefsStore::Open(path);
    for (const auto& [key, text] : UnicodeTexts())
        EXPECT_EQ(store->GetString(key), text) << key;
    EXPECT_EQ(store->GetInt("崽子数量bed1"), 2);
    // Differs from two stored keys only in its last byte, so a comparison that stopped early would
    // find it.
    EXPECT_FALSE(store->HasKey("崽子数量bed3"));
}

TEST(PrefsStoreTest, DestructorDrainsEveryFrameAndTheUnendedOne) {
    TempDir dir;
    const fs::path path = dir / "save.db";
    constexpr int kFrames = 300;
    {
        auto store = PrefsStore::Open(path);
        for (int frame = 1; frame <= kFrames; ++frame) {
            store->SetInt("frame", frame);
            // One key per frame exposes a frame lost in the middle. "frame" alone would hide it,
            // since later frames overwrite its value.
            store->SetInt(fmt::format("frame/{}", frame), frame);
            store->SetFloat("clock", static_cast<float>(frame) / 120.0f);
            store->SetString("note", fmt::format("第{}帧", frame));
            store->SetInt("frame", frame);  // twice in a frame: one record
            // "frame" changes each time round, so there is always something to hand over and 0
            // would mean a dropped batch.
            ASSERT_NE(store->EndFrame(), 0u);
        }
        // Written after the last EndFrame and before exit: must not be lost either.
        store->SetString("note", "closing");
        store->SetInt("unended", 1);
    }
    // The close checkpointed the WAL away: the file alone holds the save.
    EXPECT_FALSE(fs::exists(test::WithSuffix(path, "-wal")));
    auto store = PrefsStore::Open(path);
    EXPECT_EQ(store->GetInt("frame"), kFrames);
    EXPECT_FLOAT_EQ(store->GetFloat("clock"), static_cast<float>(kFrames) / 120.0f);
    EXPECT_EQ(store->GetString("note"), "closing");
    EXPECT_EQ(store->GetInt("unended"), 1);
    int present = 0;
    // Adds up the comparisons as 0 or 1, so a failure reports how many frames survived instead of
    // one failure per key.
    for (int frame = 1; frame <= kFrames; ++frame)
        present += store->GetInt(fmt::format("frame/{}", frame)) == frame;
    EXPECT_EQ(present, kFrames);
}

TEST(PrefsStoreTest, ResetRemovesEveryKeyHereAndOnDisk) {
    // The reset must reach the disk both through EndFrame and when only the destructor hands the
    // open frame over.
    for (bool endBeforeClose : {true, false}) {
        SCOPED_TRACE(endBeforeClose ? "frame ended" : "closed mid-frame");
        TempDir dir;
        const fs::path path = dir / "save.db";
        {
            auto store = PrefsStore::Open(path);
            store->SetInt("a", 1);
            store->SetString("b", "two");
            // Puts "a" and "b" on disk first, so the reset has to delete stored rows and not just
            // forget queued writes.
            ASSERT_TRUE(store->Flush());
            store->SetInt("c", 3);  // queued in the same frame as the reset: moot
            store->Reset();
            EXPECT_FALSE(store->HasKey("a"));
            EXPECT_FALSE(store->HasKey("c"));
            EXPECT_EQ(store->Size(), 0u);
            // Written after the reset in the same frame, so it must survive. A reset applied after
            // the frame's writes would delete it too.
            store->SetInt("d", 4);
            if (endBeforeClose) {
                EXPECT_NE(store->EndFrame(), 0u);
            }
        }
        auto store = PrefsStore::Open(path);
        EXPECT_EQ(store->Size(), 1u);
        EXPECT_EQ(store->GetInt("d"), 4);
        // Counts rows in the file itself, so leftovers that the store might skip on loading would
        // still be found.
        EXPECT_EQ(RawDb(path).Column("SELECT count(*) FROM prefs"), "1");
    }
}

TEST(PrefsStoreTest, ResetOfAnEmptyFrameStillReachesDisk) {
    TempDir dir;
    const fs::path path = dir / "save.db";
    {
        auto store = PrefsStore::Open(path);
        store->SetInt("a", 1);
        store->EndFrame();
        // Nothing else is written in this frame, so the reset alone must make it a batch with a
        // number of its own.
        store->Reset();
        EXPECT_NE(store->EndFrame(), 0u);
    }
    EXPECT_EQ(PrefsStore::Open(path)->Size(), 0u);
}

// Records the reported batch numbers. The mutex is needed because the store may call from its
// writer thread while the test reads the list.
class Listener {
public:
    void operator()(uint64_t seq) {
        std::lock_guard lock(mutex_);
        seqs_.push_back(seq);
    }
    // Returns a copy made under the lock, so the caller can go through it while further commits
    // arrive.
    std::vector<uint64_t> Seqs() {
        std::lock_guard lock(mutex_);
        return seqs_;
    }

private:
    std::mutex mutex_;
    std::vector<uint64_t> seqs_;
};

TEST(PrefsStoreTest, EndFrameNumbersBatchesAndTheListenerSeesEachCommitted) {
    TempDir dir;
    for (bool memory : {true, false}) {
        SCOPED_TRACE(memory ? "memory" : "file");
        auto store = memory ? PrefsStore::OpenMemory() : PrefsStore::Open(dir / "save.db");
        Listener listener;
        // The mutex makes Listener impossible to copy, so the store gets a lambda that refers to
        // it.
        store->SetCommitListener([&](uint64_t seq) { listener(seq); });
        EXPECT_EQ(store->EndFrame(), 0u);
        store->SetInt("a", 1);
        EXPECT_EQ(store->EndFrame(), 1u);
        store->SetInt("a", 1);  // the value it already holds
        // An unchanged value makes no batch and uses no number, which is why the next real batch
        // is 2 and not 3.
        EXPECT_EQ(store->EndFrame(), 0u);
        store->SetInt("a", 2);
        store->SetFloat("b", 1.0f);
        EXPECT_EQ(store->EndFrame(), 2u);
        store->SetString("a", "2");
        EXPECT_EQ(store->EndFrame(), 3u);
        // Waits for the queued batches, so the listener's list can be checked without racing the
        // commits.
        ASSERT_TRUE(store->Flush());
        const std::vector<uint64_t> seqs = listener.Seqs();
        ASSERT_FALSE(seqs.empty());
        // Only the last number and the order are checked, so the test does not depend on whether 1
        // and 2 were reported separately.
        EXPECT_EQ(seqs.back(), 3u);
        EXPECT_TRUE(std::is_sorted(seqs.begin(), seqs.end()));
        // `listener` is destroyed before the store, so the store must let go of it first.
        store->SetCommitListener({});
    }
}

TEST(PrefsStoreTest, ForEachAndDumpJsonListEveryKeyInByteOrder) {
    auto store = PrefsStore::OpenMemory();
    // The keys go in out of order on purpose. In UTF-8, 崽 starts with byte E5 and 选 with E9, both
    // above the ASCII letters, which gives the order expected below.
    store->SetString("选主room1", "小猫🐈");
    store->SetInt("崽子数量bed2", 3);
    store->SetFloat("b.speed", 0.1f);
    store->SetInt("a.money", -12);
    store->SetString("c.quote", "say \"喵\"\n");

    std::vector<std::string> keys;
    store->ForEach([&](const std::string& key, const PrefValue&) { keys.push_back(key); });
    EXPECT_THAT(keys, testing::ElementsAre("a.money", "b.speed", "c.quote", "崽子数量bed2", "选主room1"));

    const std::string dump = store->DumpJson();
    // UTF-8 as is, not \u escapes, and a 2-space indent.
    EXPECT_NE(dump.find("\"崽子数量bed2\": {"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\n  \"a.money\": {\n    \"kind\": \"int\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"value\": 0.1\n"), std::string::npos) << "floats in their shortest form: " << dump;
    EXPECT_LT(dump.find("a.money"), dump.find("选主room1"));

    const nlohmann::json parsed = nlohmann::json::parse(dump);
    EXPECT_EQ(parsed.size(), 5u);
    // Comparing the whole object also proves that an entry has no members besides its kind and
    // value.
    EXPECT_EQ(parsed["a.money"], (nlohmann::json{{"kind", "int"}, {"value", -12}}));
    EXPECT_EQ(parsed["崽子数量bed2"]["value"], 3);
    EXPECT_EQ(parsed["b.speed"]["kind"], "float");
    EXPECT_EQ(parsed["选主room1"], (nlohmann::json{{"kind", "text"}, {"value", "小猫🐈"}}));
    EXPECT_EQ(parsed["c.quote"]["value"], "say \"喵\"\n");
}

TEST(PrefsStoreTest, DumpedFloatsReadBackAsTheSameFloat) {
    std::vector<float> floats = {0.1f,     1.0f / 3.0f, -0.0f, 16777217.0f, 1e-45f, FLT_MIN, FLT_MAX,
                                 -FLT_MAX, 1e20f,       3.0f,  123456.789f, 2e-38f, 0.3f,    7.0e-10f};
    // A fixed seed gives the same floats on each run, so a failure can be repeated.
    std::mt19937 rng(12345);
    for (int i = 0; i < 2000; ++i) {
        // Random bits reach all exponents, tiny and huge alike, where a random range would favour
        // large values. One pattern in 256 is NaN or infinite, so about 8 of the 2000 are left out
        // and tested by name below.
        const float f = std::bit_cast<float>(static_cast<uint32_t>(rng()));
        if (std::isfinite(f)) floats.push_back(f);
    }
    auto store = PrefsStore::OpenMemory();
    for (size_t i = 0; i < floats.size(); ++i)
        store->SetFloat(fmt::format("f{:05}", i), floats[i]);
    store->SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    store->SetFloat("neg.inf", -std::numeric_limits<float>::infinity());

    const nlohmann::json parsed = nlohmann::json::parse(store->DumpJson());
    for (size_t i = 0; i < floats.size(); ++i) {
        const nlohmann::json& v = parsed[fmt::format("f{:05}", i)]["value"];
        ASSERT_TRUE(v.is_number()) << v;
        // Reads the number the way a JSON reader does, as a double, then narrows it. The dumped
        // text must be precise enough for this to land on the same float.
        const float back = static_cast<float>(v.get<double>());
        EXPECT_TRUE(SameFloat(back, floats[i])) << fmt::format("{} came back as {}", floats[i], back);
    }
    EXPECT_EQ(parsed["nan"]["value"], "NaN");
    EXPECT_EQ(parsed["neg.inf"]["value"], "-Infinity");
}

// Sets an environment variable for the length of a scope, or removes it when the value is null,
// and puts the earlier state back at the end. Copying is ruled out because a copy would restore a
// second time. The name is kept as a pointer, so it must outlive the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before setenv runs, since the pointer from getenv may no longer
        // be valid once the variable changes.
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // The optional tells a variable that was unset from one that was set but empty, and each is
    // restored as it was.
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A relative or empty XDG_DATA_HOME counts as unset, and the path then falls back to .local/share
// under HOME.
TEST(PrefsStoreTest, DefaultPathFollowsXdgDataHomeOnlyWhenAbsolute) {
    struct Case {
        const char* xdg;
        const char* expected;
    };
    const Case cases[] = {
        {"/data/xdg", "/data/xdg/cattery/save.db"},
        {"/data/xdg/", "/data/xdg/cattery/save.db"},
        {"relative/xdg", "/home/cat/.local/share/cattery/save.db"},
        {"", "/home/cat/.local/share/cattery/save.db"},
        {nullptr, "/home/cat/.local/share/cattery/save.db"},
    };
    ScopedEnv home("HOME", "/home/cat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        // Normalising removes redundant separators, so the value with a trailing slash may be
        // joined either way.
        EXPECT_EQ(PrefsStore::DefaultPath().lexically_normal(), fs::path(c.expected));
    }
}

// A save of ours holding one key, closed cleanly.
fs::path MakeSave(const fs::path& path) {
    fs::create_directories(path.parent_path());
    // The temporary store is destroyed at the end of this statement, which writes the key and
    // releases the save before the path is returned.
    PrefsStore::Open(path)->SetInt("kept", 1);
    return path;
}

// Lets an unprivileged child (see AsUnprivileged) into the test's folder.
void OpenToAll(const fs::path& dir, fs::perms perms = fs::perms::all) {
    // This replaces the permissions instead of adding to them, so passing a narrower set takes
    // write access away.
    fs::permissions(dir, perms);
}

// Nothing moved aside and nothing deleted: every name is still there and none is a damaged file's.
// SQLite's scratch files and the lock may appear.
void ExpectNothingLost(const std::vector<std::string>& before, const fs::path& dir) {
    // The binary search below needs these names in sorted order.
    const std::vector<std::string> after = Listing(dir);
    for (const std::string& name : before)
        EXPECT_TRUE(std::binary_search(after.begin(), after.end(), name)) << name << " is gone";
    for (const std::string& name : after)
        EXPECT_EQ(name.find("damaged"), std::string::npos) << name;
}

// Each case prepares a folder, tries to open the save and compares the outcome with a picture
// taken beforehand. The error must name the path and the cause, the file's bytes must not change,
// and nothing may be moved aside.
TEST(PrefsStoreTest, OpenFailsLoudlyWithoutTouchingTheFile) {
    struct Case {
        const char* name;
        // Prepares the folder; returns the save path to open. May leave a process holding the save.
        std::function<fs::path(const fs::path& dir, std::unique_ptr<test::SaveHolder>& holder)> setup;
        // Parts of the message; "{pid}" stands for the holder's process id.
        std::vector<std::string> message;
        // Opened by a user without privileges (file permissions bind only such a user).
        bool unprivileged = false;
    };
    const Case cases[] = {
        {"folder blocked by a file",
         [](const fs::path& dir, auto&) {
             // A plain file stands where a folder is needed, so "sub" cannot be created beneath
             // it.
             test::WriteBytes(dir / "blocker", "x");
             return dir / "blocker" / "sub" / "save.db";
         },
         {"cannot create the folder"}},
        {"path is a folder",
         [](const fs::path& dir, auto&) {
             fs::create_directory(dir / "save.db");
             return dir / "save.db";
         },
         {"not a regular file"}},
        {"written by a newer version",
         [](const fs::path& dir, auto&) {
             { PrefsStore::Open(dir / "save.db")->SetInt("kept", 1); }
             // Raised only after the store has closed, so the file is a valid save in everything
             // but its version number.
             RawDb(dir / "save.db").Exec("PRAGMA user_version=99");
             return dir / "save.db";
         },
         {"newer version"}},
        // A valid save where it cannot be written is no damaged save.
        {"save in a read-only folder",
         [](const fs::path& dir, auto&) {
             // The save is made while the folder can still be written. Write access is removed
             // afterwards, leaving mode 0555, so only the later open can fail.
             const fs::path path = MakeSave(dir / "ro" / "save.db");
             OpenToAll(dir);
             OpenToAll(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
             return path;
         },
         {"cannot write the save file", "/ro is not writable (Permission denied)"},
         true},
        {"read-only save file",
         [](const fs::path& dir, auto&) {
             const fs::path path = MakeSave(dir / "rw" / "save.db");
             OpenToAll(dir);
             OpenToAll(dir / "rw");
             // Mode 0444 on the file alone. The folder stays writable, which separates this case
             // from the one before.
             fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             return path;
         },
         {"cannot write the save file", "Permission denied"},
         true},
        {"save held by another game",
         [](const fs::path& dir, std::unique_ptr<test::SaveHolder>& holder) {
             const fs::path path = MakeSave(dir / "save.db");
             // Stored through the caller's pointer so that the other process lives on after the
             // setup returns and still holds the save when the open is tried.
             holder = std::make_unique<test::SaveHolder>(path);
             return path;
         },
         {"is in use by another process (pid {pid})"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Declared after `dir`, so the holding process is dealt with before the folder's own
        // cleanup.
        std::unique_ptr<test::SaveHolder> holder;
        const fs::path path = c.setup(dir.Path(), holder);
        // Read after the setup, so it includes what the setup did. Where the path is no regular
        // file there are no bytes to compare and the text stays empty.
        const std::string before = fs::is_regular_file(path) ? test::ReadBytes(path) : "";
        const std::vector<std::string> listing = Listing(dir.Path());
        // Turns either outcome into text, so the same check works whether the attempt ran here or
        // under the unprivileged user. An open that wrongly succeeds yields "opened", which fails
        // the search for the path.
        auto attempt = [&]() -> std::string {
            try {
                PrefsStore::Open(path);
                return "opened";
            } catch (const std::runtime_error& e) {
                return e.what();
            }
        };
        const std::string message = c.unprivileged ? test::AsUnprivileged(attempt) : attempt();
        EXPECT_THAT(message, testing::HasSubstr(path.string()));
        // Taken by copy because the placeholder is replaced in it, while the case itself is const.
        for (std::string part : c.message) {
            if (const size_t at = part.find("{pid}"); at != std::string::npos)
                part.replace(at, 5, std::to_string(holder ? holder->pid() : 0));
            EXPECT_THAT(message, testing::HasSubstr(part));
        }
        if (fs::is_regular_file(path)) {
            EXPECT_EQ(test::ReadBytes(path), before);
        }
        ExpectNothingLost(listing, dir.Path());
    }
}

TEST(PrefsStoreTest, ReadersReadWhatTheGameCannotWriteAndWriteNothing) {
    TempDir dir;
    OpenToAll(dir.Path());
    const fs::path held = MakeSave(dir / "held" / "save.db");
    const fs::path readOnly = MakeSave(dir / "ro" / "save.db");
    OpenToAll(dir / "held");
    // The folder loses write access once its save exists. The reader then has to manage without
    // creating any file next to it.
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    const fs::path damaged = dir / "broken" / "save.db";
    fs::create_directories(damaged.parent_path());
    test::WriteBytes(damaged, "not a database at all");
    const fs::path missing = dir / "missing" / "save.db";
    test::SaveHolder holder(held);
    ASSERT_TRUE(holder.ready());
    // Listed once the holder is ready, so files it created while opening belong to the starting
    // picture.
    const std::vector<std::string> listing = Listing(dir.Path());

    // Returns the dump, or the error as text, so successes and failures can be matched the same
    // way and passed back from the unprivileged run.
    auto read = [](const fs::path& path) -> std::string {
        try {
            auto store = PrefsStore::OpenReadOnly(path);
            return store->DumpJson();
        } catch (const std::runtime_error& e) {
            return std::string("error: ") + e.what();
        }
    };
    EXPECT_THAT(read(held), testing::HasSubstr("\"holder\""))
        << "reads while a game writes, up to its last commit";
    EXPECT_THAT(test::AsUnprivileged([&] { return read(readOnly); }), testing::HasSubstr("\"kept\""));
    EXPECT_THAT(read(damaged),
                testing::AllOf(testing::HasSubstr(damaged.string()), testing::HasSubstr("damaged"),
                               testing::HasSubstr("left as it is")));
    // A missing save reads as an empty store, not as an error, unlike the damaged one above.
    EXPECT_EQ(read(missing), "{}");
    EXPECT_EQ(test::ReadBytes(damaged), "not a database at all");
    ExpectNothingLost(listing, dir.Path());
    EXPECT_FALSE(fs::exists(missing.parent_path())) << "a reader makes no folder";
}

TEST(PrefsStoreTest, AKilledGameLeavesItsSaveUsable) {
    TempDir dir;
    const fs::path path = MakeSave(dir / "save.db");
    test::SaveHolder holder(path);
    ASSERT_TRUE(holder.ready());
    // Shows that the holder really has the save, so the later success is due to its death.
    EXPECT_THROW(PrefsStore::Open(path), std::runtime_error);
    // The process gets no chance to close its store. Its hold must end with it, and its committed
    // write has to be recovered by the next open.
    holder.Kill();
    LogCapture log;
    auto store = PrefsStore::Open(path);
    EXPECT_TRUE(store->MovedAside().empty());
    EXPECT_EQ(store->GetInt("kept"), 1);
    EXPECT_EQ(store->GetString("holder"), "was here") << "the holder's committed write survives its kill";
    EXPECT_EQ(log.Count(LogLevel::Error), 0u) << log.All();
}

// POSIX record locks do not conflict within one process, so a second open from the same process
// deserves its own test, and the message must say that the holder is this process.
TEST(PrefsStoreTest, OneSaveOpenTwiceInOneProcessIsRefusedToo) {
    TempDir dir;
    const fs::path path = dir / "save.db";
    auto first = PrefsStore::Open(path);
    try {
        PrefsStore::Open(path);
        ADD_FAILURE() << "opened twice";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), testing::HasSubstr(fmt::format("in use by this process (pid {})", getpid())));
    }
    // Releases the save, so the same open that was just refused must now succeed.
    first.reset();
    EXPECT_NO_THROW(PrefsStore::Open(path)) << "closing the store releases the save";
}

TEST(PrefsStoreTest, AFileLockedByAnotherProcessIsNotMovedAside) {
    TempDir dir;
    const fs::path path = dir / "save.db";
    { PrefsStore::Open(path)->SetInt("kept", 1); }
    {
        // A plain SQLite connection stands in for the other program, so the store meets a lock on
        // the database itself.
        RawDb other(path);
        // Exclusive locking mode holds the lock until the connection closes.
        other.Exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE prefs SET value = 2;");
        PrefsOpenOptions options;
        // The lock is held throughout the attempt, so waiting longer could not help. 20 ms keeps
        // the test short.
        options.busyTimeoutMs = 20;
        try {
            PrefsStore::Open(path, options);
            ADD_FAILURE() << "opened";
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), testing::HasSubstr("in use"));
            EXPECT_THAT(e.what(), testing::HasSubstr(path.string()));
        }
        // Undoes the update to 2, which is why "kept" must read 1 at the end. The connection then
        // closes with the block and gives up its lock.
        other.Exec("ROLLBACK");
    }
    auto store = PrefsStore::Open(path);
    EXPECT_TRUE(store->MovedAside().empty());
    EXPECT_EQ(store->GetInt("kept"), 1);
}

// SQLite treats a file of zero bytes as an empty database, so it must be handled like a missing
// one: no error, nothing moved aside, and writes that last.
TEST(PrefsStoreTest, AMissingOrEmptyFileIsAFreshStore) {
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty file" : "missing file");
        TempDir dir;
        // Two levels of folders are missing in the first round, so opening must create the whole
        // chain.
        const fs::path path = dir / "deep" / "er" / "save.db";
        if (empty) {
            fs::create_directories(path.parent_path());
            test::WriteBytes(path, "");
        }
        LogCapture log;
        {
            auto store = PrefsStore::Open(path);
            EXPECT_EQ(store->Size(), 0u);
            EXPECT_TRUE(store->MovedAside().empty());
            store->SetInt("k", 9);
        }
        EXPECT_EQ(PrefsStore::Open(path)->GetInt("k"), 9);
        EXPECT_EQ(log.Count(LogLevel::Error), 0u) << log.All();
    }
}

class PlayerPrefsTest : public testing::Test {
protected:
    test::TestWorld world;
};

TEST_F(PlayerPrefsTest, ForwardsToTheCurrentStore) {
    auto store = PrefsStore::OpenMemory();
    // Passed as a plain pointer, so the local `store` keeps ownership and has to outlive the
    // forwarded calls below.
    PlayerPrefs::SetStore(store.get());
    EXPECT_EQ(PlayerPrefs::Store(), store.get());
    PlayerPrefs::SetInt("崽子数量bed2", 4);
    PlayerPrefs::SetFloat("speed", 2.5f);
    PlayerPrefs::SetString("name", "喵");
    // Read from the store directly, which proves that the write arrived there and was not merely
    // kept by the front.
    EXPECT_EQ(store->GetInt("崽子数量bed2"), 4);
    EXPECT_TRUE(PlayerPrefs::HasKey("speed"));
    EXPECT_EQ(PlayerPrefs::GetInt("崽子数量bed2"), 4);
    EXPECT_EQ(PlayerPrefs::GetFloat("speed"), 2.5f);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "喵");
    // The default stands in for a missing key and for another kind.
    EXPECT_EQ(PlayerPrefs::GetInt("missing", 7), 7);
    // "name" exists but holds text, so the integer getter must return the given default instead of
    // converting.
    EXPECT_EQ(PlayerPrefs::GetInt("name", 7), 7);
    EXPECT_EQ(PlayerPrefs::GetFloat("崽子数量bed2", 1.5f), 1.5f);
    EXPECT_EQ(PlayerPrefs::GetString("speed", "none"), "none");
    EXPECT_EQ(PlayerPrefs::GetString("name", "none"), "喵");
}

TEST_F(PlayerPrefsTest, WithoutAStoreReadsGiveDefaultsAndWritesLogOnce) {
    PlayerPrefs::SetStore(nullptr);
    LogCapture log;
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("a", 3), 3);
    EXPECT_EQ(PlayerPrefs::GetFloat("a"), 0.0f);
    EXPECT_EQ(PlayerPrefs::GetString("a"), "");
    // Reading without a store is allowed and must stay silent. Checking here makes sure the error
    // counted below comes from a write.
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetFloat("b", 1.0f);
    PlayerPrefs::SetString("c", "x");
    // Three writes of three kinds yield one error, and it names "a", the first key that was lost.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << log.All();
    EXPECT_TRUE(log.Contains("\"a\"", LogLevel::Error));
}

}  // namespace
}  // namespace cattery
