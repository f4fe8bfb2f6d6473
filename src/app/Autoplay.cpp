#include "app/Autoplay.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "app/Script.h"
#include "app/Timeline.h"
#include "core/HelperAI.h"
#include "core/SaveManager.h"
#include "core/ShopStats.h"
#include "core/StoredInt64.h"
#include "customers/CustomerManager.h"
#include "customers/CustumerAI.h"
#include "expansion/UnlockManager.h"
#include "genetics/GeneticSave.h"
#include "genetics/PetDetail.h"
#include "pets/Bed.h"
#include "pets/PetRoom.h"
#include "platform/app/Engine.h"
#include "platform/nav/NavMesh.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "player/Money.h"
#include "player/PickManager.h"
#include "player/PlayerController.h"

namespace cattery {
namespace {

// A path corner counts as passed this close; the next one is steered at.
constexpr float kCornerReach = 0.3f;
// How far right of PlayerController::kMinX the walks keep.
constexpr float kWallMargin = 0.05f;
// The walk is planned again this often, and when the player has made less than kHeadway of headway in
// kHeadwaySeconds (something in the way): then it steps aside for kSidestepSeconds first.
constexpr double kReplanSeconds = 3.0;
constexpr float kHeadway = 0.25f;
constexpr double kHeadwaySeconds = 0.75;
constexpr double kSidestepSeconds = 0.35;
// Standing in a zone: it is paid once the zone is gone; one that takes no money this long (it is not
// there to pay, or the player is not in it) is left.
constexpr double kZoneNoProgress = 3.0;
// Collecting: leave the room once nothing came into the hands for this long and nothing is on its way.
constexpr double kRoomNoProgress = 1.5;
// A task that makes no progress at all for this long is dropped (a customer blocking a bed's side...).
constexpr double kGiveUp = 20.0;
// A pickup chased this long without being collected is left where it lies.
constexpr double kCashOutOfReach = 12.0;
// The staff panel's button, the panel and its close button.
constexpr const char* kStaffButton = "UIRoot/StaffButton";
constexpr const char* kStaffPanel = "UIRoot/StaffPanel";
constexpr const char* kStaffClose = "UIRoot/StaffPanel/Close";
// Taps of the panel, this far apart: the panel's animation settles in between.
constexpr double kTapGap = 0.15;

template <class T>
void Collect(SceneObject& o, std::vector<T*>& out) {
    if (o.destroying()) return;
    if (T* c = o.GetComponent<T>()) out.push_back(c);
    for (Transform* child : o.transform().children())
        Collect(child->sceneObject(), out);
}

template <class T>
std::vector<T*> All(const Scene& scene) {
    std::vector<T*> out;
    for (SceneObject* r : scene.roots())
        Collect(*r, out);
    return out;
}

// What the store holds as paid into a zone; a zone not yet switched on has not read its key.
int64_t StoredPaid(const UnlockManager& z) {
    return ParseInt64(PlayerPrefs::GetString("currBuildValue_" + z.savestr)).value_or(0);
}

glm::vec2 Floor(const Component& c) {
    const glm::vec3 p = c.transform().position();
    return {p.x, p.z};
}

}  // namespace

const char* ActivityName(Activity a) {
    switch (a) {
        case Activity::WalkToZone:
            return "walk_zone";
        case Activity::Paying:
            return "paying";
        case Activity::ChoosingParents:
            return "parents";
        case Activity::Collecting:
            return "collecting";
        case Activity::Carrying:
            return "carrying";
        case Activity::Stocking:
            return "stocking";
        case Activity::CollectingCash:
            return "cash";
        case Activity::StaffPanel:
            return "staff";
        case Activity::Waiting:
            return "waiting";
    }
    return "?";
}

// ---- StuckWatch

void StuckWatch::See(Component& who, glm::vec2 at, bool hasTarget, bool helper, double t) {
    auto it = std::find_if(watched_.begin(), watched_.end(), [&](const Watched& w) { return w.who == &who; });
    if (it == watched_.end()) {
        watched_.push_back({Ref<Component>(&who), at, t, false, true});
        return;
    }
    it->seen = true;
    if (!hasTarget || glm::distance(at, it->from) >= kStuckDistance) {
        it->from = at;
        it->since = t;
        return;
    }
    if (!it->counted && t - it->since >= kStuckSeconds) {
        it->counted = true;
        ++(helper ? helpers_ : customers_);
    }
}

void StuckWatch::Look(const Scene& scene, double t) {
    for (Watched& w : watched_)
        w.seen = false;
    for (CustumerAI* c : All<CustumerAI>(scene)) {
        const bool walking = (c->state == CustumerAI::State::gotobuy && c->havepet && !c->buying) ||
                             c->state == CustumerAI::State::goout;
        See(*c, Floor(*c), walking, false, t);
    }
    for (HelperAI* h : All<HelperAI>(scene)) {
        const bool walking = h->state == HelperAI::State::ToRoom || h->state == HelperAI::State::ToBed ||
                             h->state == HelperAI::State::GoHome;
        See(*h, Floor(*h), walking, true, t);
    }
    std::erase_if(watched_, [](const Watched& w) { return !w.seen || !w.who; });
}

// ---- Autoplay

Autoplay::Autoplay(Scene& scene, ScriptTarget& input) : scene_(scene), input_(input) {}

void Autoplay::Look() {
    // The zones are the scene's from its load on (revealed ones are switched on, not made), and the beds
    // and rooms come from zones, so the whole scene is searched again only when a zone has gone and now
    // and then; cash pickups are made at the top of the scene, where a look is cheap.
    const auto zonesAlive =
        std::count_if(zones_.begin(), zones_.end(), [](const auto& z) { return bool(z); });
    if (++looks_ % kFullLookEvery == 1 || size_t(zonesAlive) != zones_.size()) {
        zones_.clear();
        rooms_.clear();
        beds_.clear();
        panels_.clear();
        for (SceneObject* r : scene_.roots())
            Gather(*r);
    }
    Seen& s = seen_;
    s.zones.clear();
    s.rooms.clear();
    s.beds.clear();
    s.cash.clear();
    s.player = input_.Standing();
    s.money = SaveManager::instance ? SaveManager::instance->MyMoney() : 0;
    s.carried = 0;
    s.inRoom = nullptr;
    s.atBed = nullptr;
    s.panelOpen = false;
    PickManager* pick = PlayerController::instance ? PlayerController::instance->pickManager.get() : nullptr;
    if (pick) {
        s.carried = int32_t(pick->petCarryList.size());
        s.inRoom = pick->petRoom.get();
        s.atBed = pick->bedInRange.get();
    }
    for (const Ref<UnlockManager>& z : zones_)
        if (z && !z->sceneObject().destroying())
            s.zones.push_back({z.get(), Floor(*z), std::max<int64_t>(z->needVale - StoredPaid(*z), 0),
                               z->FullStep(), z->sceneObject().activeInHierarchy()});
    for (const Ref<PetRoom>& r : rooms_)
        if (r && !r->sceneObject().destroying())
            s.rooms.push_back({r.get(), Floor(*r), r->curBabyNum, r->DonePickOwner()});
    for (const Ref<Bed>& b : beds_)
        if (b && !b->sceneObject().destroying())
            s.beds.push_back(
                {b.get(), Floor(*b), std::max(b->maxPets - b->curPetCounts, 0), b->curPetCounts});
    for (SceneObject* o : scene_.roots())
        if (!o->destroying())
            if (const Money* m = o->GetComponent<Money>(); m && !m->canadd) s.cash.push_back(Floor(*m));
    for (const Ref<GeneticSave>& g : panels_)
        if (g && g->基因显示_Panel && g->基因显示_Panel->activeInHierarchy()) s.panelOpen = true;
    finished_ = s.zones.empty();
}

void Autoplay::Gather(SceneObject& o) {
    if (o.destroying()) return;
    if (UnlockManager* z = o.GetComponent<UnlockManager>()) zones_.emplace_back(z);
    if (PetRoom* r = o.GetComponent<PetRoom>()) rooms_.emplace_back(r);
    if (Bed* b = o.GetComponent<Bed>()) beds_.emplace_back(b);
    if (GeneticSave* g = o.GetComponent<GeneticSave>()) panels_.emplace_back(g);
    for (Transform* child : o.transform().children())
        Gather(child->sceneObject());
}

void Autoplay::Act(double t) {
    if (pressed_) {
        pressed_ = false;
        input_.LetGo();
    }
    Look();
    if (finished_ || !seen_.player) {
        Stop();
        activity_ = Activity::Waiting;
        return;
    }
    if (task_ == Task::None || !Continue(t)) {
        task_ = Task::None;
        Decide(t);
        if (task_ != Task::None && !Continue(t)) task_ = Task::None;
    }
    if (task_ == Task::None) {
        Stop();
        activity_ = Activity::Waiting;
    }
}

void Autoplay::Begin(Task task, Component* target, glm::vec2 point, double t) {
    task_ = task;
    target_ = target;
    point_ = point;
    taskStarted_ = t;
    lastChange_ = t;
    lastCarried_ = seen_.carried;
}

void Autoplay::Decide(double t) {
    const glm::vec2 me = *seen_.player;
    auto nearest = [&](auto& list, auto ok) {
        decltype(&list[0]) best = nullptr;
        float bestD = std::numeric_limits<float>::max();
        for (auto& e : list) {
            if (!ok(e)) continue;
            const float d = glm::distance(me, e.at);
            if (d < bestD) {
                bestD = d;
                best = &e;
            }
        }
        return best;
    };

    if (seen_.panelOpen) {
        parentStep_ = 0;
        return Begin(Task::Parents, nullptr, me, t);
    }
    if (auto* r = nearest(seen_.rooms, [](const RoomSeen& r) { return !r.parents; }))
        return Begin(Task::ToRoomForParents, r->room, r->at, t);

    int32_t bedFree = 0;
    for (const BedSeen& b : seen_.beds)
        bedFree += b.free;
    if (seen_.carried > 0)
        if (auto* b = nearest(seen_.beds, [](const BedSeen& b) { return b.free > 0; }))
            return Begin(Task::ToBed, b->bed, b->at, t);

    const ZoneSeen* cheapest = nullptr;
    for (const ZoneSeen& z : seen_.zones)
        if (z.shown && (!cheapest || z.left < cheapest->left)) cheapest = &z;
    if (cheapest && seen_.money >= cheapest->left) return Begin(Task::Zone, cheapest->zone, cheapest->at, t);

    if (const glm::vec2* best = NearestCash(me)) {
        // Chasing the same pickup this long and it is still there: out of reach, leave it be.
        if (glm::distance(*best, chased_) > 0.5f) {
            chased_ = *best;
            chasedSince_ = t;
        } else if (t - chasedSince_ > kCashOutOfReach) {
            outOfReach_.push_back(*best);
            chased_ = glm::vec2(1e9f);
            return Decide(t);
        }
        return Begin(Task::Cash, nullptr, *best, t);
    }

    if (bedFree > seen_.carried) {
        const RoomSeen* best = nullptr;
        for (const RoomSeen& r : seen_.rooms)
            if (r.parents && r.babies > 0 &&
                (!best || r.babies > best->babies ||
                 (r.babies == best->babies && glm::distance(me, r.at) < glm::distance(me, best->at))))
                best = &r;
        if (best) return Begin(Task::Babies, best->room, best->at, t);
    }

    if (t >= staffRefusedUntil_)
        if (std::string button = StaffOffer(cheapest ? cheapest->left : 0); !button.empty()) {
            staffButton_ = std::move(button);
            staffStep_ = 0;
            return Begin(Task::Staff, nullptr, me, t);
        }

    if (cheapest && seen_.money >= cheapest->step)
        return Begin(Task::PartPay, cheapest->zone, cheapest->at, t);

    if (std::optional<glm::vec2> spot = WaitingSpot()) return Begin(Task::Wait, nullptr, *spot, t);
}

const glm::vec2* Autoplay::NearestCash(glm::vec2 me) const {
    const glm::vec2* best = nullptr;
    for (const glm::vec2& c : seen_.cash) {
        // The player never stands left of its wall line: cash lying beyond it is out of reach.
        if (c.x < PlayerController::kMinX - 0.3f) continue;
        if (std::any_of(outOfReach_.begin(), outOfReach_.end(),
                        [&](glm::vec2 o) { return glm::distance(o, c) < 0.5f; }))
            continue;
        if (!best || glm::distance(me, c) < glm::distance(me, *best)) best = &c;
    }
    return best;
}

std::optional<glm::vec2> Autoplay::WaitingSpot() const {
    // In the middle of the beds, where the next cash falls; or by the first room when there is no bed.
    if (!seen_.beds.empty()) {
        glm::vec2 sum(0.0f);
        for (const BedSeen& b : seen_.beds)
            sum += b.at;
        return sum / float(seen_.beds.size());
    }
    if (!seen_.rooms.empty()) return seen_.rooms.front().at;
    return std::nullopt;
}

bool Autoplay::Continue(double t) {
    if (t - lastChange_ > kGiveUp) return false;
    if (seen_.carried != lastCarried_) {
        lastCarried_ = seen_.carried;
        lastChange_ = t;
    }
    switch (task_) {
        case Task::None:
            return false;
        case Task::Parents:
            activity_ = Activity::ChoosingParents;
            return ChooseParents(t);
        case Task::ToRoomForParents: {
            activity_ = Activity::ChoosingParents;
            const auto it = std::find_if(seen_.rooms.begin(), seen_.rooms.end(),
                                         [&](const RoomSeen& r) { return target_ == r.room; });
            if (it == seen_.rooms.end() || it->parents) return false;
            if (seen_.panelOpen) {
                Stop();
                parentStep_ = 0;
                Begin(Task::Parents, nullptr, *seen_.player, t);
                return ChooseParents(t);
            }
            WalkTo(point_, 0.2f, t, true);
            return true;
        }
        case Task::ToBed: {
            const auto it = std::find_if(seen_.beds.begin(), seen_.beds.end(),
                                         [&](const BedSeen& b) { return target_ == b.bed; });
            if (it == seen_.beds.end() || seen_.carried == 0 || it->free == 0) return false;
            if (seen_.atBed == it->bed) {
                activity_ = Activity::Stocking;
                Stop();
                return true;
            }
            activity_ = Activity::Carrying;
            WalkTo(point_, 0.0f, t, true);
            return true;
        }
        case Task::Cash: {
            activity_ = Activity::CollectingCash;
            // The pickup is gone from the list once it flies to the player.
            const bool lying = std::any_of(seen_.cash.begin(), seen_.cash.end(),
                                           [&](glm::vec2 c) { return glm::distance(c, point_) < 0.05f; });
            if (!lying) return false;
            // Falling cash moves on: the task ends with its pickup and the next look finds it again.
            WalkTo(point_, 0.0f, t, true);
            return t - taskStarted_ < 1.0;
        }
        case Task::Zone:
        case Task::PartPay: {
            const auto it = std::find_if(seen_.zones.begin(), seen_.zones.end(),
                                         [&](const ZoneSeen& z) { return target_ == z.zone; });
            if (it == seen_.zones.end() || !it->shown) return false;
            if (task_ == Task::PartPay && (seen_.money < it->step || NearestCash(*seen_.player)))
                return false;
            const bool there = WalkTo(point_, 0.3f, t);
            activity_ = there ? Activity::Paying : Activity::WalkToZone;
            if (!there) {
                zoneLeft_ = it->left;
                lastChange_ = t;
                return t - taskStarted_ < kGiveUp;
            }
            Stop();
            // Money drains into it while the player stands in it; no drain for a while and it is left.
            if (it->left != zoneLeft_) {
                zoneLeft_ = it->left;
                lastChange_ = t;
            }
            return t - lastChange_ < kZoneNoProgress;
        }
        case Task::Babies: {
            const auto it = std::find_if(seen_.rooms.begin(), seen_.rooms.end(),
                                         [&](const RoomSeen& r) { return target_ == r.room; });
            if (it == seen_.rooms.end()) return false;
            activity_ = Activity::Collecting;
            int32_t bedFree = 0;
            for (const BedSeen& b : seen_.beds)
                bedFree += b.free;
            if (seen_.carried >= bedFree) return false;
            if (seen_.inRoom != it->room) {
                WalkTo(point_, 0.2f, t, true);
                return true;
            }
            Stop();
            if (it->babies == 0 && t - lastChange_ > kRoomNoProgress) return false;
            return true;
        }
        case Task::Staff:
            activity_ = Activity::StaffPanel;
            return StaffStep(t);
        case Task::Wait: {
            activity_ = Activity::Waiting;
            // Wait only until something useful comes up: decide again every second.
            if (t - taskStarted_ > 1.0) return false;
            if (glm::distance(*seen_.player, point_) > 1.0f)
                WalkTo(point_, 1.0f, t);
            else
                Stop();
            return true;
        }
    }
    return false;
}

bool Autoplay::WalkTo(glm::vec2 point, float arrive, double t, bool push) {
    const glm::vec2 me = *seen_.player;
    if (arrive > 0.0f && glm::distance(me, point) <= arrive) {
        Stop();
        return true;
    }
    if (glm::distance(point, goal_) > 0.5f || t - plannedAt_ > kReplanSeconds) Plan(point, t);
    // Headway: standing still against something, step aside a moment and plan again.
    if (!moving_ || glm::distance(me, headwayFrom_) >= kHeadway) {
        headwayFrom_ = me;
        headwayAt_ = t;
    } else if (t - headwayAt_ > kHeadwaySeconds && t >= sidestepUntil_) {
        const glm::vec2 way = (corner_ < corners_.size() ? corners_[corner_] : point) - me;
        const float side = (int64_t(t * 10.0) % 2) ? 1.0f : -1.0f;
        sidestep_ = glm::length(way) > 1e-4f ? side * glm::vec2(-way.y, way.x) : glm::vec2(side, 0.0f);
        sidestepUntil_ = t + kSidestepSeconds;
        headwayFrom_ = me;
        headwayAt_ = t + kSidestepSeconds;
        plannedAt_ = -1e9;
    }
    if (t < sidestepUntil_) {
        input_.Stick(input_.StickAlong(sidestep_));
        moving_ = true;
        return false;
    }
    while (corner_ + 1 < corners_.size() && glm::distance(me, corners_[corner_]) <= kCornerReach)
        ++corner_;
    glm::vec2 aim = corner_ < corners_.size() ? corners_[corner_] : point;
    // Past the path's last corner (a point inside an obstacle ends where the mesh does): on to the point.
    if (corner_ + 1 >= corners_.size() && glm::distance(me, aim) <= kCornerReach) {
        if (!push) {
            Stop();
            return arrive <= 0.0f;
        }
        aim = point;
    }
    const glm::vec2 way = aim - me;
    if (glm::length(way) < 1e-3f) {
        Stop();
        return false;
    }
    input_.Stick(input_.StickAlong(way));
    moving_ = true;
    return false;
}

void Autoplay::Plan(glm::vec2 point, double t) {
    goal_ = point;
    plannedAt_ = t;
    corners_.clear();
    corner_ = 0;
    const glm::vec2 me = *seen_.player;
    {
        NavMesh* nav = &NavMesh::Of(scene_);
        NavPath path;
        nav->ComputePath({me.x, 0.0f, me.y}, {point.x, 0.0f, point.y}, path);
        if (!path.error)
            for (const glm::vec3& c : path.vectorPath)
                corners_.push_back({c.x, c.z});
    }
    if (corners_.empty()) corners_.push_back(point);
    // The player never stands left of the shop's wall line, wherever the mesh goes.
    for (glm::vec2& c : corners_)
        c.x = std::max(c.x, PlayerController::kMinX + kWallMargin);
    // The first corner is where the player stands.
    if (corners_.size() > 1 && glm::distance(corners_.front(), me) <= kCornerReach) corner_ = 1;
}

void Autoplay::Stop() {
    if (moving_) input_.Release();
    moving_ = false;
}

bool Autoplay::Tap(const std::string& path) {
    if (!input_.Press(path).empty()) return false;
    pressed_ = true;
    return true;
}

bool Autoplay::ChooseParents(double t) {
    Stop();
    if (!seen_.panelOpen) return false;
    if (t < nextTapAt_ || pressed_) return true;
    GeneticSave* panel = nullptr;
    for (const Ref<GeneticSave>& g : panels_)
        if (g && g->基因显示_Panel && g->基因显示_Panel->activeInHierarchy()) panel = g.get();
    if (!panel) return false;
    auto gene = [&](int32_t i) -> std::string {
        const Ref<SceneObject>& cell = panel->allCell[size_t(i)];
        const PetDetail* d = cell ? cell->GetComponent<PetDetail>() : nullptr;
        return d ? d->geneStr : std::string();
    };
    auto cellPath = [&](int32_t i) -> std::string {
        const Ref<SceneObject>& cell = panel->allCell[size_t(i)];
        return cell ? cell->Path() : std::string();
    };
    auto usable = [&](int32_t i) {
        const std::string p = cellPath(i);
        return !p.empty() && !gene(i).empty() &&
               std::find(untappable_.begin(), untappable_.end(), p) == untappable_.end();
    };
    if (parentStep_ == 0) {
        // Slots already filled (a panel left half chosen): empty them first by starting over is not
        // possible without the close buttons; the panel's count says how many are in.
        if (panel->panelFillCount >= 2) {
            parentStep_ = 2;
        } else {
            // A pair whose baby has a name (a known coat) and has not been bred yet; else any known one.
            std::vector<std::string> bred = bred_;
            for (const RoomSeen& r : seen_.rooms)
                if (std::string baby =
                        PlayerPrefs::GetString("babytex" + static_cast<const PetRoom*>(r.room)->savestr);
                    !baby.empty())
                    bred.push_back(std::move(baby));
            const int32_t n = int32_t(panel->allCell.size());
            int32_t best[2] = {-1, -1};
            bool bestNew = false;
            for (int32_t a = 0; a < n && !bestNew; ++a)
                for (int32_t b = 0; b < n && !bestNew; ++b) {
                    if (a == b || !usable(a) || !usable(b)) continue;
                    const std::string baby = GeneticSave::MixDNA(gene(a), gene(b));
                    if (panel->GetBabyNameByDna(baby).empty()) continue;
                    const bool fresh = std::find(bred.begin(), bred.end(), baby) == bred.end();
                    if (best[0] < 0 || fresh) {
                        best[0] = a;
                        best[1] = b;
                        bestNew = fresh;
                    }
                }
            if (best[0] < 0) {
                best[0] = 0;
                best[1] = 1;
            }
            pair_[0] = best[0];
            pair_[1] = best[1];
            parentStep_ = panel->panelFillCount;  // one already in: only the second is tapped
        }
    }
    nextTapAt_ = t + kTapGap;
    if (parentStep_ < 2) {
        const std::string path = cellPath(pair_[parentStep_]);
        if (Tap(path)) {
            ++parentStep_;
            tapFailures_ = 0;
        } else if (++tapFailures_ > 10) {
            // Off the list's visible part or covered: choose again without it.
            untappable_.push_back(path);
            tapFailures_ = 0;
            parentStep_ = 0;
        }
        return true;
    }
    if (!panel->selectBtn || !panel->selectBtn->activeInHierarchy()) {
        if (++tapFailures_ > 20) return false;
        return true;
    }
    if (Tap(panel->selectBtn->Path())) {
        bred_.push_back(GeneticSave::MixDNA(gene(pair_[0]), gene(pair_[1])));
        tapFailures_ = 0;
        parentStep_ = 0;
        return true;  // the panel closes; the next look ends the task
    }
    if (++tapFailures_ > 20) return false;
    return true;
}

std::string Autoplay::StaffOffer(int64_t nextZone) const {
    const SaveManager* sm = SaveManager::instance.get();
    if (!sm || !scene_.Find(kStaffButton)) return {};
    struct Offer {
        const char* button;
        const char* key;
        int64_t base;
    };
    const Offer offers[] = {{"UIRoot/StaffPanel/Hire/Button", "helpernum", sm->cashbase1},
                            {"UIRoot/StaffPanel/Speed/Button", "helperspeed", sm->cashbase2},
                            {"UIRoot/StaffPanel/Carry/Button", "helpercarry", sm->cashbase3}};
    const int32_t helpers = PlayerPrefs::GetInt("helpernum");
    // A purchase waits while the next zone is near: only money the zone does not need yet goes to staff.
    const Offer* best = nullptr;
    int64_t bestPrice = 0;
    for (const Offer& o : offers) {
        const int32_t counter = PlayerPrefs::GetInt(o.key);
        if (counter >= SaveManager::kMaxStaff) continue;
        if (std::string_view(o.key) != "helpernum" && helpers == 0) continue;  // levels serve helpers
        const int64_t price = SaveManager::Price(o.base, counter);
        if (price > seen_.money || price * 2 > nextZone) continue;
        // Hiring first; then the cheaper level.
        if (!best || (std::string_view(best->key) != "helpernum" && price < bestPrice)) {
            best = &o;
            bestPrice = price;
        }
        if (std::string_view(o.key) == "helpernum") break;
    }
    return best ? best->button : std::string();
}

bool Autoplay::StaffStep(double t) {
    Stop();
    if (pressed_ || t < nextTapAt_) return true;
    nextTapAt_ = t + kTapGap;
    const SceneObject* panel = scene_.Find(kStaffPanel);
    const bool open = panel && panel->activeInHierarchy();
    auto counter = [&] {
        const std::string_view b = staffButton_;
        return PlayerPrefs::GetInt(b.find("Hire") != std::string_view::npos    ? "helpernum"
                                   : b.find("Speed") != std::string_view::npos ? "helperspeed"
                                                                               : "helpercarry");
    };
    switch (staffStep_) {
        case 0:  // open the panel
            if (open || Tap(kStaffButton))
                staffStep_ = 1;
            else if (++tapFailures_ > 10)
                return false;
            return true;
        case 1:  // buy
            if (!open) return ++tapFailures_ <= 10;
            staffBefore_ = counter();
            if (Tap(staffButton_)) {
                staffStep_ = 2;
                tapFailures_ = 0;
            } else if (++tapFailures_ > 10) {
                staffStep_ = 2;
            }
            return true;
        case 2:  // see it went through, and close
            if (counter() <= staffBefore_) staffRefusedUntil_ = t + 30.0;
            if (!open || Tap(kStaffClose))
                staffStep_ = 3;
            else if (++tapFailures_ > 10)
                return false;
            return true;
        default:
            tapFailures_ = 0;
            return open && Tap(kStaffClose);
    }
}

AutoplayResult PlayShop(Engine& engine, ScriptTarget& input, int64_t frames, float dt,
                        TimelineWriter* timeline) {
    AutoplayResult out;
    Autoplay bot(engine.scene(), input);
    StuckWatch stuck;
    const double start = Time::frameTime();
    int64_t nextSecond = 0;
    std::array<int64_t, kActivities> inSecond{};
    int64_t zonesBefore = -1;
    double idleFrom = -1.0;
    auto play = [&] { return Time::frameTime() - start; };
    using Wall = std::chrono::steady_clock;
    const Wall::time_point began = Wall::now();
    auto since = [](Wall::time_point from) {
        return std::chrono::duration<double>(Wall::now() - from).count();
    };
    // One second of play is over: its row, its activity, and the watch over the walkers.
    auto second = [&](int64_t s) {
        const TimelineRow row = SampleShop(engine.scene(), s);
        if (zonesBefore >= 0 && row.zones > zonesBefore) out.unlocks.push_back(double(s));
        zonesBefore = row.zones;
        const auto most = std::max_element(inSecond.begin(), inSecond.end()) - inSecond.begin();
        if (timeline) timeline->Add(row, ActivityName(Activity(most)));
        inSecond.fill(0);
        stuck.Look(engine.scene(), double(s));
    };
    for (int64_t f = 0; f < frames; ++f) {
        const double t = play();
        while (double(nextSecond) <= t + 1e-9)
            second(nextSecond++);
        const Wall::time_point acting = Wall::now();
        bot.Act(t + dt);
        out.botSeconds += since(acting);
        if (bot.finished()) break;
        const Activity a = bot.activity();
        ++inSecond[size_t(a)];
        out.spent[size_t(a)] += dt;
        if (a == Activity::Waiting) {
            if (idleFrom < 0.0) idleFrom = t;
            if (t + dt - idleFrom > out.longestIdle) {
                out.longestIdle = t + dt - idleFrom;
                out.longestIdleFrom = idleFrom;
            }
        } else {
            idleFrom = -1.0;
        }
        engine.RunFrame(dt);
        ++out.frames;
        if (!out.firstSale && ShopStats::Current().sold > 0) out.firstSale = play();
    }
    out.seconds = play();
    // The last, partial second still gets its row; the last unlock is at the end itself.
    const int64_t zonesLast = zonesBefore;
    second(nextSecond++);
    if (zonesLast >= 0 && zonesBefore > zonesLast) out.unlocks.back() = out.seconds;
    out.finished = bot.finished();
    out.where = bot.Where();
    out.wallSeconds = since(began);
    out.stuckCustomers = stuck.customers();
    out.stuckHelpers = stuck.helpers();
    return out;
}

std::string Autoplay::Where() const {
    std::string left;
    for (const ZoneSeen& z : seen_.zones) {
        const auto* u = static_cast<const UnlockManager*>(z.zone);
        left += fmt::format("{}{} ({} of {} to pay{})", left.empty() ? "" : ", ", u->savestr, z.left,
                            u->needVale, z.shown ? "" : ", not shown yet");
    }
    const glm::vec2 at = seen_.player.value_or(glm::vec2(0.0f));
    return fmt::format(
        "{} toward ({:.1f}, {:.1f}) from ({:.1f}, {:.1f}); money {}, carrying {}; zones left: {}",
        ActivityName(activity_), point_.x, point_.y, at.x, at.y, seen_.money, seen_.carried,
        left.empty() ? "none" : left);
}

}  // namespace cattery
