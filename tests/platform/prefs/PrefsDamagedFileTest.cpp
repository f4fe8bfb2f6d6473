#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <map>
#include <optional>

#include "PrefsTestSupport.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"

namespace cattery {
namespace {

using test::RawDb;
using test::ReadBytes;
using test::TempDir;
using test::WithSuffix;
using test::WriteBytes;
namespace fs = std::filesystem;

// A save of ours with enough rows to span several pages, closed cleanly (WAL folded in).
void MakeOurs(const fs::path& path) {
    auto store = PrefsStore::Open(path);
    for (int i = 0; i < 2000; ++i)
        store->SetString(fmt::format("key{}", i), fmt::format("value {} 喵", i));
}

void Overwrite(const fs::path& path, size_t offset, size_t length, char byte) {
    std::string bytes = ReadBytes(path);
    ASSERT_GE(bytes.size(), offset + length);
    bytes.replace(offset, length, length, byte);
    WriteBytes(path, bytes);
}

// Another program's database in WAL mode, as a crash leaves it: its table lives only in the -wal.
void MakeForeignWithLiveWal(const fs::path& path) {
    const fs::path scratch = WithSuffix(path, ".scratch");
    RawDb db(scratch);
    db.Exec(
        "PRAGMA journal_mode=WAL; CREATE TABLE users(id INTEGER PRIMARY KEY, name TEXT);"
        "INSERT INTO users(name) VALUES('someone'), ('someone else');");
    fs::copy_file(scratch, path);
    fs::copy_file(WithSuffix(scratch, "-wal"), WithSuffix(path, "-wal"));
}

struct DamageCase {
    const char* name;
    std::function<void(const fs::path&)> damage;
    // Part of the reason the error gives.
    const char* reason;
};

const DamageCase kDamageCases[] = {
    {"GarbageWithCompanion",
     [](const fs::path& path) {
         std::string bytes = "PK\x03\x04 this is a zip, not a save";
         for (int i = 0; i < 5000; ++i)
             bytes += static_cast<char>(i * 131 % 251);
         WriteBytes(path, bytes);
         WriteBytes(WithSuffix(path, "-wal"), "a log that belongs to it");
     },
     "not a database"},
    {"ShortGarbage", [](const fs::path& path) { WriteBytes(path, "hi"); }, "not a database"},
    {"Truncated",
     [](const fs::path& path) {
         MakeOurs(path);
         fs::resize_file(path, fs::file_size(path) / 2);
     },
     "malformed"},
    {"CorruptPage",
     [](const fs::path& path) {
         MakeOurs(path);
         // A few cells of the table's root page: readable, but its b-tree no longer adds up.
         Overwrite(path, 8000, 64, '\x5a');
     },
     "integrity check"},
    {"ForeignTablesInLiveWal", MakeForeignWithLiveWal, "another program"},
    {"WrongApplicationId",
     [](const fs::path& path) {
         MakeOurs(path);
         RawDb(path).Exec("PRAGMA application_id=305419896");
     },
     "application_id 0x12345678"},
    {"OursWithAnotherTableInsteadOfOurs",
     [](const fs::path& path) {
         MakeOurs(path);
         RawDb(path).Exec("DROP TABLE prefs; CREATE TABLE cheats(x)");
     },
     "no prefs table, only objects that are not ours: table cheats"},
    {"WrongShape",
     [](const fs::path& path) {
         MakeOurs(path);
         RawDb(path).Exec("DROP TABLE prefs; CREATE TABLE prefs(key TEXT PRIMARY KEY, value)");
     },
     "wrong shape"},
    {"WalWithoutDatabase", [](const fs::path& path) { WriteBytes(WithSuffix(path, "-wal"), "orphan log"); },
     "without its database"},
};

// Keeps raw parameter bytes out of the test names CTest shows.
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

// True when `text` names `path` itself, not merely a longer name starting with it.
bool NamesPath(const std::string& text, const fs::path& path) {
    const std::string p = path.string();
    for (size_t at = text.find(p); at != std::string::npos; at = text.find(p, at + 1)) {
        const size_t end = at + p.size();
        if (end == text.size() || (text[end] != '.' && text[end] != '-')) return true;
    }
    return false;
}

class PrefsDamagedFileTest : public testing::TestWithParam<DamageCase> {};

TEST_P(PrefsDamagedFileTest, IsMovedAsideIntactAndTheGameStartsFresh) {
    TempDir dir;
    const fs::path path = dir / "save.db";
    GetParam().damage(path);
    // The -shm is SQLite's scratch index, rebuilt from the log; the rest must move byte for byte.
    std::map<std::string, std::string> before;
    for (const char* suffix : {"", "-wal", "-journal"})
        if (fs::exists(WithSuffix(path, suffix))) before[suffix] = ReadBytes(WithSuffix(path, suffix));
    ASSERT_FALSE(before.empty());

    fs::path moved;
    std::vector<LogLine> lines;
    {
        LogCapture log;
        auto store = PrefsStore::Open(path);
        lines = log.Lines();
        moved = store->MovedAside();
        ASSERT_FALSE(moved.empty());
        EXPECT_EQ(moved.parent_path(), path.parent_path());
        EXPECT_THAT(moved.filename().string(), testing::StartsWith("save.db.damaged-"));
        EXPECT_EQ(store->Size(), 0u);
        store->SetString("after", "重新开始");
    }
    for (const auto& [suffix, bytes] : before) {
        const fs::path at = WithSuffix(moved, suffix);
        ASSERT_TRUE(fs::exists(at)) << at;
        EXPECT_TRUE(ReadBytes(at) == bytes) << at << " differs from the original";
    }

    bool reported = false;
    std::string all;
    for (const LogLine& line : lines) {
        all += line.text + "\n";
        reported = reported ||
                   (line.level == LogLevel::Error && NamesPath(line.text, path) &&
                    NamesPath(line.text, moved) && line.text.find(GetParam().reason) != std::string::npos);
    }
    EXPECT_TRUE(reported) << "want one error naming " << path << ", " << moved << " and \""
                          << GetParam().reason << "\"; got:\n"
                          << all;

    // The fresh file is ours and clean: opening it again moves nothing.
    LogCapture again;
    auto store = PrefsStore::Open(path);
    EXPECT_TRUE(store->MovedAside().empty());
    EXPECT_EQ(store->Size(), 1u);
    EXPECT_EQ(store->GetString("after"), "重新开始");
    EXPECT_EQ(again.Count(LogLevel::Error), 0u) << again.All();
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefsDamagedFileTest, testing::ValuesIn(kDamageCases),
                         [](const testing::TestParamInfo<DamageCase>& info) {
                             return std::string(info.param.name);
                         });

// A row the game never writes (an edited save) costs at most that key: it is named and read as near as
// it can be, every other key is read, nothing moves aside, and the row stays in the file until the game
// writes the key again.
TEST(PrefsBadRowTest, CostsAtMostItsKeyAndStaysInTheFileUntilTheKeyIsWritten) {
    const struct {
        const char* sql;
        const char* key;
        std::optional<std::string> read;  // the value read, as the dump shows it; none for missing
    } rows[] = {
        {"INSERT INTO prefs VALUES('odd', 7, 1)", "odd", "int 1"},
        {"INSERT INTO prefs VALUES('huge', 0, 1099511627776)", "huge", "int 2147483647"},
        {"INSERT INTO prefs VALUES('huge', 0, 9223372036854775807)", "huge", "int 2147483647"},
        {"INSERT INTO prefs VALUES('low', 0, -9223372036854775808)", "low", "int -2147483648"},
        {"INSERT INTO prefs VALUES('far', 1, 1e300)", "far", "float inf"},
        {"INSERT INTO prefs VALUES('far', 1, -1e300)", "far", "float -inf"},
        {"INSERT INTO prefs VALUES('blob', 2, x'00ff')", "blob", std::string("text \0\xff", 7)},
        {"INSERT INTO prefs VALUES('nothing', 0, NULL)", "nothing", std::nullopt},
        {"INSERT INTO prefs VALUES('kindless', 'int', 5)", "kindless", "int 5"},
        {"UPDATE prefs SET kind = 0 WHERE key = 'key5'", "key5", "text value 5 喵"},
    };
    const auto shown = [](const PrefValue* v) -> std::optional<std::string> {
        if (!v) return std::nullopt;
        switch (v->kind) {
            case PrefKind::Int:
                return fmt::format("int {}", v->intValue);
            case PrefKind::Float:
                return fmt::format("float {}", v->floatValue);
            case PrefKind::Text:
                return "text " + v->text;
        }
        return std::nullopt;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sql);
        TempDir dir;
        const fs::path path = dir / "save.db";
        MakeOurs(path);
        RawDb(path).Exec(row.sql);
        {
            LogCapture log;
            auto store = PrefsStore::Open(path);
            EXPECT_TRUE(store->MovedAside().empty());
            EXPECT_EQ(shown(store->Find(row.key)), row.read);
            EXPECT_TRUE(log.Contains(
                fmt::format("the save file {}: the key \"{}\" has an invalid value", path.string(), row.key),
                LogLevel::Error))
                << log.All();
            for (int i = 0; i < 2000; ++i) {
                const std::string key = fmt::format("key{}", i);
                if (key == row.key) continue;
                EXPECT_EQ(store->GetString(key), fmt::format("value {} 喵", i)) << key;
            }
        }
        {
            LogCapture again;
            auto store = PrefsStore::Open(path);
            EXPECT_TRUE(again.Contains(row.key, LogLevel::Error)) << "the row is kept; " << again.All();
            store->SetInt(row.key, 3);
        }
        LogCapture last;
        auto store = PrefsStore::Open(path);
        EXPECT_EQ(store->GetInt(row.key), 3);
        EXPECT_EQ(last.Count(LogLevel::Error), 0u) << last.All();
    }
}

// Only what cannot be read moves aside: our table beside someone else's is read, and both stay.
TEST(PrefsForeignObjectsTest, OursWithAnExtraTableIsKeptWhole) {
    TempDir dir;
    const fs::path path = dir / "save.db";
    MakeOurs(path);
    RawDb(path).Exec("CREATE TABLE cheats(x); INSERT INTO cheats VALUES('infinite money');");
    {
        LogCapture log;
        auto store = PrefsStore::Open(path);
        EXPECT_TRUE(store->MovedAside().empty());
        EXPECT_EQ(store->Size(), 2000u);
        EXPECT_EQ(store->GetString("key7"), "value 7 喵");
        EXPECT_EQ(log.Count(LogLevel::Error), 0u) << log.All();
        EXPECT_TRUE(log.Contains("table cheats", LogLevel::Warning)) << log.All();
        store->SetString("after", "still ours");
    }
    RawDb db(path, SQLITE_OPEN_READONLY);
    EXPECT_EQ(db.Column("SELECT x FROM cheats"), "infinite money");
    EXPECT_EQ(db.Column("SELECT value FROM prefs WHERE key = 'after'"), "still ours");
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
}

std::string Stamp(std::time_t t) {
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

TEST(PrefsDamagedFileNameTest, NeverOverwritesAnEarlierDamagedFile) {
    TempDir dir;
    const fs::path path = dir / "save.db";
    // Occupy the names for the seconds around now: the plain name, and the -2 name through its
    // companion only, so the move must skip both.
    std::vector<fs::path> occupied;
    const std::time_t now = std::time(nullptr);
    for (std::time_t t = now - 2; t <= now + 5; ++t) {
        const fs::path base = WithSuffix(path, ".damaged-" + Stamp(t));
        occupied.push_back(base);
        occupied.push_back(WithSuffix(base, "-2-wal"));
    }
    for (const fs::path& p : occupied)
        WriteBytes(p, "earlier " + p.filename().string());
    WriteBytes(path, "garbage, not a database");

    LogCapture log;
    const fs::path moved = PrefsStore::Open(path)->MovedAside();
    EXPECT_THAT(moved.filename().string(), testing::EndsWith("Z-3"));
    EXPECT_EQ(ReadBytes(moved), "garbage, not a database");
    for (const fs::path& p : occupied)
        EXPECT_EQ(ReadBytes(p), "earlier " + p.filename().string()) << p;
}

}  // namespace
}  // namespace cattery
