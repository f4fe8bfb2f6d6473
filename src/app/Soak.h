#pragma once
// `cattery sim --autoplay --soak`: the bot plays the shop from an empty save, and each time the shop is
// finished starts again on a fresh save in a new world (the old one torn down), until --minutes of play
// are over. Every game plays seed S, so each is the same game and its counts may be held to the first's.
// Every game's seconds go to one timeline (Timeline.h), its counts once a minute to FILE.counts.csv, and
// one row a game to FILE.games.csv (kGamesHeader): its length, each count's peak over its seconds, and
// what of the process-wide counts (LiveCount.h) was still alive after its world was torn down, less what
// was alive before the first game.
//
// The run passes when:
//   - no error was logged;
//   - after every teardown, nothing is left: each process-wide count is back to its value before the
//     first game;
//   - each count's peak in every game is at most its peak in the first game;
//   - resident memory grew by at most kSoakRssAllowanceKb after the first hour (MemoryGrowth).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Timeline.h"
#include "platform/core/LiveCount.h"

namespace cattery {

// Resident memory may grow this much after the first hour.
inline constexpr int64_t kSoakRssAllowanceKb = 2048;
// A game not finished in this much play is reported and the next begins.
inline constexpr double kSoakGameMinutes = 60.0;

using LiveCounts = std::array<int64_t, kLiveKinds>;
LiveCounts LiveCountsNow();

struct SoakGame {
    double seconds = 0.0;  // play
    bool finished = false;
    CountsRow peak;      // each count's highest value over the game's seconds
    LiveCounts after{};  // the process-wide counts once its world was gone
};

// "game,seconds,finished," the peaks by the names of kBoundedCounts, then "left_" and each LiveName.
std::string GamesHeader();
std::string GameLine(size_t game, const SoakGame& g, const LiveCounts& before);

struct SoakResult {
    LiveCounts before{};  // before the first game's world was made
    std::vector<SoakGame> games;
    std::vector<CountsRow> counts;    // the counts file's rows
    std::vector<std::string> faults;  // what grew or failed but memory
    std::vector<std::string> memory;  // MemoryGrowth's verdict; a pass needs both empty
};

// Runs the soak the options describe (o.soak, o.timeline, --save or --memory); the exit status: 0 when
// `faults` and `memory` stayed empty. The result is filled in when one is given.
int RunSoak(const Options& o, SoakResult* result = nullptr);

}  // namespace cattery
