#pragma once
// Runs the cattery program as a child process and collects its exit status and output.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace cattery::testing {

struct RunResult {
    int status = -1;
    std::string out;  // stdout and stderr together
};

// Off-screen video and silent audio, so the child needs no display or sound device. `prefix` runs the
// program through another (setpriv, to drop privileges).
inline RunResult Cattery(const std::string& args, const std::string& prefix = {}) {
    const std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + prefix +
                            std::string(CATTERY_BINARY) + " " + args + " 2>&1";
    RunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace cattery::testing
