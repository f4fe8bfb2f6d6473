#include "ui/GoalPointer.h"

#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/GameManager.h"
#include "core/SaveChecks.h"
#include "core/SaveManager.h"
#include "core/Tip.h"
#include "customers/BedManager.h"
#include "expansion/UnlockManager.h"
#include "genetics/GeneticSave.h"
#include "genetics/PetDetail.h"
#include "pets/Bed.h"
#include "pets/PetRoom.h"
#include "platform/physics/BoxCollider.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/Camera.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/ui/Canvas.h"
#include "player/FloorCash.h"
#include "player/Money.h"
#include "player/PickManager.h"
#include "player/PlayerController.h"
#include "ui/GoalArrowTurn.h"

namespace cattery {
namespace {

// The reveal's flag for the first bed found unlocked: set in the run that paid it.
constexpr const char* kFirstBedFlag = "uns0";

template <class T>
void CollectAll(SceneObject& o, std::vector<Ref<T>>& out) {
    if (o.destroying()) return;
    if (T* c = o.GetComponent<T>()) out.emplace_back(c);
    for (Transform* child : o.transform().children())
        CollectAll(child->sceneObject(), out);
}

float Distance2(const glm::vec3& a, const glm::vec3& b) {
    const glm::vec2 d(a.x - b.x, a.z - b.z);
    return glm::dot(d, d);
}

// A room the player should stand in to collect: babies wait, or a litter is on its way.
bool HasBabiesComing(const PetRoom& r) {
    return r.curBabyNum > 0 || r.state == PetRoom::State::BORN;
}

bool Visible(const UnlockManager& z) {
    return z.sceneObject().activeInHierarchy() && !z.sceneObject().destroying();
}

// Free places on every bed, and whether any bed exists.
int32_t FreePlaces(const BedManager* beds, bool& anyBed) {
    anyBed = false;
    int32_t free = 0;
    if (!beds) return 0;
    for (const Ref<Bed>& b : beds->beds) {
        if (!b) continue;
        anyBed = true;
        free += std::max(0, b->maxPets - b->curPetCounts);
    }
    return free;
}

}  // namespace

void GoalPointer::Awake() {
    // A save from before the pointer existed that already paid a bed has had its first loop.
    if (!PlayerPrefs::HasKey(kFirstSaleKey)) {
        const bool past = PlayerPrefs::GetInt(kFirstBedFlag) > 0;
        PlayerPrefs::SetInt(kFirstSaleKey, past ? 1 : 0);
        tipsOn_ = !past;
    }
    CheckSavedFlag(kFirstSaleKey);
    firstSale_ = PlayerPrefs::GetInt(kFirstSaleKey) > 0;
    zones_.reserve(16);
    rooms_.reserve(8);
    cash_.reserve(64);
    if (arrow) arrow->SetActive(false);
    if (screenArrow) screenArrow->sceneObject().SetActive(false);
}

const char* GoalPointer::TipText(Goal g, bool bedZone) {
    switch (g) {
        case Goal::None:
            return "";
        case Goal::PayZone:
            return bedZone ? "Pay for a display bed" : "Pay for a breeding room";
        case Goal::EnterRoom:
            return "Walk in to choose parents";
        case Goal::TapFirstCat:
        case Goal::TapSecondCat:
            return "Tap two cats";
        case Goal::TapSelect:
            return "Tap Breed!";
        case Goal::CollectBabies:
            return "Pick up the kittens";
        case Goal::FillBed:
            return "Put them on the bed";
        case Goal::CollectCash:
            return "Collect the cash";
    }
    return "";
}

void GoalPointer::LateUpdate() {
    playTime_ += Time::deltaTime();
    Refresh();
    CheckFirstSale();
    const Choice c = Decide();
    if (c.goal != goal_ || c.target != target_.get()) {
        if (c.goal != goal_) goalSince_ = playTime_;
        goal_ = c.goal;
        target_ = c.target;
    }
    Show(c);
    ShowTipFor(c);
}

void GoalPointer::Refresh() {
    Scene& s = scene();
    GameManager* gm = GameManager::instance.get();
    if (!zonesFound_) {
        zonesFound_ = true;
        for (SceneObject* r : s.roots())
            CollectAll(*r, zones_);
    }
    // The director counts every room as its zone turns into it, in the same step.
    const int32_t rooms = gm ? gm->unlockcount : 0;
    if (rooms != roomCount_) {
        roomCount_ = rooms;
        rooms_.clear();
        for (SceneObject* r : s.roots())
            CollectAll(*r, rooms_);
    }
    if (firstSale_) return;
    // Pickups are made at the top of the scene, by customers and by the restart's floor cash; each one
    // made or gone changes the count of top-level objects, and each one collected the owed count.
    const size_t roots = s.roots().size();
    const int32_t owed = FloorCash::Count();
    size_t lying = 0;
    for (const Ref<Money>& m : cash_)
        if (m && !m->canadd) ++lying;
    // An owed pickup not seen yet (one made in the frame another top-level object went) is looked for
    // twice a second at most.
    const bool missing = lying < static_cast<size_t>(owed) && playTime_ >= cashRescanAt_;
    if (roots != rootCount_ || owed != owedCount_ || missing) {
        rootCount_ = roots;
        owedCount_ = owed;
        cashRescanAt_ = playTime_ + 0.5f;
        cash_.clear();
        for (SceneObject* r : s.roots())
            if (!r->destroying())
                if (Money* m = r->GetComponent<Money>()) cash_.emplace_back(m);
    }
}

void GoalPointer::CheckFirstSale() {
    if (firstSale_) return;
    // Every sale owes its pickups from the moment the pet leaves the bed until each is collected.
    if (FloorCash::Count() > 0) saleSeen_ = true;
    if (!saleSeen_ || FloorCash::Count() > 0) return;
    for (const Ref<Money>& m : cash_)
        if (m && !m->canadd) return;
    firstSale_ = true;
    PlayerPrefs::SetInt(kFirstSaleKey, 1);
}

UnlockManager* GoalPointer::TutorialZone(bool bed) const {
    UnlockManager* best = nullptr;
    for (const Ref<UnlockManager>& z : zones_) {
        if (!z || z->isbed != bed || !Visible(*z)) continue;
        if (!best || z->needVale - z->Paid() < best->needVale - best->Paid()) best = z.get();
    }
    return best;
}

UnlockManager* GoalPointer::CheapestAffordableZone(int64_t money) const {
    UnlockManager* best = nullptr;
    int64_t bestLeft = 0;
    for (const Ref<UnlockManager>& z : zones_) {
        if (!z || !Visible(*z)) continue;
        const int64_t left = z->needVale - z->Paid();
        if (left > money) continue;
        if (!best || left < bestLeft) {
            best = z.get();
            bestLeft = left;
        }
    }
    return best;
}

SceneObject* GoalPointer::SecondCat() {
    GameManager* gm = GameManager::instance.get();
    GeneticSave* panel = gm ? gm->geneticSave.get() : nullptr;
    if (!panel || panel->allCell.empty()) return nullptr;
    // The chosen cat sits in whichever slot shows; the next tap fills the other one.
    const bool maleChosen =
        panel->rawImages.size() > 0 && panel->rawImages[0] && panel->rawImages[0]->sceneObject().activeSelf();
    const std::string& chosen = maleChosen ? panel->选中雄性基因 : panel->选中雌性基因;
    if (secondFill_ == panel->panelFillCount && secondFor_ == chosen && secondCell_) return secondCell_.get();
    secondFill_ = panel->panelFillCount;
    secondFor_ = chosen;
    secondCell_ = nullptr;
    // The first other cat whose kitten the catalogue knows; failing that, any other cat.
    SceneObject* fallback = nullptr;
    for (const Ref<SceneObject>& cell : panel->allCell) {
        const PetDetail* d = cell ? cell->GetComponent<PetDetail>() : nullptr;
        if (!d || d->geneStr == chosen) continue;
        if (!fallback) fallback = cell.get();
        const std::string baby =
            maleChosen ? GeneticSave::MixDNA(chosen, d->geneStr) : GeneticSave::MixDNA(d->geneStr, chosen);
        if (!panel->GetBabyNameByDna(baby).empty()) {
            secondCell_ = cell;
            return cell.get();
        }
    }
    secondCell_ = fallback ? fallback : panel->allCell.front().get();
    return secondCell_.get();
}

GoalPointer::Choice GoalPointer::Decide() {
    Choice c;
    GameManager* gm = GameManager::instance.get();
    PlayerController* player = PlayerController::instance.get();
    const PickManager* pick = player ? player->GetComponent<PickManager>() : nullptr;
    const int32_t carried = pick ? pick->currentCount : 0;
    const glm::vec3 at = player ? player->transform().position() : glm::vec3(0.0f);
    GeneticSave* panel = gm ? gm->geneticSave.get() : nullptr;
    const bool panelOpen = panel && panel->基因显示_Panel && panel->基因显示_Panel->activeInHierarchy();

    if (firstSale_) {
        if (carried > 0 || panelOpen) return c;
        const SaveManager* save = SaveManager::instance.get();
        if (UnlockManager* z = CheapestAffordableZone(save ? save->MyMoney() : 0)) {
            c = {Goal::PayZone, &z->sceneObject(), z->isbed};
        }
        return c;
    }

    if (panelOpen) {
        if (panel->panelFillCount >= 2) {
            if (panel->selectBtn && panel->selectBtn->activeInHierarchy())
                c = {Goal::TapSelect, panel->selectBtn.get(), false};
        } else if (panel->panelFillCount == 1) {
            if (SceneObject* cell = SecondCat()) c = {Goal::TapSecondCat, cell, false};
        } else if (!panel->allCell.empty() && panel->allCell.front()) {
            c = {Goal::TapFirstCat, panel->allCell.front().get(), false};
        }
        return c;
    }

    // The nearest pickup still lying.
    float best = 0.0f;
    for (const Ref<Money>& m : cash_) {
        if (!m || m->canadd || m->sceneObject().destroying()) continue;
        const float d = Distance2(m->transform().position(), at);
        if (!c.target || d < best) {
            c = {Goal::CollectCash, &m->sceneObject(), false};
            best = d;
        }
    }
    if (c.target) return c;

    bool anyBed = false;
    int32_t places = FreePlaces(gm ? gm->bedManager.get() : nullptr, anyBed);
    if (!anyBed) {
        places = kFirstBedPlaces;
        if (const UnlockManager* z = TutorialZone(true); z && z->petroom && z->petroom->root)
            if (const Bed* b = z->petroom->root->GetComponent<Bed>()) places = b->maxPets;
    }

    const PetRoom* withBabies = nullptr;
    const PetRoom* noParents = nullptr;
    for (const Ref<PetRoom>& r : rooms_) {
        if (!r || r->sceneObject().destroying()) continue;
        const float d = Distance2(r->transform().position(), at);
        if (r->state == PetRoom::State::NONE) {
            if (!noParents || d < Distance2(noParents->transform().position(), at)) noParents = r.get();
        } else if (HasBabiesComing(*r)) {
            if (!withBabies || d < Distance2(withBabies->transform().position(), at)) withBabies = r.get();
        }
    }
    if (withBabies && carried < places) return {Goal::CollectBabies, &withBabies->sceneObject(), false};

    if (carried > 0) {
        const Bed* bed = nullptr;
        if (BedManager* beds = gm ? gm->bedManager.get() : nullptr)
            for (const Ref<Bed>& b : beds->beds) {
                if (!b || !b->HaveEmpty()) continue;
                if (!bed ||
                    Distance2(b->transform().position(), at) < Distance2(bed->transform().position(), at))
                    bed = b.get();
            }
        if (bed) return {Goal::FillBed, &bed->sceneObject(), false};
        if (!anyBed)
            if (UnlockManager* z = TutorialZone(true)) return {Goal::PayZone, &z->sceneObject(), true};
    }

    if (noParents) return {Goal::EnterRoom, &noParents->sceneObject(), false};
    bool anyRoom = false;
    for (const Ref<PetRoom>& r : rooms_)
        anyRoom |= static_cast<bool>(r);
    if (!anyRoom) {
        if (UnlockManager* z = TutorialZone(false)) return {Goal::PayZone, &z->sceneObject(), false};
    } else if (!anyBed) {
        if (UnlockManager* z = TutorialZone(true)) return {Goal::PayZone, &z->sceneObject(), true};
    }
    return c;
}

Camera* GoalPointer::MainCamera() {
    if (!camera_ || !camera_->isActiveAndEnabled()) camera_ = Camera::main(scene());
    return camera_.get();
}

void GoalPointer::Show(const Choice& c) {
    const bool world =
        c.target && c.goal != Goal::TapFirstCat && c.goal != Goal::TapSecondCat && c.goal != Goal::TapSelect;
    if (arrow && arrow->activeSelf() != world) arrow->SetActive(world);
    fromEdge_ = false;
    if (!c.target) {
        HideScreenArrow();
        return;
    }
    if (world) PlaceWorldArrow(c);
    PlaceScreenArrow(c);
}

void GoalPointer::PlaceWorldArrow(const Choice& c) {
    if (!arrow) return;
    Transform& t = arrow->transform();
    const glm::vec3 p = c.target->transform().position();
    Camera* cam = MainCamera();
    // A hop: quick off the ground, slow at the top.
    const float period = bouncePeriod > 0.0f ? bouncePeriod : 1.0f;
    const float phase = std::fmod(playTime_, period) / period;
    const float bounce = bounceHeight * std::sin(glm::pi<float>() * phase);

    if (c.goal == Goal::PayZone && cam) {
        // A zone's price label floats over it: the arrow lies beside the patch instead, on the side
        // toward the middle of the screen, pointing across at it and hopping toward it.
        const Transform& ct = cam->transform();
        const glm::vec3 sp = cam->WorldToScreenPoint(p);
        const float side = sp.x > 0.5f * static_cast<float>(cam->pixelWidth) ? -1.0f : 1.0f;
        glm::vec3 across = ct.right();
        across.y = 0.0f;
        across = glm::dot(across, across) > 1e-6f ? glm::normalize(across) : glm::vec3(1.0f, 0.0f, 0.0f);
        float reach = 1.2f;
        if (const BoxCollider* box = c.target->GetComponent<BoxCollider>())
            reach = 0.5f * std::max(box->size.x, box->size.z);
        const float out = reach + zoneGap + bounce;
        t.SetPosition(p + across * (side * out) + glm::vec3(0.0f, hoverZone, 0.0f));
        t.SetRotation(ct.rotation() * glm::angleAxis(-side * glm::half_pi<float>(), glm::vec3(0, 0, 1)));
        return;
    }
    float hover = hoverRoom;
    if (c.goal == Goal::FillBed) hover = hoverBed;
    if (c.goal == Goal::CollectCash) hover = hoverCash;
    t.SetPosition({p.x, p.y + hover + bounce, p.z});
    // Faces the camera square on, so it reads as a down arrow from wherever the camera looks.
    if (cam) t.SetRotation(cam->transform().rotation());
}

void GoalPointer::HideScreenArrow() {
    if (screenArrow && screenArrow->sceneObject().activeSelf()) screenArrow->sceneObject().SetActive(false);
}

void GoalPointer::PlaceScreenArrow(const Choice& c) {
    if (!screenArrow) return;
    const Canvas* canvas = screenArrow->sceneObject().GetComponentInParent<Canvas>();
    if (!canvas) return;
    const UiRect screen{{0.0f, 0.0f}, canvas->size};
    const float bob =
        bobDistance * std::sin(2.0f * glm::pi<float>() * playTime_ / std::max(bouncePeriod, 0.1f));
    glm::vec2 centre{0.0f};
    float angle = 0.0f;  // degrees, counter-clockwise from up

    if (c.goal == Goal::TapFirstCat || c.goal == Goal::TapSecondCat || c.goal == Goal::TapSelect) {
        const RectTransform* rt = c.target->GetComponent<RectTransform>();
        if (!rt) {
            HideScreenArrow();
            return;
        }
        const UiRect r = rt->CanvasRect();
        if (c.goal == Goal::TapSelect) {
            // Right of the button, pointing left at it.
            centre = {r.max.x + besideGap + bob, r.center().y};
            angle = 90.0f;
        } else {
            // Over the cell, pointing down at it.
            centre = {r.center().x, r.max.y + besideGap + bob};
            angle = 180.0f;
        }
    } else {
        Camera* cam = MainCamera();
        if (!cam) {
            HideScreenArrow();
            return;
        }
        const Canvas::Fit fit =
            canvas->FitTo({static_cast<float>(cam->pixelWidth), static_cast<float>(cam->pixelHeight)});
        if (!(fit.scale > 0.0f)) {
            HideScreenArrow();
            return;
        }
        auto project = [&](const glm::vec3& w, bool& inFront) {
            const glm::vec3 sp = cam->WorldToScreenPoint(w);
            inFront = sp.z > 0.0f;
            return (glm::vec2(sp) - fit.offset) / fit.scale;
        };
        auto seen = [&](const glm::vec3& w) {
            bool inFront = false;
            const glm::vec2 q = project(w, inFront);
            return inFront && q.x >= seenMargin && q.x <= screen.max.x - seenMargin && q.y >= seenMargin &&
                   q.y <= screen.max.y - seenMargin;
        };
        bool inFront = false;
        const glm::vec2 p = project(c.target->transform().position(), inFront);
        // In sight when the whole world arrow is, which then shows the way on its own (the goal may
        // be half out of the picture, with the arrow beside it pointing in). Near the screen's sides
        // the arrow over a goal, nearer the camera, can leave the picture before the goal does.
        bool inSight = seen(c.target->transform().position());
        if (arrow && arrow->activeInHierarchy()) {
            const Transform& at = arrow->transform();
            inSight =
                seen(at.position()) &&
                seen(at.position() + at.rotation() * glm::vec3(0.0f, kArrowLength * at.localScale().y, 0.0f));
        }
        if (inSight) {
            HideScreenArrow();
            return;
        }
        // Behind the camera the projection mirrors through the centre.
        const glm::vec2 mid = screen.center();
        glm::vec2 dir = p - mid;
        if (!inFront) dir = -dir;
        if (glm::dot(dir, dir) < 1e-6f) dir = {0.0f, -1.0f};
        const glm::vec2 unit = glm::normalize(dir);
        // Where the line from the centre toward the goal leaves the inset screen, or short of the goal
        // when that is nearer (a goal in sight whose arrow is not).
        const glm::vec2 half = screen.size() * 0.5f - glm::vec2(edgeMargin);
        const float sx = std::abs(unit.x) > 1e-6f ? half.x / std::abs(unit.x) : 1e30f;
        const float sy = std::abs(unit.y) > 1e-6f ? half.y / std::abs(unit.y) : 1e30f;
        float along = std::min(sx, sy);
        if (inFront) along = std::min(along, std::max(0.0f, glm::length(dir) - besideGap));
        centre = mid + unit * along - unit * (bobDistance - bob);
        angle = std::atan2(-dir.x, dir.y) * 180.0f / glm::pi<float>();
        fromEdge_ = true;
    }

    SceneObject& o = screenArrow->sceneObject();
    if (!o.activeSelf()) o.SetActive(true);
    const Transform* parentT = o.transform().parent();
    const RectTransform* parent = parentT ? parentT->sceneObject().GetComponent<RectTransform>() : nullptr;
    const UiRect pr = parent ? parent->CanvasRect() : screen;
    const glm::vec2 aMin = pr.min + screenArrow->anchorMin * pr.size();
    const glm::vec2 aMax = pr.min + screenArrow->anchorMax * pr.size();
    const glm::vec2 anchor = aMin + (aMax - aMin) * screenArrow->pivot;
    // The pivot is the arrow's centre; the sprite turns about it.
    screenArrow->anchoredPosition = centre - anchor;
    if (screenArrowTurn) screenArrowTurn->angle = angle;
}

void GoalPointer::ShowTipFor(const Choice& c) {
    if (!tipsOn_) return;
    if (playTime_ >= tipSeconds) {
        tipsOn_ = false;
        return;
    }
    if (c.goal == Goal::None || playTime_ - goalSince_ < tipSettle) return;
    const char* text = TipText(c.goal, c.bedZone);
    if (text == lastTip_) return;
    // An unknown pair: the panel's own tip names the kitten's code; leave it on the banner.
    if (c.goal == Goal::TapSelect) {
        GameManager* gm = GameManager::instance.get();
        const GeneticSave* panel = gm ? gm->geneticSave.get() : nullptr;
        if (panel && panel->rawImageBaby && !panel->rawImageBaby->sceneObject().activeSelf()) {
            lastTip_ = text;
            return;
        }
    }
    lastTip_ = text;
    if (Tip* banner = Tip::instance.get()) banner->ShowTip(text);
}

void GoalPointer::Describe(TypeInfo<GoalPointer>& t) {
    t.Field("arrow", &GoalPointer::arrow)
        .Field("screenArrow", &GoalPointer::screenArrow)
        .Field("screenArrowTurn", &GoalPointer::screenArrowTurn)
        .Field("hoverZone", &GoalPointer::hoverZone)
        .Field("zoneGap", &GoalPointer::zoneGap)
        .Field("hoverRoom", &GoalPointer::hoverRoom)
        .Field("hoverBed", &GoalPointer::hoverBed)
        .Field("hoverCash", &GoalPointer::hoverCash)
        .Field("bounceHeight", &GoalPointer::bounceHeight)
        .Field("bouncePeriod", &GoalPointer::bouncePeriod)
        .Field("edgeMargin", &GoalPointer::edgeMargin)
        .Field("seenMargin", &GoalPointer::seenMargin)
        .Field("besideGap", &GoalPointer::besideGap)
        .Field("bobDistance", &GoalPointer::bobDistance)
        .Field("tipSeconds", &GoalPointer::tipSeconds)
        .Field("tipSettle", &GoalPointer::tipSettle);
}

}  // namespace cattery
