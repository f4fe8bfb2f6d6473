// What the libraries print on their own stays out of the terminal unless --verbose asks for it, and our
// own messages come out either way. Both kinds of noise are made on purpose: the Wayland client's, by
// letting SDL try Wayland with no session to find; ALSA's, by asking it for a device that does not exist.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "RunCattery.h"

namespace cattery {
namespace {

bool Loadable(const char* library) {
    void* h = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (h) dlclose(h);
    return h != nullptr;
}

struct NoiseCase {
    const char* name;
    const char* environment;
    const char* args;
    int status;
    const char* ours;     // our own message, always there
    const char* noise;    // the library's line, only with --verbose
    const char* library;  // the noise needs it
};

void PrintTo(const NoiseCase& c, std::ostream* os) {
    *os << c.name;
}

const NoiseCase kCases[] = {
    {"NoDisplayWayland",
     "-u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u XDG_SESSION_TYPE -u SDL_VIDEODRIVER "
     "SDL_AUDIODRIVER=dummy",
     "play --memory --quit-after 5", 1, "cattery: cannot open the game window", "XDG_RUNTIME_DIR",
     "libwayland-client.so.0"},
    {"NoSoundDevice",
     "-u DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=alsa AUDIODEV=cattery-no-such-device",
     "play --memory --quit-after 0.2", 0, "no audio device", "ALSA lib", "libasound.so.2"},
};

class LibraryNoiseInTheTerminal : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(LibraryNoiseInTheTerminal, StaysOutOfTheTerminalUnlessVerbose) {
    const NoiseCase& c = GetParam();
    const testing::RunResult quiet = testing::CatteryIn(c.environment, c.args);
    EXPECT_EQ(quiet.status, c.status) << quiet.out;
    EXPECT_NE(quiet.out.find(c.ours), std::string::npos) << quiet.out;
    EXPECT_EQ(quiet.out.find(c.noise), std::string::npos) << quiet.out;

    const testing::RunResult verbose = testing::CatteryIn(c.environment, std::string(c.args) + " --verbose");
    EXPECT_EQ(verbose.status, c.status) << verbose.out;
    EXPECT_NE(verbose.out.find(c.ours), std::string::npos) << verbose.out;
    if (!Loadable(c.library)) GTEST_SKIP() << c.library << " is not installed: nothing makes the noise";
    EXPECT_NE(verbose.out.find(c.noise), std::string::npos) << verbose.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, LibraryNoiseInTheTerminal, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NoiseCase>& i) {
                             return std::string(i.param.name);
                         });

TEST(LibraryNoiseOption, BelongsToPlayAndShot) {
    const testing::RunResult sim = testing::Cattery("sim --frames 1 --memory --verbose");
    EXPECT_EQ(sim.status, 2) << sim.out;
    EXPECT_NE(sim.out.find("--verbose belongs to play and shot"), std::string::npos) << sim.out;
}

}  // namespace
}  // namespace cattery
