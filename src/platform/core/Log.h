#pragma once
// The error log: errors, warnings and info lines go to stderr and to a ring buffer that the debug
// overlay and the tests read. Thread-safe; the store's writer thread logs through it too.
#include <fmt/format.h>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cattery {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Write(LogLevel level, std::string_view text);

    template <class... A>
    static void Error(fmt::format_string<A...> f, A&&... a) {
        Write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A>
    static void Warning(fmt::format_string<A...> f, A&&... a) {
        Write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A>
    static void Info(fmt::format_string<A...> f, A&&... a) {
        Write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
    }

    // The most recent lines, oldest first.
    static std::vector<LogLine> Recent();
    static void ClearRecent();
    // Silences stderr entirely (tests that provoke errors on purpose).
    static void SetQuiet(bool quiet);
    // Errors written since the process began, quiet or captured ones included.
    static uint64_t ErrorCount();
};

// Collects every line written while it lives; tests use it to assert on messages.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    // True when some line of at least this level contains the text.
    bool Contains(std::string_view text, LogLevel atLeast = LogLevel::Info) const;
    std::string All() const;
    size_t Count(LogLevel level) const;
};

}  // namespace cattery
