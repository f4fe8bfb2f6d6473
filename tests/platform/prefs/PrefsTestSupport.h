#pragma once
// Shared helpers for the preference store tests: a temporary folder, raw file bytes, and a direct
// SQLite connection for preparing and checking files behind the store's back.
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"

namespace cattery::test {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "cattery-prefs-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& Path() const { return path_; }
    fs::path operator/(std::string_view name) const { return path_ / name; }

private:
    fs::path path_;
};

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
    fs::path p = path;
    p += suffix;
    return p;
}

class RawDb {
public:
    explicit RawDb(const fs::path& path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(db_);
        }
    }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void Exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (error ? error : "?");
        }
        sqlite3_free(error);
    }

    // Every row's first column, one per line; an SQL error comes back as "error: ...".
    std::string Column(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            return std::string("error: ") + sqlite3_errmsg(db_);
        }
        std::string out;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (!out.empty()) out += '\n';
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            out += text ? text : "NULL";
        }
        if (rc != SQLITE_DONE) out = std::string("error: ") + sqlite3_errmsg(db_);
        sqlite3_finalize(stmt);
        return out;
    }

    sqlite3* Get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// Everything a child process writes to fd until it exits, and whether it exited with 0.
inline std::string ReadChild(int fd, pid_t pid, bool* ok = nullptr) {
    std::string out;
    char buf[512];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // A safety net against a hung child, not a timing check.
        if (poll(&p, 1, 30000) <= 0) {
            ADD_FAILURE() << "the child went silent";
            kill(pid, SIGKILL);
            break;
        }
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (ok) *ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
}

// Runs fn as a user without privileges and returns what it returns: root writes through any file
// permission, so when the tests run as root fn runs in a child process that has dropped to nobody.
// The folders fn touches must let nobody in.
inline std::string AsUnprivileged(const std::function<std::string()>& fn) {
    if (geteuid() != 0) return fn();
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        close(fds[0]);
        Log::SetQuiet(true);
        std::string result;
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
            result = "cannot drop privileges";
        } else {
            try {
                result = fn();
            } catch (const std::exception& e) {
                result = std::string("exception: ") + e.what();
            }
        }
        [[maybe_unused]] const ssize_t n = write(fds[1], result.data(), result.size());
        _exit(0);
    }
    close(fds[1]);
    return ReadChild(fds[0], pid);
}

// Another process with the save open as a running game has it: the store open (and so its lock held)
// and one key written, until Kill() or destruction ends it with SIGKILL, the way a crash ends a game.
class SaveHolder {
public:
    explicit SaveHolder(const fs::path& path) {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            close(fds[0]);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            Log::SetQuiet(true);
            std::string line = "ready\n";
            std::unique_ptr<PrefsStore> store;
            try {
                store = PrefsStore::Open(path);
                store->SetString("holder", "was here");
                if (!store->Flush()) line = "error: the flush failed\n";
            } catch (const std::exception& e) {
                line = std::string("error: ") + e.what() + "\n";
            }
            [[maybe_unused]] const ssize_t n = write(fds[1], line.data(), line.size());
            for (;;)
                pause();
        }
        close(fds[1]);
        fd_ = fds[0];
        std::string line;
        char c;
        while (line.find('\n') == std::string::npos) {
            pollfd p{fd_, POLLIN, 0};
            // A safety net against a hung child, not a timing check.
            if (poll(&p, 1, 30000) <= 0 || read(fd_, &c, 1) != 1) break;
            line += c;
        }
        ready_ = line == "ready\n";
        if (!ready_) ADD_FAILURE() << "the holder did not open the save: " << line;
    }
    ~SaveHolder() { Kill(); }
    SaveHolder(const SaveHolder&) = delete;
    SaveHolder& operator=(const SaveHolder&) = delete;

    pid_t pid() const { return pid_; }
    bool ready() const { return ready_; }
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        close(fd_);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
    int fd_ = -1;
    bool ready_ = false;
};

}  // namespace cattery::test
