#pragma once
// The `cattery` command line: parsing only; the commands live beside it.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cattery {

// A wrong argument: the message says what is wrong; main prints it with the usage and exits with 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Options {
    std::string command = "play";   // play, sim, shot, save, mix, short, help, version
    std::vector<std::string> args;  // the command's own words (save dump|get|set|reset ...)

    std::optional<int64_t> frames;
    std::optional<double> minutes;
    double fps = 120.0;
    uint64_t seed = 1;
    std::filesystem::path scene;  // empty: the main scene
    std::filesystem::path save;   // empty: the default save file
    bool memory = false;
    std::filesystem::path dump;
    int64_t number = 0;            // short N
    int32_t digits = 1;            // short N DIGITS
    std::filesystem::path script;  // timed input (sim, shot)
    std::filesystem::path out;     // shot --out FILE.png
    double at = 1.0;               // shot --at SECONDS of game time
    int32_t width = 720;           // shot --size WxH
    int32_t height = 1280;
    double quitAfter = 0.0;       // play --quit-after SECONDS (hidden: window checks)
    int64_t quitAfterFrames = 0;  // play --quit-after-frames N (hidden: start-up timing)
    bool reportFps = false;       // play --report-fps (hidden: frame-rate measurement)
    double renderScale = 1.0;     // play, shot --render-scale S
    // shot --camera X,Y,Z,PITCH,YAW: the main camera's world pose (degrees), its followers stopped
    std::optional<std::array<float, 5>> camera;
    bool verbose = false;            // play, shot --verbose: the libraries' own messages too
    std::filesystem::path assets;    // --assets DIR (hidden: tests), searched before the built-in folders
    bool autoplay = false;           // sim --autoplay: the bot plays until the shop is finished
    std::filesystem::path timeline;  // sim --autoplay --timeline FILE.csv
    int32_t seeds = 0;               // sim --autoplay --seeds N: N worlds side by side, seeds S .. S+N-1
    std::filesystem::path journal;   // sim --autoplay --journal PATH: a line a frame of what it saved
    bool soak = false;  // sim --autoplay --soak: game after game on fresh saves for --minutes of play
};

Options ParseCommandLine(int argc, const char* const* argv);
std::string Usage();

// The main scene's file: assets/scenes/shop.json.
std::filesystem::path MainScenePath();
// Frames the sim runs: --frames, else --minutes at --fps, else ten seconds of play.
int64_t SimFrames(const Options& o);

}  // namespace cattery
