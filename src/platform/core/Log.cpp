/*
 * Sends each log line to stderr, to a ring of the latest 256 and, during a capture, to a list for
 * the tests. The mutex in State() guards all of this, the capture list and its depth included, so
 * the public functions take it first. It is not recursive: none of them may call another while
 * holding it.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "platform/core/LibraryNoise.h"

namespace cattery {
namespace {

constexpr size_t kRingSize = 256;

struct LogState {
    std::mutex mutex;
    std::deque<LogLine> ring;
    std::vector<LogLine>* capture = nullptr;
    bool quiet = false;
    uint64_t errors = 0;
};

// Built on first use, so code that logs during static initialisation finds it ready.
LogState& State() {
    static LogState s;
    return s;
}

const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Error:
            return "error: ";
        case LogLevel::Warning:
            return "warning: ";
        default:
            return "";
    }
}

}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Quiet and capture silence only stderr; the error count and the ring go on below. The line is
    // assembled first so that prefix, text and newline go out in one call.
    if (!s.quiet && !s.capture) {
        std::string line = Prefix(level);
        line.append(text);
        line += '\n';
        LibraryNoise::WriteOwn(line.data(), line.size());
    }
    if (level == LogLevel::Error) ++s.errors;
    if (s.ring.size() == kRingSize) s.ring.pop_front();
    s.ring.push_back({level, std::string(text)});
    if (s.capture) s.capture->push_back({level, std::string(text)});
}

uint64_t Log::ErrorCount() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    return s.errors;
}

std::vector<LogLine> Log::Recent() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    return {s.ring.begin(), s.ring.end()};
}

void Log::ClearRecent() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.ring.clear();
}

void Log::SetQuiet(bool quiet) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.quiet = quiet;
}

namespace {
// One capture at a time is enough for the tests; nesting keeps the outer one's lines.
std::vector<LogLine> gCaptured;
int gCaptureDepth = 0;
}  // namespace

LogCapture::LogCapture() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Only the outermost capture clears the list: an inner one takes the depth from 1 to 2 and
    // also sees the lines collected before it.
    if (gCaptureDepth++ == 0) {
        gCaptured.clear();
        s.capture = &gCaptured;
    }
}

LogCapture::~LogCapture() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // An inner capture ending goes from 2 to 1 and leaves capturing on for the outer one.
    if (--gCaptureDepth == 0) s.capture = nullptr;
}

std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard lock(State().mutex);
    return gCaptured;
}

bool LogCapture::Contains(std::string_view text, LogLevel atLeast) const {
    std::lock_guard lock(State().mutex);
    // The level test relies on LogLevel's order, Info below Warning below Error, so Info admits
    // every line.
    for (const LogLine& l : gCaptured)
        if (l.level >= atLeast && l.text.find(text) != std::string::npos) return true;
    return false;
}

std::string LogCapture::All() const {
    std::lock_guard lock(State().mutex);
    std::string out;
    for (const LogLine& l : gCaptured)
        out += std::string(Prefix(l.level)) + l.text + "\n";
    return out;
}

size_t LogCapture::Count(LogLevel level) const {
    std::lock_guard lock(State().mutex);
    size_t n = 0;
    // Counts this exact level, unlike Contains: the comparison adds 1 or 0.
    for (const LogLine& l : gCaptured)
        n += l.level == level;
    return n;
}

}  // namespace cattery
