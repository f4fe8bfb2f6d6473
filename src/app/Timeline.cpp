/*
 * Turns a running shop and its engine into CSV rows and writes them as play goes on. The sampling
 * functions fill plain row structs and the line functions print them. TimelineWriter ties the two
 * together: Open comes first, then Add once per shop row, which also samples the engine's counts
 * while one is watched, and Close last, since its result covers the earlier writes. The counts
 * rows kept in memory are in the form MemoryGrowth takes.
 */
#include "app/Timeline.h"

#include <fmt/format.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>

#include "core/SaveManager.h"
#include "core/ShopStats.h"
#include "customers/CustomerManager.h"
#include "customers/CustumerAI.h"
#include "pets/Bed.h"
#include "pets/PetRoom.h"
#include "platform/app/Engine.h"
#include "platform/core/LiveCount.h"
#include "platform/core/Log.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/RVOSimulator.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/Scene.h"
#include "platform/tween/TweenManager.h"
#include "player/PickManager.h"
#include "player/PlayerController.h"

namespace cattery {
namespace {

// Depth first over one root's subtree. An object being destroyed ends the walk there, so beds and
// rooms beneath it are left out too. Inactive objects still count, as only destroying() is tested.
void Count(const SceneObject& o, TimelineRow& r) {
    if (o.destroying()) return;
    if (const Bed* b = o.GetComponent<Bed>()) {
        r.onbeds += b->curPetCounts;
        ++r.zones;
    }
    if (o.GetComponent<PetRoom>()) ++r.zones;
    for (const Transform* child : o.transform().children())
        Count(child->sceneObject(), r);
}

}  // namespace

// Each manager is tested for null first, so a world without one gives a row with 0 in that column.
TimelineRow SampleShop(const Scene& scene, int64_t t) {
    TimelineRow r;
    r.t = t;
    if (SaveManager::instance) r.money = SaveManager::instance->MyMoney();
    const ShopStats& stats = ShopStats::Current();
    r.earned = stats.earned;
    r.born = stats.born;
    r.sold = stats.sold;
    if (PlayerController::instance && PlayerController::instance->pickManager)
        r.carried = int64_t(PlayerController::instance->pickManager->petCarryList.size());
    for (const SceneObject* root : scene.roots())
        Count(*root, r);
    // The list can hold empty references and customers already on their way out, so its size would
    // overstate the shop.
    if (CustomerManager::instance)
        for (const Ref<CustumerAI>& c : CustomerManager::instance->custumerAIs)
            if (c && !c->sceneObject().destroying()) ++r.customers;
    r.helpers = PlayerPrefs::GetInt("helpernum");
    return r;
}

// The arguments must keep the order of kTimelineHeader. All are integers, so two swapped ones
// would still compile and silently change the meaning of the columns.
std::string TimelineLine(const TimelineRow& r) {
    return fmt::format("{},{},{},{},{},{},{},{},{},{}", r.t, r.money, r.earned, r.born, r.carried, r.onbeds,
                       r.sold, r.customers, r.helpers, r.zones);
}

CountsRow SampleCounts(Engine& engine, int64_t t, int64_t games) {
    const Scene& scene = engine.scene();
    CountsRow r;
    r.t = t;
    r.games = games;
    r.objects = int64_t(scene.objectCount());
    r.lives = int64_t(engine.world().lives.liveCount());
    // A world that has no such system leaves the column at 0, the same as a system with nothing in
    // it.
    if (const TweenManager* tweens = TweenManager::Find(scene)) r.tweens = int64_t(tweens->active());
    r.routines = int64_t(scene.routines().size());
    r.delayed = int64_t(scene.delayedCalls());
    r.destroys = int64_t(scene.delayedDestroys());
    if (const PhysicsWorld* physics = PhysicsWorld::Find(scene)) r.bodies = int64_t(physics->bodyCount());
    if (const RVOSimulator* rvo = RVOSimulator::Find(scene)) r.agents = int64_t(rvo->agentCount());
    if (const NavMesh* nav = NavMesh::Find(scene)) r.paths = int64_t(nav->queued());
    r.allObjects = LiveNow(Live::Objects);
    r.worlds = LiveNow(Live::Worlds);
    r.rssKb = ResidentKb();
    r.logErrors = int64_t(Log::ErrorCount());
    return r;
}

std::string CountsLine(const CountsRow& r) {
    return fmt::format("{},{},{},{},{},{},{},{},{},{},{},{},{},{},{}", r.t, r.games, r.objects, r.lives,
                       r.tweens, r.routines, r.delayed, r.destroys, r.bodies, r.agents, r.paths, r.allObjects,
                       r.worlds, r.rssKb, r.logErrors);
}

int64_t ResidentKb() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long long size = 0, resident = 0;
    const bool read = std::fscanf(f, "%lld %lld", &size, &resident) == 2;
    std::fclose(f);
    // The kernel counts in pages: 2560 resident pages of 4096 bytes give 10240 KiB.
    return read ? int64_t(resident) * int64_t(sysconf(_SC_PAGESIZE)) / 1024 : 0;
}

void RaiseTo(CountsRow& a, const CountsRow& b) {
    // Every field is listed by hand, so one added to CountsRow must be added here as well or its
    // peak stays 0.
    for (int64_t CountsRow::*f :
         {&CountsRow::t, &CountsRow::games, &CountsRow::objects, &CountsRow::lives, &CountsRow::tweens,
          &CountsRow::routines, &CountsRow::delayed, &CountsRow::destroys, &CountsRow::bodies,
          &CountsRow::agents, &CountsRow::paths, &CountsRow::allObjects, &CountsRow::worlds,
          &CountsRow::rssKb, &CountsRow::logErrors})
        a.*f = std::max(a.*f, b.*f);
}

std::vector<std::string> MemoryGrowth(const std::vector<CountsRow>& rows, int64_t rssAllowanceKb) {
    std::vector<std::string> grew;
    if (rows.empty()) return grew;
    const int64_t from = rows.front().t, to = rows.back().t;
    // Rows from t 0 to 7200 give min(3600, 2400) = 2400 as the warm-up. A span under three
    // seconds, a single row included, gives 0 and no verdict.
    const int64_t w = std::min<int64_t>(3600, (to - from) / 3);
    if (w <= 0) return grew;
    // The search cannot come back empty: from + w is at most the last row's t.
    const auto at =
        std::find_if(rows.begin(), rows.end(), [&](const CountsRow& r) { return r.t >= from + w; });
    // Starting at the baseline keeps the growth from going below 0, and a spike counts even if
    // memory falls again later.
    int64_t most = at->rssKb;
    for (auto r = at; r != rows.end(); ++r)
        most = std::max(most, r->rssKb);
    if (most - at->rssKb > rssAllowanceKb)
        grew.push_back(
            fmt::format("resident memory grew by {} KiB after minute {} ({} KiB there, {} KiB at most "
                        "after; {} KiB allowed)",
                        most - at->rssKb, (at->t - from) / 60, at->rssKb, most, rssAllowanceKb));
    return grew;
}

bool TimelineWriter::Open(const std::string& file) {
    file_ = file;
    rows_.open(file, std::ios::binary | std::ios::trunc);
    activity_.open(file + ".activity.csv", std::ios::binary | std::ios::trunc);
    countsFile_.open(file + ".counts.csv", std::ios::binary | std::ios::trunc);
    if (!rows_ || !activity_ || !countsFile_) {
        Log::Error("--timeline {}: cannot write {}", file,
                   !rows_       ? file
                   : !activity_ ? file + ".activity.csv"
                                : file + ".counts.csv");
        return false;
    }
    rows_ << kTimelineHeader << '\n';
    activity_ << "t,activity\n";
    countsFile_ << kCountsHeader << '\n';
    return true;
}

// `row.t` counts from the game's own start. If the last row written was 599, NextGame makes the
// offset 600, and the next game's second 0 is written as 600. `activity` goes in unquoted, so it
// must hold no comma or line break.
void TimelineWriter::Add(const TimelineRow& row, const char* activity) {
    TimelineRow r = row;
    r.t += offset_;
    last_ = r.t;
    // Each second reaches the file as it passes: a run that is killed keeps what it played.
    rows_ << TimelineLine(r) << '\n' << std::flush;
    activity_ << r.t << ',' << activity << '\n' << std::flush;
    if (!engine_) return;
    const CountsRow c = SampleCounts(*engine_, r.t, games_);
    // Raised before the minute test, so a spike between two minutes shows in the peak though not
    // in the counts file.
    RaiseTo(peak_, c);
    if (r.t % 60 == 0) {
        counts_.push_back(c);
        countsFile_ << CountsLine(c) << '\n' << std::flush;
    }
}

void TimelineWriter::Watch(Engine* engine, int64_t games) {
    // Null or the same engine keeps the peaks, so they can still be read after watching ends. The
    // pointer is not owned and Add uses it, so it must be replaced or cleared before the engine
    // goes.
    if (engine && engine != engine_) peak_ = {};
    engine_ = engine;
    games_ = games;
}

bool TimelineWriter::Close() {
    // Closing comes before the test because it pushes out what is still buffered. A stream's
    // failure sticks, so a write that failed long before is caught here too.
    rows_.close();
    activity_.close();
    countsFile_.close();
    if (rows_.fail() || activity_.fail() || countsFile_.fail()) {
        Log::Error("--timeline {}: the files were not written in full", file_);
        return false;
    }
    return true;
}

}  // namespace cattery
