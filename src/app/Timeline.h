#pragma once
// The shop's figures once a second of play, for `cattery sim --autoplay --timeline FILE` and the report
// drawn from it (scripts/report). FILE is CSV with the header kTimelineHeader and one row per second;
// beside it FILE.activity.csv ("t,activity") says what the player did in that second (the activity that
// took most of its frames, Autoplay's words).
//
// t counts seconds of this run's own play from 0: a run restarted from a save starts again at 0, and so
// do born, sold and earned (ShopStats is not saved); money, carried, onbeds, helpers and zones come from
// the scene and the store and go on where the save left them.
//
// FILE.counts.csv (header kCountsHeader) holds one row a minute of play (every t that is a multiple of
// 60) with what a long run must keep bounded: the engine's counts of the running world, the process's
// resident memory and the errors logged so far. The counts are also read every second, for each count's
// peak over the game (peak()). A soak plays game after game into one timeline: each game's rows go on
// from the second after the last row of the game before.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace cattery {

class Engine;
class Scene;

inline constexpr const char* kTimelineHeader =
    "t,money,earned,born,carried,onbeds,sold,customers,helpers,zones";

struct TimelineRow {
    int64_t t = 0;
    int64_t money = 0;
    int64_t earned = 0;
    int64_t born = 0;
    int64_t carried = 0;  // pets in the player's hands
    int64_t onbeds = 0;   // pets on every bed
    int64_t sold = 0;
    int64_t customers = 0;  // customers in the shop
    int64_t helpers = 0;    // helpers hired ("helpernum")
    int64_t zones = 0;      // zones unlocked: the beds and rooms standing
};

// The figures of the current world's shop at second `t`.
TimelineRow SampleShop(const Scene& scene, int64_t t);
// The row as the CSV holds it, without the line's end.
std::string TimelineLine(const TimelineRow& r);

inline constexpr const char* kCountsHeader =
    "t,games,objects,lives,tweens,routines,delayed,destroys,bodies,agents,paths,all_objects,worlds,rss_kb,"
    "log_errors";

struct CountsRow {
    int64_t t = 0;
    int64_t games = 0;       // games begun in this run, the one under way included
    int64_t objects = 0;     // the running scene's objects
    int64_t lives = 0;       // the world's live slots: its objects, components and templates' copies
    int64_t tweens = 0;      // live tweens, those inside sequences included
    int64_t routines = 0;    // timed sequences in the scene's scheduler
    int64_t delayed = 0;     // delayed and repeating calls waiting
    int64_t destroys = 0;    // objects waiting for a delayed destroy
    int64_t bodies = 0;      // rigid bodies in the physics world
    int64_t agents = 0;      // walkers in the avoidance simulation
    int64_t paths = 0;       // path requests queued at the navmesh
    int64_t allObjects = 0;  // Objects alive in the whole process, every world's
    int64_t worlds = 0;      // worlds alive in the process
    int64_t rssKb = 0;       // resident memory of the process
    int64_t logErrors = 0;   // errors logged since the process began
};

// The counts of the engine's world at second `t` of the timeline.
CountsRow SampleCounts(Engine& engine, int64_t t, int64_t games);
std::string CountsLine(const CountsRow& r);
// The process's resident memory in KiB (/proc/self/statm), 0 where it cannot be read.
int64_t ResidentKb();

// Each count of `a` raised to that of `b` where b's is higher (t, games, memory and errors too).
void RaiseTo(CountsRow& a, const CountsRow& b);
// The engine counts a long run keeps bounded, by their names in the counts file.
struct CountField {
    const char* name;
    int64_t CountsRow::*field;
};
inline constexpr CountField kBoundedCounts[] = {
    {"objects", &CountsRow::objects}, {"lives", &CountsRow::lives},
    {"tweens", &CountsRow::tweens},   {"routines", &CountsRow::routines},
    {"delayed", &CountsRow::delayed}, {"destroys", &CountsRow::destroys},
    {"bodies", &CountsRow::bodies},   {"agents", &CountsRow::agents},
    {"paths", &CountsRow::paths},     {"all_objects", &CountsRow::allObjects},
    {"worlds", &CountsRow::worlds},
};

// What a long run's resident memory says, one line when it grew too much, none when it stayed bounded.
// With W the first hour (a third of the run when that is shorter): from its value at W (the first row
// at or after W) to its maximum over the rows after, memory may grow by at most `rssAllowanceKb`.
std::vector<std::string> MemoryGrowth(const std::vector<CountsRow>& rows, int64_t rssAllowanceKb);

// Writes the files as the rows come, each row flushed as it is written; a file that cannot be written
// is reported by Open. The counts file gets its rows while an engine is watched.
class TimelineWriter {
public:
    // False after logging that FILE, its activity file or its counts file cannot be written.
    bool Open(const std::string& file);
    void Add(const TimelineRow& row, const char* activity);
    // The engine whose counts go to the counts file once a minute, null for none; `games` is the count
    // of games begun, this one included.
    void Watch(Engine* engine, int64_t games);
    // The next game's rows go on from the second after the last row written.
    void NextGame() { offset_ = last_ + 1; }
    const std::vector<CountsRow>& counts() const { return counts_; }
    // Room for the rows of `minutes` of play, so that keeping them does not grow the process as it runs.
    void Reserve(int64_t minutes) { counts_.reserve(size_t(minutes) + 2); }
    // Each count's highest value, read every second, since the engine was watched.
    const CountsRow& peak() const { return peak_; }
    // False after logging that the files did not reach the disk.
    bool Close();

private:
    std::string file_;
    std::ofstream rows_;
    std::ofstream activity_;
    std::ofstream countsFile_;
    std::vector<CountsRow> counts_;
    CountsRow peak_;
    Engine* engine_ = nullptr;
    int64_t games_ = 0;
    int64_t offset_ = 0;
    int64_t last_ = -1;
};

}  // namespace cattery
