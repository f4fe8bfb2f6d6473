#include "app/Timeline.h"

#include <fmt/format.h>

#include "core/SaveManager.h"
#include "core/ShopStats.h"
#include "customers/CustomerManager.h"
#include "customers/CustumerAI.h"
#include "pets/Bed.h"
#include "pets/PetRoom.h"
#include "platform/core/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/Scene.h"
#include "player/PickManager.h"
#include "player/PlayerController.h"

namespace cattery {
namespace {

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
    if (CustomerManager::instance)
        for (const Ref<CustumerAI>& c : CustomerManager::instance->custumerAIs)
            if (c && !c->sceneObject().destroying()) ++r.customers;
    r.helpers = PlayerPrefs::GetInt("helpernum");
    return r;
}

std::string TimelineLine(const TimelineRow& r) {
    return fmt::format("{},{},{},{},{},{},{},{},{},{}", r.t, r.money, r.earned, r.born, r.carried, r.onbeds,
                       r.sold, r.customers, r.helpers, r.zones);
}

bool TimelineWriter::Open(const std::string& file) {
    file_ = file;
    rows_.open(file, std::ios::binary | std::ios::trunc);
    activity_.open(file + ".activity.csv", std::ios::binary | std::ios::trunc);
    if (!rows_ || !activity_) {
        Log::Error("--timeline {}: cannot write {}", file, !rows_ ? file : file + ".activity.csv");
        return false;
    }
    rows_ << kTimelineHeader << '\n';
    activity_ << "t,activity\n";
    return true;
}

void TimelineWriter::Add(const TimelineRow& row, const char* activity) {
    // Each second reaches the file as it passes: a run that is killed keeps what it played.
    rows_ << TimelineLine(row) << '\n' << std::flush;
    activity_ << row.t << ',' << activity << '\n' << std::flush;
}

bool TimelineWriter::Close() {
    rows_.close();
    activity_.close();
    if (rows_.fail() || activity_.fail()) {
        Log::Error("--timeline {}: the files were not written in full", file_);
        return false;
    }
    return true;
}

}  // namespace cattery
