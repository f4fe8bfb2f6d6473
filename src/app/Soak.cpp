/*
 * Plays the same bot game over and over in one process and checks that nothing grows from one to
 * the next. Each round of RunSoak opens an emptied store, builds an engine on it, lets PlayShop
 * feed the one shared timeline, then tears both down and counts what is still alive. After the
 * last round those counts are held against the ones from before the first game, and the peaks
 * against the first game's. Whatever fails these checks becomes a line in one of two lists, and
 * the exit status is 0 only if both stay empty.
 */
#include "app/Soak.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "app/Autoplay.h"
#include "app/ScriptedInput.h"
#include "app/Startup.h"
#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"

namespace cattery {
namespace {

namespace fs = std::filesystem;

// Empties the save at `file` (the store's side files too); false after logging what could not go.
bool RemoveSave(const fs::path& file) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const fs::path f = file.string() + suffix;
        std::error_code ec;
        // A file that does not exist is no error to this call, so a first run or a missing side
        // file passes; only a file that cannot be removed stops the soak.
        fs::remove(f, ec);
        if (ec) {
            Log::Error("--soak: cannot empty the save {}: {}", f.string(), ec.message());
            return false;
        }
    }
    return true;
}

// 3725 seconds gives 1:02:05. Rounding comes first, so no field can show 60.
std::string PlayClock(double seconds) {
    const int64_t s = std::llround(seconds);
    return fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
}

}  // namespace

// The columns must stay in the order GameLine writes them. Both walk kBoundedCounts and then the
// live kinds, so a new entry in either appears in the header and the rows together.
std::string GamesHeader() {
    std::string h = "game,seconds,finished";
    for (const CountField& c : kBoundedCounts)
        h += fmt::format(",{}", c.name);
    for (size_t k = 0; k < kLiveKinds; ++k)
        h += fmt::format(",left_{}", LiveName(Live(k)));
    return h;
}

std::string GameLine(size_t game, const SoakGame& g, const LiveCounts& before) {
    std::string l = fmt::format("{},{:.3f},{}", game, g.seconds, g.finished ? 1 : 0);
    for (const CountField& c : kBoundedCounts)
        l += fmt::format(",{}", g.peak.*c.field);
    // The difference, not the raw count: 12 alive before the soak and 15 after the game writes 3,
    // and a clean teardown writes 0.
    for (size_t k = 0; k < kLiveKinds; ++k)
        l += fmt::format(",{}", g.after[k] - before[k]);
    return l;
}

// The kinds are read one after another, so they form one picture only while nothing is being made
// or destroyed. RunSoak calls this when no game's engine exists.
LiveCounts LiveCountsNow() {
    LiveCounts c{};
    for (size_t k = 0; k < kLiveKinds; ++k)
        c[k] = LiveNow(Live(k));
    return c;
}

// The caller's result is cleared first and then filled as the run goes, so after an early return
// it holds no rows of a former run.
int RunSoak(const Options& o, SoakResult* result) {
    SoakResult local;
    SoakResult& out = result ? *result : local;
    out = {};
    const uint64_t errorsBefore = Log::ErrorCount();
    TimelineWriter timeline;
    if (!timeline.Open(o.timeline.string())) return 1;
    const std::string gamesFile = o.timeline.string() + ".games.csv";
    std::ofstream games(gamesFile, std::ios::binary | std::ios::trunc);
    if (!(games << GamesHeader() << '\n')) {
        Log::Error("--soak: cannot write {}", gamesFile);
        return 1;
    }
    const int64_t total = SimFrames(o);
    // At 60 frames a second a game gets at most 216000 frames.
    const int64_t perGame = static_cast<int64_t>(std::llround(kSoakGameMinutes * 60.0 * o.fps));
    const float dt = static_cast<float>(1.0 / o.fps);
    // The soak's own records are made room for at once: they would otherwise grow with the run, in steps
    // of the vectors' doubling, and show as the process's growth.
    const int64_t minutes = total / std::max<int64_t>(1, std::llround(60.0 * o.fps));
    timeline.Reserve(minutes);
    out.games.reserve(size_t(minutes) + 2);
    // Taken before the first store and engine exist, as the level every later teardown must return
    // to.
    out.before = LiveCountsNow();
    int64_t played = 0;
    // Each break below leaves `played` short of `total`, and that shortfall is reported as a fault
    // after the loop.
    for (uint64_t k = 0; played < total; ++k) {
        // With --memory there is no file to empty, since OpenSave then makes a new store in memory
        // each round.
        if (!o.memory && !RemoveSave(o.save)) break;
        std::unique_ptr<PrefsStore> store = OpenSave(o);
        if (!store) break;
        SoakGame game;
        AutoplayResult r;
        bool loaded = false;
        {
            Engine engine(*store);
            if (StartScene(engine, o)) {
                loaded = true;
                ScriptedInput input(engine.scene(), glm::vec2(o.width, o.height));
                timeline.Watch(&engine, int64_t(k) + 1);
                // The last game gets only what is left: with 500000 frames in all and two games
                // that used 216000 each, the third may play 68000.
                r = PlayShop(engine, input, std::min(total - played, perGame), dt, &timeline);
                timeline.Watch(nullptr, int64_t(k) + 1);
                game.peak = timeline.peak();
            }
        }
        const bool flushed = FlushOrReport(*store);
        // The store goes before the live counts are taken, so nothing it holds is counted as left
        // over, and before the next round deletes its file.
        store.reset();
        if (!loaded || !flushed) break;
        game.seconds = r.seconds;
        game.finished = r.finished;
        game.after = LiveCountsNow();
        out.games.push_back(game);
        // Flushed after each game, so a soak cut short still leaves the rows of the games it
        // played.
        games << GameLine(k + 1, game, out.before) << '\n' << std::flush;
        // Adds the frames really played, not the limit, so a shop finished early leaves more time
        // for further games.
        played += r.frames;
        std::printf("game %llu: %s at %s of play, %s of the soak\n", static_cast<unsigned long long>(k + 1),
                    r.finished ? "finished" : "stopped", PlayClock(r.seconds).c_str(),
                    PlayClock(double(played) * double(dt)).c_str());
        std::fflush(stdout);
        // An unfinished game is an error only if play time remains; one cut off by the end of the
        // soak is expected. The logged error also fails the run through the error count below.
        if (!r.finished && played < total)
            Log::Error("--soak: game {} was not finished in {} of play: {}", k + 1, PlayClock(r.seconds),
                       r.where);
        // A game that ends in its first frame would loop here for ever.
        if (r.frames == 0) {
            Log::Error("--soak: game {} played no frame", k + 1);
            break;
        }
        timeline.NextGame();
    }
    // Closing writes out what is still buffered, and the stream keeps its failed state, so fail()
    // afterwards covers every row and the close itself.
    games.close();
    if (!timeline.Close() || games.fail())
        out.faults.push_back("the timeline files were not written in full");
    out.counts = timeline.counts();
    if (played < total)
        out.faults.push_back(fmt::format("stopped after {} of the {} of play",
                                         PlayClock(double(played) * double(dt)),
                                         PlayClock(double(total) * double(dt))));
    // Nothing of a torn-down world may stay alive: after every game the process holds what it held
    // before the first.
    for (size_t g = 0; g < out.games.size(); ++g)
        for (size_t kind = 0; kind < kLiveKinds; ++kind)
            if (out.games[g].after[kind] != out.before[kind])
                out.faults.push_back(
                    fmt::format("{} alive after game {}'s world was gone: {} (before the first: {})",
                                LiveName(Live(kind)), g + 1, out.games[g].after[kind], out.before[kind]));
    // The same game each time: no count may go higher than it did in the first.
    for (size_t g = 1; g < out.games.size(); ++g)
        for (const CountField& c : kBoundedCounts)
            if (out.games[g].peak.*c.field > out.games[0].peak.*c.field)
                out.faults.push_back(fmt::format("{}: {} at most in game {}, more than the first game's {}",
                                                 c.name, out.games[g].peak.*c.field, g + 1,
                                                 out.games[0].peak.*c.field));
    out.memory = MemoryGrowth(out.counts, kSoakRssAllowanceKb);
    // Errors logged before the soak began are not its own.
    const uint64_t errors = Log::ErrorCount() - errorsBefore;
    if (errors > 0) out.faults.push_back(fmt::format("{} errors were logged", errors));

    std::printf("soak: %zu games in %s of play\n", out.games.size(),
                PlayClock(double(played) * double(dt)).c_str());
    if (!out.counts.empty()) {
        const CountsRow& last = out.counts.back();
        // Picks the first row at or past one hour, when start-up growth should no longer count. A
        // shorter soak has none and compares its first row with its last.
        const auto hour = std::find_if(out.counts.begin(), out.counts.end(),
                                       [](const CountsRow& c) { return c.t >= 3600; });
        const CountsRow& at = hour == out.counts.end() ? out.counts.front() : *hour;
        std::printf("resident memory: %lld KiB at %s, %lld KiB at %s\n", static_cast<long long>(at.rssKb),
                    PlayClock(double(at.t)).c_str(), static_cast<long long>(last.rssKb),
                    PlayClock(double(last.t)).c_str());
    }
    for (const std::vector<std::string>* list : {&out.faults, &out.memory})
        for (const std::string& f : *list)
            std::printf("grew: %s\n", f.c_str());
    return out.faults.empty() && out.memory.empty() ? 0 : 1;
}

}  // namespace cattery
