// Opening a save file. A game first takes the save's lock (one writing process per save), then the
// file is inspected through a read-only connection, so a file that turns out not to be ours is moved
// aside byte for byte (a writable connection would roll back its journal or checkpoint its WAL on
// close). Only then is the writable connection opened and handed to the writer thread. A reader
// (`cattery save dump`) only inspects: no lock, nothing written, nothing moved.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <vector>

#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/prefs/PrefsWriter.h"

namespace cattery {
namespace {

namespace fs = std::filesystem;

// "CATT" in the database header: a save file of ours, even with no table yet.
constexpr uint32_t kApplicationId = 0x43415454;
constexpr int kUserVersion = 1;
// A NULL value of kind float is NaN: SQLite stores NaN as NULL.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) "
    "WITHOUT ROWID";
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

enum class Verdict { Fresh, Ours, Damaged };

struct Inspection {
    Verdict verdict = Verdict::Fresh;
    std::string reason;
    // For a file of ours: tables and other objects in it that are not the game's, kept as they are.
    std::string others;
};

Inspection Damaged(std::string reason) {
    return {Verdict::Damaged, std::move(reason), {}};
}

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
    fs::path p = path;
    p += suffix;
    return p;
}

bool Occupied(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

void CheckRegularOrAbsent(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::exists(status) && !fs::is_regular_file(status))
        throw std::runtime_error(fmt::format("the save path {} is not a regular file", path.string()));
}

// 0 when this process may create and write files in dir (or write the file), else the errno.
int WriteError(const fs::path& path) {
    return access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

bool Writable(const fs::path& path) {
    return WriteError(path) == 0;
}

// The path as a file: URI's path, percent-encoded where the URI syntax would read it.
std::string UriPath(const fs::path& path) {
    const std::string p = fs::absolute(path).string();
    std::string out;
    for (const char c : p) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || std::strchr("/-._~", c))
            out += c;
        else
            out += fmt::format("%{:02X}", u);
    }
    return out;
}

// The game writes beside the file (its log, the log's index, the lock), so the folder must be writable,
// and so must the file and its companions where they exist. Says so before the file is inspected: a
// file that cannot be written is no damaged file.
void CheckWritable(const fs::path& path) {
    const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    if (const int err = WriteError(dir)) {
        throw std::runtime_error(
            fmt::format("cannot write the save file {}: its folder {} is not writable ({})", path.string(),
                        dir.string(), std::strerror(err)));
    }
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const fs::path file = WithSuffix(path, suffix);
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) continue;
        if (const int err = WriteError(file)) {
            throw std::runtime_error(fmt::format("cannot write the save file {}: {}{}", path.string(),
                                                 *suffix ? file.string() + ": " : "", std::strerror(err)));
        }
    }
}

// Holds "<save>.lock" for as long as the returned descriptor stays open; the kernel drops the lock when
// the process ends, however it ends. The file holds the holder's process id for the refusal message.
// Returns -1 where the file system has no locks (the save is then unguarded, with a warning).
int LockSave(const fs::path& path) {
    const fs::path lockPath = WithSuffix(path, ".lock");
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    const bool canWrite = fd >= 0;
    if (fd < 0) fd = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error(fmt::format("cannot lock the save file {}: {}: {}", path.string(),
                                             lockPath.string(), std::strerror(errno)));
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            char text[32] = {};
            const ssize_t n = pread(fd, text, sizeof text - 1, 0);
            close(fd);
            const long pid = n > 0 ? std::strtol(text, nullptr, 10) : 0;
            const std::string who = pid <= 0                ? "another process"
                                    : pid == long{getpid()} ? fmt::format("this process (pid {})", pid)
                                                            : fmt::format("another process (pid {})", pid);
            throw std::runtime_error(fmt::format(
                "the save file {} is in use by {}: a game or `cattery save` is writing it; close that first",
                path.string(), who));
        }
        close(fd);
        Log::Warning("cannot lock the save file {} ({}); nothing stops a second game from writing it too",
                     path.string(), std::strerror(err));
        return -1;
    }
    if (canWrite) {
        const std::string pid = fmt::format("{}\n", getpid());
        if (ftruncate(fd, 0) != 0 ||
            pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
            Log::Warning("cannot write the process id into {}: {}", lockPath.string(), std::strerror(errno));
    }
    return fd;
}

bool IsBusy(int rc) {
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

[[noreturn]] void ThrowInUse(const fs::path& path, sqlite3* db) {
    throw std::runtime_error(
        fmt::format("the save file {} is in use by another process ({})", path.string(), sqlite3_errmsg(db)));
}

std::string Column(sqlite3_stmt* stmt, int i) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, i))) : std::string();
}

// Runs one constant statement, calling `row` for each result row. Returns SQLite's result code.
template <class RowFn>
int Query(sqlite3* db, const char* sql, RowFn&& row) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    StmtPtr stmt(raw);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        if (!row(raw)) return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int Exec(sqlite3* db, const char* sql) {
    return Query(db, sql, [](sqlite3_stmt*) { return true; });
}

std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n') c = ';';
    if (text.size() > 200) text.resize(200);
    return text;
}

// Reads one row of our table into key/value. A row the game never writes (an edited save) is read as
// near as its stored value allows, and `bad` says what was wrong and what was read: an integer out of
// range held to the 32-bit range, a float out of range as an infinity, a value under another kind or an
// unknown one as the kind of what is stored. False when nothing can be read (a key that is not text, a
// NULL that is no float).
bool ReadRow(sqlite3_stmt* stmt, std::string& key, PrefValue& value, std::string& bad) {
    bad.clear();
    key = Column(stmt, 0);
    if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT) {
        bad = "a key that is not text";
        return false;
    }
    const int valueType = sqlite3_column_type(stmt, 2);
    const int64_t kind = sqlite3_column_type(stmt, 1) == SQLITE_INTEGER ? sqlite3_column_int64(stmt, 1) : -1;
    const auto asInt = [&] {
        const int64_t v = sqlite3_column_int64(stmt, 2);
        value.kind = PrefKind::Int;
        value.intValue = static_cast<int32_t>(
            std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
        return v == value.intValue;
    };
    const auto asFloat = [&] {
        const double v = sqlite3_column_double(stmt, 2);
        value.kind = PrefKind::Float;
        if (std::isfinite(v) && std::fabs(v) > FLT_MAX) {
            value.floatValue = std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(v));
            return false;
        }
        value.floatValue = static_cast<float>(v);
        return true;
    };
    bool exact = false;
    if (kind == static_cast<int64_t>(PrefKind::Int) && valueType == SQLITE_INTEGER) {
        exact = asInt();
    } else if (kind == static_cast<int64_t>(PrefKind::Float) && valueType == SQLITE_NULL) {
        value.kind = PrefKind::Float;
        value.floatValue = std::numeric_limits<float>::quiet_NaN();
        exact = true;
    } else if (kind == static_cast<int64_t>(PrefKind::Float) && valueType == SQLITE_FLOAT) {
        exact = asFloat();
    } else if (kind == static_cast<int64_t>(PrefKind::Text) && valueType == SQLITE_TEXT) {
        value.kind = PrefKind::Text;
        value.text = Column(stmt, 2);
        exact = true;
    } else if (valueType == SQLITE_INTEGER) {
        asInt();
    } else if (valueType == SQLITE_FLOAT) {
        asFloat();
    } else if (valueType == SQLITE_TEXT || valueType == SQLITE_BLOB) {
        value.kind = PrefKind::Text;
        value.text = Column(stmt, 2);
    } else {
        bad = fmt::format("the key \"{}\" has an invalid value (kind {}, SQLite type {})", key,
                          Column(stmt, 1), valueType);
        return false;
    }
    if (exact) return true;
    std::string read;
    switch (value.kind) {
        case PrefKind::Int:
            read = fmt::format("the int {}", value.intValue);
            break;
        case PrefKind::Float:
            read = fmt::format("the float {}", value.floatValue);
            break;
        case PrefKind::Text:
            read = fmt::format("a text of {} bytes", value.text.size());
            break;
    }
    bad = fmt::format("the key \"{}\" has an invalid value (kind {}, SQLite type {}); read as {}", key,
                      Column(stmt, 1), valueType, read);
    return true;
}

// Decides what the file at `path` is, loading its rows through `sink` when it is ours.
template <class Sink>
Inspection Inspect(const fs::path& path, const PrefsOpenOptions& options, Sink&& sink) {
    std::error_code ec;
    const bool exists = fs::exists(fs::status(path, ec));
    const uintmax_t size = exists ? fs::file_size(path, ec) : 0;
    const fs::path wal = WithSuffix(path, "-wal");
    const bool hasWal = fs::is_regular_file(wal, ec) && fs::file_size(wal, ec) > 0;
    if (size == 0 && !hasWal) return {};
    if (!exists) return Damaged("a write-ahead log was left there without its database");

    // Cheap checks on the raw header first, so SQLite never touches another program's file.
    if (size > 0) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return Damaged(fmt::format("it cannot be read: {}", std::strerror(errno)));
        unsigned char header[100] = {};
        in.read(reinterpret_cast<char*>(header), sizeof header);
        const auto got = static_cast<size_t>(in.gcount());
        if (got < 16 || std::memcmp(header, "SQLite format 3", 16) != 0)
            return Damaged("it is not a database");
        if (got >= 72) {
            const uint32_t appId = uint32_t{header[68]} << 24 | uint32_t{header[69]} << 16 |
                                   uint32_t{header[70]} << 8 | uint32_t{header[71]};
            if (appId != 0 && appId != kApplicationId) {
                return Damaged(fmt::format("it belongs to another program: application_id {:#010x}", appId));
            }
        }
    }

    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY,
                             options.vfs.empty() ? nullptr : options.vfs.c_str());
    DbPtr db(raw);
    // A reader in a folder it cannot write cannot make the WAL's index beside the file. With no WAL
    // there the file holds everything and nobody is writing it (a writer keeps its WAL while open),
    // so it can be read as it stands.
    if (rc == SQLITE_OK && !Occupied(wal) &&
        !Writable(path.parent_path().empty() ? "." : path.parent_path())) {
        db.reset();
        raw = nullptr;
        rc = sqlite3_open_v2(("file:" + UriPath(path) + "?immutable=1").c_str(), &raw,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                             options.vfs.empty() ? nullptr : options.vfs.c_str());
        db.reset(raw);
    }
    if (rc != SQLITE_OK) {
        return Damaged(
            fmt::format("it cannot be opened: {}", raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, options.busyTimeoutMs);
    auto failed = [&](int code) {
        if (IsBusy(code)) ThrowInUse(path, raw);
        return Damaged(fmt::format("it cannot be read: {}", sqlite3_errmsg(raw)));
    };

    std::vector<std::string> problems;
    rc = Query(raw, "PRAGMA quick_check", [&](sqlite3_stmt* s) {
        problems.push_back(Column(s, 0));
        return true;
    });
    // The check may list problems and then fail on one it cannot step over: the list says more.
    if (IsBusy(rc) || (rc != SQLITE_OK && (problems.empty() || problems[0] == "ok"))) return failed(rc);
    if (problems.size() != 1 || problems[0] != "ok") {
        return Damaged(fmt::format("it fails the integrity check: {}",
                                   problems.empty() ? "no result" : OneLine(problems[0])));
    }

    int64_t appId = 0;
    int64_t userVersion = 0;
    if ((rc = Query(raw, "PRAGMA application_id",
                    [&](sqlite3_stmt* s) {
                        appId = sqlite3_column_int64(s, 0);
                        return false;
                    })) != SQLITE_OK ||
        (rc = Query(raw, "PRAGMA user_version", [&](sqlite3_stmt* s) {
             userVersion = sqlite3_column_int64(s, 0);
             return false;
         })) != SQLITE_OK) {
        return failed(rc);
    }
    bool hasTable = false;
    std::string others;
    rc = Query(raw, "SELECT type, name FROM sqlite_schema", [&](sqlite3_stmt* s) {
        const std::string type = Column(s, 0);
        const std::string name = Column(s, 1);
        if (type == "table" && name == "prefs") {
            hasTable = true;
        } else if (name.rfind("sqlite_", 0) != 0) {
            // SQLite's own objects (the primary key's index, statistics) belong to whichever table.
            others += fmt::format("{}{} {}", others.empty() ? "" : ", ", type, name);
        }
        return true;
    });
    if (rc != SQLITE_OK) return failed(rc);
    if (appId != 0 && appId != kApplicationId) {
        return Damaged(fmt::format("it belongs to another program: application_id {:#010x}",
                                   static_cast<uint32_t>(appId)));
    }
    // An empty database has nothing to lose: take it over.
    if (!hasTable && others.empty()) return {};
    if (appId != kApplicationId) {
        return Damaged(
            fmt::format("it is another program's database: {}", others.empty() ? "table prefs" : others));
    }
    if (userVersion > kUserVersion) {
        throw std::runtime_error(
            fmt::format("the save file {} was written by a newer version of the game (format {}; this one "
                        "reads up to {})",
                        path.string(), userVersion, kUserVersion));
    }
    // Ours, with someone else's tables beside ours: keep them, and read ours.
    if (!hasTable)
        return Damaged(fmt::format("it has no prefs table, only objects that are not ours: {}", others));

    std::string shape;
    rc = Query(raw, "PRAGMA table_info(prefs)", [&](sqlite3_stmt* s) {
        shape += fmt::format("{}{} {}{}", shape.empty() ? "" : ", ", Column(s, 1), Column(s, 2),
                             sqlite3_column_int(s, 5) ? " primary key" : "");
        return true;
    });
    if (rc != SQLITE_OK) return failed(rc);
    if (shape != "key TEXT primary key, kind INTEGER, value ") {
        return Damaged(fmt::format("its prefs table has the wrong shape ({})", shape));
    }

    std::string key;
    PrefValue value;
    std::string bad;
    rc = Query(raw, "SELECT key, kind, value FROM prefs", [&](sqlite3_stmt* s) {
        // A row the game never writes (an edited save) costs at most its key, not the save: it is said,
        // read as near as it can be, and left in the file until the game writes that key again.
        const bool read = ReadRow(s, key, value, bad);
        if (!bad.empty())
            Log::Error("the save file {}: {}{}; the row is left in the file", path.string(), bad,
                       read ? "" : ", so it is read as missing");
        if (read) sink(key, value);
        return true;
    });
    if (rc != SQLITE_OK) return failed(rc);
    return {Verdict::Ours, {}, std::move(others)};
}

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// 0 or an errno. rename(2) would replace an existing target; this never does.
int RenameNoReplace(const fs::path& from, const fs::path& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A filesystem without RENAME_NOREPLACE: the name was free a moment ago, which is enough here.
    if (Occupied(to)) return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Moves the file and its companions to a free "<name>.damaged-<UTC time>[-N]"; returns the new path.
fs::path MoveAside(const fs::path& path) {
    const std::string stamp = UtcStamp();
    std::error_code ec;
    for (int n = 1;; ++n) {
        fs::path target = WithSuffix(path, ".damaged-" + stamp);
        if (n > 1) target += fmt::format("-{}", n);
        bool taken = Occupied(target);
        for (const char* suffix : kCompanions)
            taken = taken || Occupied(WithSuffix(target, suffix));
        if (taken) continue;
        if (fs::exists(path, ec)) {
            const int err = RenameNoReplace(path, target);
            if (err == EEXIST) continue;
            if (err != 0) {
                throw std::runtime_error(fmt::format("cannot move the damaged save file {} to {}: {}",
                                                     path.string(), target.string(), std::strerror(err)));
            }
        }
        // A stale WAL left beside the fresh file would be replayed into it.
        for (const char* suffix : kCompanions) {
            const fs::path from = WithSuffix(path, suffix);
            if (!Occupied(from)) continue;
            const int err = RenameNoReplace(from, WithSuffix(target, suffix));
            if (err != 0) {
                throw std::runtime_error(
                    fmt::format("cannot move {} (beside the damaged save file) to {}: {}", from.string(),
                                WithSuffix(target, suffix).string(), std::strerror(err)));
            }
        }
        return target;
    }
}

DbPtr OpenWritable(const fs::path& path, const PrefsOpenOptions& options, bool initialise) {
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        options.vfs.empty() ? nullptr : options.vfs.c_str());
    DbPtr db(raw);
    if (rc != SQLITE_OK) {
        throw std::runtime_error(fmt::format("cannot open the save file {}: {}", path.string(),
                                             raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
    }
    if (sqlite3_db_readonly(raw, "main") == 1) {
        throw std::runtime_error(fmt::format("the save file {} cannot be written", path.string()));
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, options.busyTimeoutMs);
    auto check = [&](int code) {
        if (code == SQLITE_OK) return;
        if (IsBusy(code)) ThrowInUse(path, raw);
        throw std::runtime_error(
            fmt::format("cannot set up the save file {}: {}", path.string(), sqlite3_errmsg(raw)));
    };
    std::string mode;
    check(Query(raw, "PRAGMA journal_mode=WAL", [&](sqlite3_stmt* s) {
        mode = Column(s, 0);
        return false;
    }));
    if (mode != "wal") {
        throw std::runtime_error(fmt::format(
            "the save file {} cannot use a write-ahead log (journal mode {})", path.string(), mode));
    }
    check(Exec(raw, "PRAGMA synchronous=NORMAL"));
    // The WAL restarts from its start after each full checkpoint; this caps the file it leaves.
    check(Exec(raw, "PRAGMA journal_size_limit=4194304"));
    if (initialise) {
        check(Exec(raw, "BEGIN IMMEDIATE"));
        check(Exec(raw, kCreateTable));
        check(Exec(raw, fmt::format("PRAGMA application_id={}", kApplicationId).c_str()));
        check(Exec(raw, fmt::format("PRAGMA user_version={}", kUserVersion).c_str()));
        check(Exec(raw, "COMMIT"));
    }
    return db;
}

}  // namespace

std::unique_ptr<PrefsStore> PrefsStore::Open(const fs::path& path, const PrefsOpenOptions& options) {
    if (!options.vfs.empty() && !sqlite3_vfs_find(options.vfs.c_str())) {
        throw std::runtime_error(
            fmt::format("cannot open the save file {}: no SQLite VFS named {}", path.string(), options.vfs));
    }
    std::unique_ptr<PrefsStore> store(new PrefsStore());
    store->path_ = path;
    if (path.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        if (ec) {
            throw std::runtime_error(fmt::format("cannot create the folder {} for the save file {}: {}",
                                                 path.parent_path().string(), path.string(), ec.message()));
        }
    }
    CheckRegularOrAbsent(path);
    CheckWritable(path);
    store->lockFd_ = LockSave(path);
    const Inspection found = Inspect(path, options, [&](const std::string& key, const PrefValue& value) {
        store->entries_.emplace(key, Entry{value});
    });
    if (!found.others.empty()) {
        Log::Warning(
            "the save file {} also holds objects that are not the game's ({}); they are left as they are",
            path.string(), found.others);
    }
    if (found.verdict == Verdict::Damaged) {
        store->entries_.clear();
        store->movedAside_ = MoveAside(path);
        Log::Error("the save file {} is damaged ({}); moved it to {} and starting a fresh save",
                   path.string(), found.reason, store->movedAside_.string());
    }
    DbPtr db = OpenWritable(path, options, found.verdict != Verdict::Ours);
    store->writer_ = std::make_unique<prefs_detail::PrefsWriter>(db.release(), path, options);
    return store;
}

std::unique_ptr<PrefsStore> PrefsStore::OpenReadOnly(const fs::path& path, const PrefsOpenOptions& options) {
    if (!options.vfs.empty() && !sqlite3_vfs_find(options.vfs.c_str())) {
        throw std::runtime_error(
            fmt::format("cannot open the save file {}: no SQLite VFS named {}", path.string(), options.vfs));
    }
    CheckRegularOrAbsent(path);
    std::unique_ptr<PrefsStore> store(new PrefsStore());
    store->path_ = path;
    const Inspection found = Inspect(path, options, [&](const std::string& key, const PrefValue& value) {
        store->entries_.emplace(key, Entry{value});
    });
    if (found.verdict == Verdict::Damaged) {
        throw std::runtime_error(fmt::format(
            "the save file {} is damaged ({}); left as it is (the game moves it aside when it opens it)",
            path.string(), found.reason));
    }
    return store;
}

}  // namespace cattery
