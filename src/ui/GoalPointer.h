#pragma once
// The next-goal pointer: one arrow that shows a new player the one next thing to do, and a few words on
// the tip banner while the goal changes in the first minute of play.
//
// Until the first sale is over (a customer bought a pet and its cash is collected) it follows the first
// loop, first match wins:
//   the genetics panel is open      → its first cell, then a second one, then the confirm button
//   cash lies on the floor          → the nearest pickup
//   a room has babies (or a litter  → that room, while the player carries fewer than the beds can take
//   is coming)                        (with no bed yet: what the first bed will take)
//   pets in the hands               → the nearest bed with a free place; with no bed, the bed zone
//   a room without parents          → that room: walking in opens the panel
//   no room yet / no bed yet        → the room zone, then the bed zone
// After that it only comes back when the player's hands are empty and a zone can be paid in full: the
// cheapest such visible zone. "firstsale" (int 0/1) remembers the first sale across restarts; a save that
// has a bed paid before the key existed counts as past it.
//
// World goals get the bouncing arrow over them (`arrow`); when the goal is off screen the screen arrow
// (`screenArrow`) sits at the screen edge pointing toward it. Interface goals get the screen arrow beside
// the element, pointing at it, and never over its centre, so a tap there still reaches the element.
//
// Each frame costs a handful of component reads: the zones are found once, the rooms again only when the
// director counts a new one, the cash pickups (objects at the top of the scene) only when the count of
// top-level objects or of owed pickups changes. Nothing is allocated in a frame where nothing changed.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/TypeInfo.h"
#include "platform/ui/RectTransform.h"

namespace cattery {

class Camera;
class GoalArrowTurn;
class Money;
class PetDetail;
class PetRoom;
class UnlockManager;

class GoalPointer : public Component {
public:
    enum class Goal : int32_t {
        None = 0,
        PayZone,
        EnterRoom,
        TapFirstCat,
        TapSecondCat,
        TapSelect,
        CollectBabies,
        FillBed,
        CollectCash,
    };

    static constexpr const char* kFirstSaleKey = "firstsale";
    // Pets a player may gather for a bed that does not exist yet, when the bed template cannot tell.
    static constexpr int32_t kFirstBedPlaces = 8;
    // From the world arrow's tip to its tail, in the model's units (models/goal_arrow).
    static constexpr float kArrowLength = 1.3f;

    // Scene data.
    Ref<SceneObject> arrow;              // the world arrow, bounced over the goal, facing the camera
    Ref<RectTransform> screenArrow;      // the screen arrow, drawn pointing up
    Ref<GoalArrowTurn> screenArrowTurn;  // turns the screen arrow toward what it points at
    // Height of the world arrow's tip over each kind of goal. A zone's arrow points across at the patch
    // from beside it (its price label floats over it), its tip zoneGap short of the patch's edge.
    float hoverZone = 0.6f;
    float zoneGap = 0.1f;
    float hoverRoom = 2.4f;
    float hoverBed = 2.0f;
    float hoverCash = 1.3f;
    float bounceHeight = 0.35f;
    float bouncePeriod = 0.7f;  // seconds
    // Canvas units kept between the screen arrow's centre and the screen edge.
    float edgeMargin = 70.0f;
    // A world goal counts as in sight when it and both ends of the world arrow are this far inside.
    float seenMargin = 24.0f;
    // Canvas units from an interface goal's edge to the screen arrow's centre, and its bob.
    float besideGap = 58.0f;
    float bobDistance = 14.0f;
    // Tips are shown while play time is below this, on a fresh save only.
    float tipSeconds = 60.0f;
    // A goal is held this long before its tip shows, so a goal that flickers past shows none.
    float tipSettle = 0.25f;

    void Awake() override;
    void LateUpdate() override;

    Goal goal() const { return goal_; }
    // What the arrow points at: a zone, room, bed, pickup or interface element; null with no goal.
    SceneObject* target() const { return target_.get(); }
    // The screen arrow stands in for a world goal that is off screen.
    bool pointingFromEdge() const { return fromEdge_; }
    bool firstSaleMade() const { return firstSale_; }
    bool tipsOn() const { return tipsOn_; }
    float playTime() const { return playTime_; }

    // The words for a goal on the tip banner; empty for None. A zone is named by what it unlocks.
    static const char* TipText(Goal g, bool bedZone);

    static void Describe(TypeInfo<GoalPointer>& t);

private:
    struct Choice {
        Goal goal = Goal::None;
        SceneObject* target = nullptr;
        bool bedZone = false;
    };

    Choice Decide();
    void Refresh();
    void CheckFirstSale();
    UnlockManager* TutorialZone(bool bed) const;
    UnlockManager* CheapestAffordableZone(int64_t money) const;
    SceneObject* SecondCat();
    void Show(const Choice& c);
    void PlaceWorldArrow(const Choice& c);
    void PlaceScreenArrow(const Choice& c);
    void HideScreenArrow();
    void ShowTipFor(const Choice& c);
    Camera* MainCamera();

    std::vector<Ref<UnlockManager>> zones_;
    std::vector<Ref<PetRoom>> rooms_;
    std::vector<Ref<Money>> cash_;
    Ref<Camera> camera_;

    // What the caches were built from.
    bool zonesFound_ = false;
    int32_t roomCount_ = -1;
    size_t rootCount_ = SIZE_MAX;
    int32_t owedCount_ = -1;
    float cashRescanAt_ = 0.0f;

    // The second cat for the first chosen one, kept until the panel's choice changes.
    std::string secondFor_;
    int32_t secondFill_ = -1;
    Ref<SceneObject> secondCell_;

    Goal goal_ = Goal::None;
    Ref<SceneObject> target_;
    bool fromEdge_ = false;
    bool firstSale_ = false;
    bool saleSeen_ = false;
    bool tipsOn_ = false;
    float playTime_ = 0.0f;
    float goalSince_ = 0.0f;
    const char* lastTip_ = nullptr;
};

}  // namespace cattery
