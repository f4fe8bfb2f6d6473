#pragma once
// Runs the cattery program as a child process and collects its exit status and output.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace cattery::testing {

struct RunResult {
    int status = -1;
    std::string out;  // stdout and stderr together
};

// Runs a shell command line, stderr folded into stdout.
inline RunResult RunShell(const std::string& cmd) {
    RunResult r;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The child in an environment changed as `env` (the program) takes it: "-u DISPLAY SDL_AUDIODRIVER=dummy".
inline RunResult CatteryIn(const std::string& environment, const std::string& args) {
    return RunShell("env " + environment + " " + std::string(CATTERY_BINARY) + " " + args);
}

// Off-screen video and silent audio, so the child needs no display or sound device. `prefix` runs the
// program through another (setpriv, to drop privileges).
inline RunResult Cattery(const std::string& args, const std::string& prefix = {}) {
    return RunShell("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + prefix +
                    std::string(CATTERY_BINARY) + " " + args);
}

// Copies a save with its write-ahead log, where a killed game's last commits are, to `copy` (replacing
// it), so a peek at it leaves the save as it is.
inline void CopySave(const std::filesystem::path& save, const std::filesystem::path& copy) {
    for (const char* part : {"", "-wal"}) {
        const std::filesystem::path from = save.string() + part, to = copy.string() + part;
        std::filesystem::remove(to);
        if (std::filesystem::exists(from)) std::filesystem::copy_file(from, to);
    }
}

}  // namespace cattery::testing
