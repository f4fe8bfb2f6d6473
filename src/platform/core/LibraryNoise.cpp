#include "platform/core/LibraryNoise.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace cattery {
namespace {

std::atomic<bool> gShown{false};

}  // namespace

void LibraryNoise::Show(bool show) {
    gShown = show;
}

bool LibraryNoise::shown() {
    return gShown;
}

LibraryNoise::LibraryNoise() {
    if (gShown) return;
    std::fflush(stderr);
    const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (sink < 0) return;
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved_ >= 0 && dup2(sink, STDERR_FILENO) < 0) {
        close(saved_);
        saved_ = -1;
    }
    close(sink);
}

LibraryNoise::~LibraryNoise() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
}

}  // namespace cattery
