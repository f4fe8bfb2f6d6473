#pragma once
// A hired helper. It walks with the customers' movement agent (AvoidanceAgent + Seeker + RVOController)
// to the breeding room with the most babies ready, stands in it and takes the room's newest free baby
// every `fillSpeed` seconds (the room's own PlayerCollectPet, as the player's carrying logic does) into a
// stack held at `handpos`, until its hands are full or the room has nothing more to give; then it walks
// to a bed with free places and hands the top pet to it at the same pace (the bed's own FlyToBed), and
// looks for work again. With nothing to do it waits at the point it was created.
//
// Levels: "helperspeed" sets the walking speed (kBaseSpeed + kSpeedStep per level above 1 m/s) and
// "helpercarry" how many pets it carries at most (kBaseCarry + kCarryStep per level above 1); both are read
// at every look, so a bought level counts from the next one.
//
// Two helpers never go for the same room, and a helper heading for a bed claims as many of its free places
// as it carries, so others only count what is left; on arrival it looks again (a bed filled meanwhile by the
// player sends it on to another). Its stack is saved under "staffpets" + its creation index at every
// pick-up and placement and recreated in its hands at Init, so nothing carried is lost at a restart.
//
// A helper is no player: it carries no "Player" tag and no PickManager, so rooms never open the genetics
// panel for it, zones never take its money and cash never flies to it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/nav/NavMesh.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class Animator;
class AvoidanceAgent;
class Bed;
class PetRoom;
class Scene;

class HelperAI : public Component {
public:
    enum class State : int32_t { Idle = 0, ToRoom = 1, Collecting = 2, ToBed = 3, Unloading = 4, GoHome = 5 };

    static constexpr float kBaseSpeed = 2.6f;
    static constexpr float kSpeedStep = 0.5f;
    static constexpr int32_t kBaseCarry = 2;
    static constexpr int32_t kCarryStep = 2;
    // Seconds between two looks for work while idle.
    static constexpr float kLookRate = 0.5f;
    // Seconds a room may hold back its newest baby (not yet free) before a helper with pets leaves.
    static constexpr float kRoomPatience = 1.5f;
    // How near a room's standing point or a bed a helper must have come to work there.
    static constexpr float kReach = 1.6f;
    // Seconds a bed spot it could not reach is left out.
    static constexpr float kBlockedSeconds = 8.0f;
    static constexpr float kBlockedRadius = 2.0f;
    // A bed spot farther than this from the walkable area is not in the open.
    static constexpr float kOpenSpot = 0.1f;
    // A saved stack longer than this is cut (logged).
    static constexpr size_t kMaxRestored = 64;
    static constexpr float kPetRowHeight = 0.3f;

    int32_t index = -1;  // creation index; the stack is saved under "staffpets" + index
    State state = State::Idle;
    float fillSpeed = 0.02f;  // scene: seconds between two transfers
    float currentFillSpeed = 0.0f;
    Ref<SceneObject> handpos;                    // scene: anchor of the carried stack
    TemplateRef carryPetPrefab;                  // scene: recreates the saved stack
    std::vector<Ref<SceneObject>> petCarryList;  // bottom first
    int32_t currentCount = 0;
    bool hold = false;
    Ref<PetRoom> room;  // the room it goes to or works in
    Ref<Bed> bed;       // the bed it goes to or fills
    glm::vec3 home{0.0f};

    static int32_t Speed();
    static int32_t Carry();
    static float WalkSpeed(int32_t level) { return kBaseSpeed + kSpeedStep * static_cast<float>(level - 1); }
    static constexpr int32_t Capacity(int32_t level) { return kBaseCarry + kCarryStep * (level - 1); }
    std::string Key() const { return "staffpets" + std::to_string(index); }

    // Every helper at the top of the scene looks for work at once.
    static void LookAgainAll(Scene& scene);

    // Set up by the hire or the start-up: takes the creation index and recreates the saved stack.
    void Init(int32_t creationIndex);
    void LookAgain() { lookIn_ = 0.0f; }

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    static void Describe(TypeInfo<HelperAI>& t);

private:
    void Look();
    void Arrived();
    void GoTo(State s, const glm::vec3& at, const glm::vec3& face);
    void GoHome();
    void Collect(float dt);
    void Unload(float dt);
    void AddToHand(SceneObject& pet, bool animate);
    void Save() const;
    void Restore();
    Transform& Anchor();
    // The other helpers at the top of the scene, gathered once a look for RoomTaken and FreeFor.
    void FindOthers() const;
    // Babies another helper is after in this room: any other helper heading for it or working in it.
    bool RoomTaken(const PetRoom& r) const;
    // Free places of a bed not yet claimed by other helpers.
    int32_t FreeFor(const Bed& b) const;
    PetRoom* BestRoom() const;
    Bed* BestBed() const;
    static glm::vec3 StandPoint(const PetRoom& r);
    glm::vec3 BedPoint(const Bed& b) const;
    bool Blocked(const glm::vec3& spot) const;
    // Sets the walking speed, the animator's parameters.
    void Animate();

    Ref<AvoidanceAgent> agent_;
    mutable NavPath scratch_;
    mutable std::vector<PetRoom*> rooms_;          // BestRoom's list, kept so that a look allocates nothing
    mutable std::vector<const HelperAI*> others_;  // FindOthers' list, kept for the same reason
    Ref<Animator> anim_;
    glm::vec3 goal_{0.0f};
    float lookIn_ = 0.0f;
    float waited_ = 0.0f;  // seconds the room has given nothing
    // Bed spots it could not reach lately: the spots near them are left out for a while, so that the next
    // try goes round the bed another way.
    struct Blocked_ {
        glm::vec3 at;
        float until;
    };
    std::vector<Blocked_> blocked_;
    int32_t capacity_ = kBaseCarry;
};

}  // namespace cattery
