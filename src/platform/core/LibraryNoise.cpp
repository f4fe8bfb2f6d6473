#include "platform/core/LibraryNoise.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace cattery {
namespace {

std::atomic<bool> gShown{false};

// fd 2 belongs to the whole process: the first holder in redirects it, the last one out puts it back,
// so holders that overlap (nested, or on two threads) never restore /dev/null as the real stderr.
std::mutex gMutex;
int gHolders = 0;
int gSaved = -1;  // the real stderr while it is redirected

}  // namespace

void LibraryNoise::Show(bool show) {
    gShown = show;
}

bool LibraryNoise::shown() {
    return gShown;
}

void LibraryNoise::WriteOwn(const char* data, size_t size) {
    std::lock_guard lock(gMutex);
    if (gSaved < 0) {
        std::fwrite(data, 1, size, stderr);
        return;
    }
    while (size > 0) {
        const ssize_t n = write(gSaved, data, size);
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

LibraryNoise::LibraryNoise() : holding_(!gShown) {
    if (!holding_) return;
    std::lock_guard lock(gMutex);
    if (gHolders++ > 0) return;
    std::fflush(stderr);
    const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (sink < 0) return;
    gSaved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (gSaved >= 0 && dup2(sink, STDERR_FILENO) < 0) {
        close(gSaved);
        gSaved = -1;
    }
    close(sink);
}

LibraryNoise::~LibraryNoise() {
    if (!holding_) return;
    std::lock_guard lock(gMutex);
    if (--gHolders > 0 || gSaved < 0) return;
    std::fflush(stderr);
    dup2(gSaved, STDERR_FILENO);
    close(gSaved);
    gSaved = -1;
}

}  // namespace cattery
