/*
 * Runs the game without drawing it, driven by a script or played by the bot, and turns the outcome
 * into an exit status. RunSim picks the path: the soak, the autoplay, or a scripted run whose
 * scene and store can be dumped as JSON. The autoplay plays either one game on the chosen save or
 * a batch of seeds on worker threads, where each game has its own store in memory. The engine
 * lives in an inner scope or function, so its world is gone before the store is flushed or the
 * outcome reported.
 */
#include <fmt/format.h>
#include <sched.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "app/Autoplay.h"
#include "app/Commands.h"
#include "app/Script.h"
#include "app/ScriptedInput.h"
#include "app/Soak.h"
#include "app/Startup.h"
#include "app/Timeline.h"
#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"

namespace cattery {

// The store's own JSON goes under "store"; with a scene, its values are added beside that at the
// top level. ordered_json keeps keys in the order they were added, so two dumps of the same state
// can be compared as text.
std::string DumpState(const PrefsStore& store, const SceneDump* scene) {
    nlohmann::ordered_json out;
    out["store"] = nlohmann::ordered_json::parse(store.DumpJson());
    if (scene) {
        if (scene->player) {
            out["player"]["position"] = {scene->player->position.x, scene->player->position.y,
                                         scene->player->position.z};
            out["player"]["heading"] = scene->player->heading;
        }
        // "money" is present whenever there is a scene: it is null when the store has no such
        // entry or holds it as something other than text.
        const PrefValue* money = store.Find("Money");
        out["money"] = money && money->kind == PrefKind::Text ? nlohmann::ordered_json(money->text)
                                                              : nlohmann::ordered_json(nullptr);
        nlohmann::ordered_json state = nlohmann::ordered_json::parse(scene->state);
        // The keys of the scene's state are lifted to the top level, so one that shares a name
        // with a key set above, such as "money", replaces it.
        for (auto& [key, value] : state.items())
            out[key] = std::move(value);
    }
    return out.dump(2) + "\n";
}

namespace {

// The autoplay runs for --frames, else --minutes, else an hour of play.
int64_t AutoplayFrames(const Options& o) {
    if (o.frames || o.minutes) return SimFrames(o);
    // At 60 frames a second the hour is 216000 frames; rounding keeps the count whole for other
    // rates.
    return static_cast<int64_t>(std::llround(60.0 * 60.0 * o.fps));
}

// Rounds to whole seconds before splitting, so 59.6 gives 1:00 and not 0:60. Minutes run on past
// the hour: 3725 seconds gives 62:05.
std::string Clock(double seconds) {
    const int64_t s = std::llround(seconds);
    return fmt::format("{}:{:02}", s / 60, s % 60);
}

std::string Summary(const AutoplayResult& r) {
    std::string unlocks;
    for (double u : r.unlocks)
        unlocks += fmt::format("{}{}", unlocks.empty() ? "" : " ", Clock(u));
    // Activities that took no time are left out. The others are shares of the whole game, so 45 of
    // 300 seconds shows as 15%; the tiny floor under the divisor keeps a game of no length from
    // dividing by zero.
    std::string spent;
    for (int a = 0; a < kActivities; ++a)
        if (r.spent[size_t(a)] > 0.0)
            spent += fmt::format("{}{} {:.0f}%", spent.empty() ? "" : ", ", ActivityName(Activity(a)),
                                 100.0 * r.spent[size_t(a)] / std::max(r.seconds, 1e-9));
    return fmt::format(
        "{} at {} of play; first sale {}; unlocks {}; longest wait {:.1f} s (from {}); stuck customers {}, "
        "helpers {}\n  time: {}",
        r.finished ? "finished" : "stopped", Clock(r.seconds), r.firstSale ? Clock(*r.firstSale) : "none",
        unlocks.empty() ? "none" : unlocks, r.longestIdle, Clock(r.longestIdleFrom), r.stuckCustomers,
        r.stuckHelpers, spent);
}

// One game played by the bot on its own store; false (logged) when the scene would not load.
bool PlayOne(const Options& o, PrefsStore& store, uint64_t seed, TimelineWriter* timeline,
             AutoplayResult& out) {
    // The engine is destroyed on return, so a caller that flushes the store afterwards also
    // catches what teardown wrote.
    Engine engine(store);
    // StartScene takes its seed from the options, so a batch game needs a copy with its own; `o`
    // is shared by the workers and must stay unchanged.
    Options seeded = o;
    seeded.seed = seed;
    if (!StartScene(engine, seeded)) return false;
    ScriptedInput input(engine.scene(), glm::vec2(o.width, o.height));
    if (timeline) timeline->Watch(&engine, 1);
    out = PlayShop(engine, input, AutoplayFrames(o), static_cast<float>(1.0 / o.fps), timeline);
    // Taken off the engine while it still exists: the timeline belongs to the caller and outlives
    // it.
    if (timeline) timeline->Watch(nullptr, 1);
    return true;
}

int RunAutoplay(const Options& o) {
    if (o.seeds > 0) {
        const int32_t n = o.seeds;
        // Sized before the threads start and never resized, so each worker writes its own game's
        // slot without a lock. `loaded` holds char because vector<bool> packs its flags into
        // shared words, where writes to neighbouring games would race.
        std::vector<AutoplayResult> results(static_cast<size_t>(n));
        std::vector<char> loaded(size_t(n), 0);
        std::atomic<int32_t> next{0};
        // One thread a core this process may run on (taskset narrows it), at most one a game.
        cpu_set_t cores;
        const int usable = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
        // With 8 usable cores and 3 seeds this makes 3 threads; when the affinity cannot be read
        // it makes one.
        const unsigned threads = std::clamp<unsigned>(unsigned(usable), 1u, unsigned(n));
        std::vector<std::thread> pool;
        for (unsigned i = 0; i < threads; ++i)
            pool.emplace_back([&] {
                // The atomic counter hands each game to exactly one worker, and a worker stops
                // once its number reaches n. With 3 games and 2 threads, 0, 1 and 2 are played
                // while 3 and 4 end the workers.
                for (int32_t k; (k = next++) < n;) {
                    std::unique_ptr<PrefsStore> store = PrefsStore::OpenMemory();
                    std::optional<TimelineWriter> tl;
                    if (!o.timeline.empty()) {
                        tl.emplace();
                        // A base name "run" with seed 5 and k = 2 writes run.seed7.csv. If the
                        // file cannot be opened, the game is skipped and its slot stays 0, which
                        // is reported below as not run.
                        if (!tl->Open(
                                fmt::format("{}.seed{}.csv", o.timeline.string(), o.seed + uint64_t(k))))
                            continue;
                    }
                    loaded[size_t(k)] =
                        PlayOne(o, *store, o.seed + uint64_t(k), tl ? &*tl : nullptr, results[size_t(k)]);
                    // A timeline that was not written in full makes the whole game count as not
                    // run, even though it has a result.
                    if (tl && !tl->Close()) loaded[size_t(k)] = 0;
                }
            });
        // Joining first makes every worker's writes visible here, and the report comes out in seed
        // order whichever game ended first.
        for (std::thread& t : pool)
            t.join();
        // Counts games that did not run and games that stopped unfinished, so n - failed is the
        // number finished: of 10 seeds, one not loaded and two stopped print as 7 of 10, and the
        // exit status is 1.
        int failed = 0;
        std::vector<double> first, finish, idle;
        int64_t stuckC = 0, stuckH = 0;
        for (int32_t k = 0; k < n; ++k) {
            const AutoplayResult& r = results[size_t(k)];
            if (!loaded[size_t(k)]) {
                std::printf("seed %llu: did not run\n",
                            static_cast<unsigned long long>(o.seed + uint64_t(k)));
                ++failed;
                continue;
            }
            std::printf("seed %llu: %s\n", static_cast<unsigned long long>(o.seed + uint64_t(k)),
                        Summary(r).c_str());
            if (!r.finished) {
                std::printf("  stopped: %s\n", r.where.c_str());
                ++failed;
            }
            first.push_back(r.firstSale.value_or(INFINITY));
            if (r.finished) finish.push_back(r.seconds);
            idle.push_back(r.longestIdle);
            stuckC += r.stuckCustomers;
            stuckH += r.stuckHelpers;
        }
        auto spread = [](std::vector<double> v, bool clock) -> std::string {
            if (v.empty()) return "none";
            // Sorts its own copy. For an even number of values the median is the upper of the
            // middle two: with four, the third smallest.
            std::sort(v.begin(), v.end());
            auto f = [&](double x) { return clock ? Clock(x) : fmt::format("{:.1f} s", x); };
            return fmt::format("min {}, median {}, max {}", f(v.front()), f(v[v.size() / 2]), f(v.back()));
        };
        std::printf(
            "%d of %d finished\nfirst sale: %s\nfinished: %s\nlongest wait: %s\nstuck: %lld "
            "customers, %lld helpers\n",
            n - failed, n, spread(first, true).c_str(), spread(finish, true).c_str(),
            spread(idle, false).c_str(), static_cast<long long>(stuckC), static_cast<long long>(stuckH));
        return failed == 0 ? 0 : 1;
    }
    std::unique_ptr<PrefsStore> store = OpenSave(o);
    if (!store) return 1;
    // The journal: a reader that goes away shows as a failed write, not as SIGPIPE.
    if (!o.journal.empty()) {
        std::signal(SIGPIPE, SIG_IGN);
        if (!store->OpenJournal(o.journal)) return 1;
    }
    std::optional<TimelineWriter> timeline;
    if (!o.timeline.empty()) {
        timeline.emplace();
        if (!timeline->Open(o.timeline.string())) return 1;
    }
    AutoplayResult r;
    const bool ran = PlayOne(o, *store, o.seed, timeline ? &*timeline : nullptr, r);
    // The flush comes first in the test, so what was written is committed even when the scene did
    // not load.
    if (!FlushOrReport(*store) || !ran) return 1;
    if (timeline && !timeline->Close()) return 1;
    if (store->journalFailed()) return 1;
    std::printf("%s\n", Summary(r).c_str());
    if (!r.finished) {
        Log::Error("autoplay: the shop was not finished in {} of play: {}", Clock(r.seconds), r.where);
        return 1;
    }
    return 0;
}

}  // namespace

int RunSim(const Options& o) {
    // Game after game on fresh saves (app/Soak.h).
    if (o.autoplay && o.soak) return RunSoak(o);
    if (o.autoplay) return RunAutoplay(o);
    // The dump's target and the script are checked before the engine is made, so a wrong option
    // fails before any frame is played.
    if (!OutputFileOrReport(o.dump, "--dump")) return 1;
    std::unique_ptr<PrefsStore> store = OpenSave(o);
    if (!store) return 1;
    std::vector<ScriptEvent> events;
    if (!LoadScriptOrReport(o, events)) return 1;
    std::optional<SceneDump> scene;
    bool ran = false;
    {
        Engine engine(*store);
        if (!StartScene(engine, o)) return 1;
        ScriptPlayer script(std::move(events), o.script.string());
        ScriptedInput input(engine.scene(), glm::vec2(o.width, o.height));
        ran = RunScriptedFrames(engine, script, input, SimFrames(o), static_cast<float>(1.0 / o.fps));
        // The scene is read before it is torn down; the store after, once teardown's writes are in.
        if (ran && !o.dump.empty()) scene = DumpScene(engine.scene(), *store);
    }
    // A run stopped by its script still keeps what it wrote.
    if (!FlushOrReport(*store) || !ran) return 1;
    // Reaching this point means the run succeeded, and the same test on the dump option filled
    // `scene` above, so it holds a value here.
    if (!o.dump.empty()) {
        std::ofstream out(o.dump, std::ios::binary);
        out << DumpState(*store, &*scene);
        if (!out) {
            Log::Error("could not write the dump to {}", o.dump.string());
            return 1;
        }
    }
    return 0;
}

}  // namespace cattery
