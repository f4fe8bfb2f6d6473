#pragma once
// The bot that plays the shop headless as a person would: it looks at the scene (zones, rooms, beds,
// cash, the carried stack, the genetics panel, the store) to decide, and acts only through the stick and
// the taps of a ScriptTarget, the same input a script or a player gives. It plays from whatever the save
// holds until no unlock zone is left to pay.
//
// What it does, most useful first, each time its last task is over:
//   the genetics panel is open          tap two catalogue cells whose baby it has not bred yet, then Select
//   a room has no parents               walk into it (the panel opens)
//   pets in the hands, a bed has room   carry them there and stand until the hands are empty or it is full
//   a shown zone is affordable          walk onto the cheapest and stand until it is paid
//   cash lies on the floor              walk over the nearest pickup
//   babies wait, beds have room         walk into the room with the most and collect them
//   a helper or a level is affordable   open the staff panel, tap its button, close the panel
//   money for a step of a zone          stand on the cheapest zone and pay what there is
//   nothing else                        wait beside the beds
// Walks follow the navmesh's path corners, steered with StickAlong, and are planned again every few
// seconds and whenever the player stops making headway (a customer in the way).
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Ref.h"

namespace cattery {

class Engine;
class Scene;
class SceneObject;
class ScriptTarget;
class Component;
class TimelineWriter;
class UnlockManager;
class PetRoom;
class Bed;
class GeneticSave;

// Where the player's time goes; one each frame.
enum class Activity : uint8_t {
    WalkToZone,
    Paying,
    ChoosingParents,
    Collecting,
    Carrying,
    Stocking,
    CollectingCash,
    StaffPanel,
    Waiting,
};
inline constexpr int kActivities = 9;
// The activity's word in the activity file: "walk_zone", "paying", "parents", "collecting", "carrying",
// "stocking", "cash", "staff", "waiting".
const char* ActivityName(Activity a);

// Customers and helpers that have somewhere to go and do not get there: one is counted stuck (once) when
// it has moved less than kStuckDistance from where it stood kStuckSeconds of play ago while it had a
// target all that time. A customer has a target while it walks to its claimed spot or to the exit (one
// waiting for a pet to claim, or looking at its pet, has none); a helper while it walks to a room, a bed
// or back home.
class StuckWatch {
public:
    static constexpr float kStuckDistance = 0.5f;
    static constexpr double kStuckSeconds = 20.0;

    // Looks at every walker of the scene at play time `t` (seconds).
    void Look(const Scene& scene, double t);
    int64_t customers() const { return customers_; }
    int64_t helpers() const { return helpers_; }

private:
    struct Watched {
        Ref<Component> who;
        glm::vec2 from{0.0f};
        double since = 0.0;
        bool counted = false;
        bool seen = false;
    };
    void See(Component& who, glm::vec2 at, bool hasTarget, bool helper, double t);
    std::vector<Watched> watched_;
    int64_t customers_ = 0;
    int64_t helpers_ = 0;
};

class Autoplay {
public:
    Autoplay(Scene& scene, ScriptTarget& input);

    // Looks at the shop and gives the input for the frame about to run at play time `t` (seconds).
    void Act(double t);
    // No unlock zone is left in the scene (every zone has turned into its bed or room).
    bool finished() const { return finished_; }
    Activity activity() const { return activity_; }
    // What the bot was doing and what is left to pay, for the message of a run that ran out of time.
    std::string Where() const;

private:
    enum class Task : uint8_t {
        None,
        Parents,
        ToRoomForParents,
        ToBed,
        Cash,
        Zone,
        Babies,
        Staff,
        PartPay,
        Wait
    };

    struct ZoneSeen {
        Component* zone;
        glm::vec2 at;
        int64_t left;  // still to pay
        int64_t step;  // one payment step
        bool shown;
    };
    struct RoomSeen {
        Component* room;
        glm::vec2 at;
        int32_t babies;
        bool parents;
    };
    struct BedSeen {
        Component* bed;
        glm::vec2 at;
        int32_t free;
        int32_t pets;
    };
    struct Seen {
        std::optional<glm::vec2> player;
        int64_t money = 0;
        int32_t carried = 0;
        std::vector<ZoneSeen> zones;
        std::vector<RoomSeen> rooms;
        std::vector<BedSeen> beds;
        std::vector<glm::vec2> cash;
        bool panelOpen = false;
        Component* inRoom = nullptr;  // the room the carrying logic is in
        Component* atBed = nullptr;   // the bed it is unloading onto
    };

    void Look();
    void Gather(SceneObject& o);
    void Decide(double t);
    void Begin(Task task, Component* target, glm::vec2 point, double t);
    // Steps the task under way; false once it is over.
    bool Continue(double t);
    bool ChooseParents(double t);
    bool StaffStep(double t);
    // The staff button to tap for the purchase worth making now, or the empty text; `nextZone` is what
    // the cheapest shown zone still needs.
    std::string StaffOffer(int64_t nextZone) const;
    // Walks toward `point`; true once within `arrive` of it (on the floor). `push` keeps the stick on the
    // point after the path's end, for a target inside an obstacle (a bed) that is reached by touching it.
    bool WalkTo(glm::vec2 point, float arrive, double t, bool push = false);
    void Plan(glm::vec2 point, double t);
    void Stop();
    bool Tap(const std::string& path);
    std::optional<glm::vec2> WaitingSpot() const;
    // The nearest lying pickup the player can reach; null when there is none.
    const glm::vec2* NearestCash(glm::vec2 me) const;

    // Frames between searches of the whole scene for zones, rooms, beds and the panel.
    static constexpr int64_t kFullLookEvery = 240;

    Scene& scene_;
    ScriptTarget& input_;
    Seen seen_;
    std::vector<Ref<UnlockManager>> zones_;
    std::vector<Ref<PetRoom>> rooms_;
    std::vector<Ref<Bed>> beds_;
    std::vector<Ref<GeneticSave>> panels_;
    int64_t looks_ = 0;
    Task task_ = Task::None;
    Ref<Component> target_;
    glm::vec2 point_{0.0f};
    double taskStarted_ = 0.0;
    double lastChange_ = 0.0;  // the task's last sign of progress
    int32_t lastCarried_ = 0;
    int64_t zoneLeft_ = 0;
    Activity activity_ = Activity::Waiting;
    bool finished_ = false;
    bool pressed_ = false;
    bool moving_ = false;

    // The walk under way.
    std::vector<glm::vec2> corners_;
    size_t corner_ = 0;
    glm::vec2 goal_{1e9f};
    double plannedAt_ = -1e9;
    glm::vec2 headwayFrom_{0.0f};
    double headwayAt_ = 0.0;
    double sidestepUntil_ = -1.0;
    glm::vec2 sidestep_{0.0f};

    // Choosing parents: the cells tapped so far and the ones the panel would not let it tap.
    std::vector<std::string> bred_;
    std::vector<std::string> untappable_;
    int parentStep_ = 0;
    int32_t pair_[2] = {-1, -1};
    double nextTapAt_ = 0.0;
    int tapFailures_ = 0;

    // Cash: the pickup chased since when, and the spots found out of reach.
    glm::vec2 chased_{1e9f};
    double chasedSince_ = 0.0;
    std::vector<glm::vec2> outOfReach_;

    // The staff panel.
    int staffStep_ = 0;
    std::string staffButton_;
    int32_t staffBefore_ = 0;
    double staffRefusedUntil_ = -1.0;
};

// What one game played by the bot came to. Times are seconds of this run's play.
struct AutoplayResult {
    bool finished = false;
    double seconds = 0.0;  // when the last zone went, or when the run stopped
    std::optional<double> firstSale;
    std::vector<double> unlocks;  // when the count of beds and rooms rose, once a rise (to the second)
    double longestIdle = 0.0;     // the longest stretch of nothing to do but wait
    double longestIdleFrom = 0.0;
    int64_t stuckCustomers = 0;
    int64_t stuckHelpers = 0;
    std::array<double, kActivities> spent{};  // seconds of each activity
    std::string where;                        // Autoplay::Where at the end
    int64_t frames = 0;
    double botSeconds = 0.0;   // wall-clock time the bot took looking and deciding (benchmarks)
    double wallSeconds = 0.0;  // wall-clock time of the whole run
};

// Plays the engine's loaded scene with the bot for at most `frames` frames of `dt` seconds, the input
// going through `input`; stops early once the shop is finished. Each second of play goes to `timeline`
// when there is one. Runs on the thread whose world is the engine's.
AutoplayResult PlayShop(Engine& engine, ScriptTarget& input, int64_t frames, float dt,
                        TimelineWriter* timeline);

}  // namespace cattery
