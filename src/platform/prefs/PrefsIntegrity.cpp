/*
 * Runs SQLite's own full check over a save file through a separate read-only connection and
 * returns the complaints as text, so an empty list means the check ran and found nothing.
 */
#include <sqlite3.h>

#include <fmt/format.h>

#include "platform/prefs/PrefsStore.h"

namespace cattery {

std::vector<std::string> PrefsStore::CheckIntegrity(const std::filesystem::path& path) {
    std::vector<std::string> problems;
    sqlite3* db = nullptr;
    // Read-only, but through the WAL a killed game left: what the next start would find.
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* stmt = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
        while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            const std::string line = text ? text : "";
            if (line != "ok") problems.push_back(fmt::format("{}: integrity_check: {}", path.string(), line));
            // Back from SQLITE_ROW, or the loop condition would end after the first row; it leaves
            // with SQLITE_DONE, or with the error of a failed prepare or step.
            rc = SQLITE_OK;
        }
        if (rc != SQLITE_DONE) {
            problems.push_back(
                fmt::format("{}: integrity_check could not run: {}", path.string(), sqlite3_errmsg(db)));
        }
        sqlite3_finalize(stmt);
    } else {
        problems.push_back(fmt::format("{}: cannot be opened: {}", path.string(),
                                       db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
    }
    // Also needed after a failed open, which usually still leaves a handle; null is a no-op.
    sqlite3_close(db);
    return problems;
}

}  // namespace cattery
