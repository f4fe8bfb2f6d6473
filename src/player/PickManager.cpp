/*
 * Moves pets from breeding rooms into the player's hands and on to display beds, and stacks cash
 * on the back. The trigger callbacks move no pets themselves: they count contacts and arm
 * fillMePet with petRoom, or fillBed with bedInRange, and Update acts on these when
 * currentFillSpeed runs out. currentCount and currentCountmoy double as the next free slot, so
 * each push or pop on a list goes with a step of its counter. Every pet transfer ends in
 * SaveCarried, and Start rebuilds the hands from that saved text.
 */
#include "player/PickManager.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "pets/AIPet.h"
#include "pets/Bed.h"
#include "pets/PetRoom.h"
#include "platform/core/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/Camera.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneEvents.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "player/CarryStack.h"
#include "player/Money.h"
#include "settings/MultiHaptic.h"

namespace cattery {
namespace {

constexpr float kPetRowHeight = carry::kPetRowHeight;
constexpr float kPetColumnStep = 0.4f;
constexpr float kCashScale = 1.0f / 2.3f;
constexpr float kCashFlownRow = 0.15f;
constexpr float kCashSpawnedRow = 0.16f;
// Negative, so further cash columns extend along -z of their anchor, while pet columns extend
// along +z.
constexpr float kCashColumnStep = -0.18f;
constexpr float kCashTweenStep = 0.01f;
constexpr float kInitCollsDelay = 0.1f;
}  // namespace

void PickManager::Awake() {
    // Starts full, so the first transfer waits a whole period too.
    currentFillSpeed = fillSpeed;
    Invoke(&PickManager::InitColls, kInitCollsDelay);
    Money::SetUpLayers();
}

// Before the first frame: the carried pets' template and the hand anchor are in place however the scene's
// objects were ordered at creation.
void PickManager::Start() {
    RestoreCarried();
}

// Contacts end unheard while switched off; counting starts afresh with the enters that come back.
void PickManager::OnDisable() {
    // No exit will come for the volumes it stood in: let go of what they armed, the panel included.
    contacts_.clear();
    // The panel has to be closed while petRoom still refers to the room; the next line drops that
    // reference.
    if (petRoom) petRoom->HidePanel();
    petRoom = nullptr;
    fillMePet = false;
    bedInRange = nullptr;
    fillBed = false;
}

void PickManager::InitColls() {
    for (const Ref<Collider>& c : initcolls)
        if (c) c->SetEnabled(true);
}

// With two colliders in one volume the results run 1, 2 on entering and 1, 0 on leaving, so
// callers test for exactly 1 on enter and for 0 on exit.
int32_t PickManager::Touch(const Object& volume, int32_t delta) {
    const LifeId id = volume.life();
    auto it =
        std::find_if(contacts_.begin(), contacts_.end(), [&](const Contact& c) { return c.volume == id; });
    if (it == contacts_.end()) {
        if (delta <= 0) return 0;
        // A destroyed volume may never send its exit, so dead entries are swept out here, before a
        // new one is added. The sweep invalidates iterators, which is harmless because this branch
        // no longer uses `it`.
        std::erase_if(contacts_, [](const Contact& c) { return !lives::Alive(c.volume); });
        contacts_.push_back({id, delta});
        return delta;
    }
    it->count += delta;
    // Copied before the erase, which invalidates `it`.
    const int32_t n = it->count;
    if (n <= 0) contacts_.erase(it);
    return std::max(n, 0);
}

void PickManager::OnTriggerEnter(Collider& other) {
    if (other.CompareTag("PetRoom")) {
        PetRoom* room = other.sceneObject().GetComponentInParent<PetRoom>();
        if (!room) {
            Log::Error("{}: tagged \"PetRoom\" without a PetRoom on it or above it",
                       other.sceneObject().Path());
            return;
        }
        // Later contacts with the same room stop here, so the panel is not opened a second time.
        if (Touch(*room, 1) != 1) return;
        petRoom = room;
        if (!room->DonePickOwner()) {
            Camera* cam = Camera::main(scene());
            room->ShowPanel(cam ? &cam->sceneObject() : nullptr, xuni.get());
        }
    } else if (other.CompareTag("Bed")) {
        // Entering a bed only counts the contact. OnTriggerStay arms the transfer, because it
        // depends on pets being carried at that moment.
        if (Bed* bed = other.sceneObject().GetComponentInParent<Bed>()) Touch(*bed, 1);
    } else if (other.CompareTag("Money")) {
        if (Money* money = other.sceneObject().GetComponentInParent<Money>())
            money->FlyToPlayer(&transform());
    }
}

void PickManager::OnTriggerStay(Collider& other) {
    if (other.CompareTag("PetRoom")) {
        PetRoom* room = other.sceneObject().GetComponentInParent<PetRoom>();
        if (!room) return;
        petRoom = room;
        // Tested on every stay rather than on enter, so collecting begins without re-entering once
        // the parents are chosen while the player stands in the room.
        if (room->DonePickOwner()) fillMePet = true;
    } else if (other.CompareTag("Bed") && currentCount >= 1) {
        if (Bed* bed = other.sceneObject().GetComponentInParent<Bed>()) {
            fillBed = true;
            bedInRange = bed;
        }
    }
}

void PickManager::OnTriggerExit(Collider& other) {
    if (other.CompareTag("PetRoom")) {
        PetRoom* room = other.sceneObject().GetComponentInParent<PetRoom>();
        if (!room || Touch(*room, -1) > 0) return;
        room->HidePanel();
        fillMePet = false;
        petRoom = nullptr;
    } else if (other.CompareTag("Bed")) {
        Bed* bed = other.sceneObject().GetComponentInParent<Bed>();
        if (!bed || Touch(*bed, -1) > 0) return;
        // Leaving one bed must not stop a transfer already aimed at another one.
        if (bedInRange && bedInRange.get() == bed) {
            fillBed = false;
            bedInRange = nullptr;
        }
    }
}

void PickManager::Update() {
    const float dt = Time::deltaTime();
    if (fillBed && bedInRange && currentCount >= 1) {
        // At 0.016 s a frame and a fillSpeed of 0.02 the countdown goes 0.02, 0.004, -0.012 and a
        // pet moves on the second frame. The reset discards the remainder, so this branch hands
        // over at most one pet a frame.
        currentFillSpeed -= dt;
        // While the bed is full the countdown keeps falling below 0, so a pet leaves on the first
        // frame that finds room.
        if (currentFillSpeed <= 0.0f && bedInRange->HaveEmpty()) {
            currentFillSpeed = fillSpeed;
            // A null here can mean an empty list or a pet destroyed in the hands; the list is
            // popped and the count lowered separately so that both cases pass.
            SceneObject* pet = petCarryList.empty() ? nullptr : petCarryList.back().get();
            if (!petCarryList.empty()) petCarryList.pop_back();
            --currentCount;
            if (currentCount <= 0) hold = false;
            // A pet destroyed while carried just leaves the stack; the bed gets nothing.
            if (pet) {
                bedInRange->FlyToBed(pet, true);
                MultiHaptic::HapTic(2);
            }
            SaveCarried();
        }
    }
    if (fillMePet && petRoom) {
        currentFillSpeed -= dt;
        if (currentFillSpeed <= 0.0f) {
            currentFillSpeed = fillSpeed;
            // With no baby to collect, FlyToHand ignores the null, and the next attempt comes
            // after another full period.
            FlyToHand(petRoom->PlayerCollectPet());
        }
    }
}

glm::vec3 PickManager::PetSlot(int32_t n) const {
    // Testing gao here also keeps the division and remainder below from dividing by 0.
    if (!汉堡横向 || gao <= 0) return {0.0f, kPetRowHeight * static_cast<float>(n), 0.0f};
    // With gao 5, slot 7 is row 2 of column 1: y 0.6, z 0.4.
    return {0.0f, kPetRowHeight * static_cast<float>(n % gao), kPetColumnStep * static_cast<float>(n / gao)};
}

// With gao 5 and a row height of 0.15, slot 7 lies at y 0.3, z -0.18; with gao 0 it is the eighth
// in a single column, at y 1.05.
glm::vec3 PickManager::CashSlot(int32_t n, float rowHeight) const {
    const int32_t row = gao > 0 ? n % gao : n;
    const int32_t column = gao > 0 ? n / gao : 0;
    return {0.0f, rowHeight * static_cast<float>(row), kCashColumnStep * static_cast<float>(column)};
}

Transform& PickManager::Anchor(const Ref<SceneObject>& anchor, const char* field) {
    if (anchor) return anchor->transform();
    // One flag serves both anchors, so only the first one found unset is reported.
    if (!anchorLogged_) {
        Log::Error("{}: PickManager has no {}; the stack sits on the player's origin", sceneObject().Path(),
                   field);
        anchorLogged_ = true;
    }
    return transform();
}

void PickManager::AddToHand(SceneObject& pet, bool transfer) {
    // The slot is the count before this pet is added: the first pet gets slot 0.
    const int32_t n = currentCount;
    carry::PlaceInHands(pet, Anchor(handpos, "handpos"), PetSlot(n), n, transfer);
    hold = true;
    ++currentCount;
    if (transfer) MultiHaptic::HapTic(2);
    if (transfer) SceneEvents::Raise(*this, "PetStacked");
    petCarryList.emplace_back(&pet);
}

// Saves after each pick-up. RestoreCarried calls AddToHand directly instead, so the text it is
// reading back is not rewritten for every pet.
void PickManager::FlyToHand(SceneObject* pet) {
    if (!pet) return;
    AddToHand(*pet, true);
    SaveCarried();
}

void PickManager::FlyToBack(SceneObject* itm) {
    if (!itm) return;
    const int32_t n = currentCountmoy;
    Transform& t = itm->transform();
    t.SetParent(&Anchor(backpos, "backpos"), true);
    t.SetLocalEulerAngles({0.0f, 90.0f, 0.0f});
    t.SetLocalScale(glm::vec3(kCashScale));
    // Higher slots take longer: 0.01 s for slot 0, 0.1 s for slot 9.
    tween::LocalMove(t, CashSlot(n, kCashFlownRow), static_cast<float>(n + 1) * kCashTweenStep);
    ++currentCountmoy;
    moyCarryList.emplace_back(itm);
}

void PickManager::SpawnToBack() {
    if (!moneyPrefab) {
        Log::Error("{}: PickManager has no moneyPrefab to put on the back", sceneObject().Path());
        return;
    }
    SceneObject* itm = scene().Instantiate(*moneyPrefab);
    Transform& t = itm->transform();
    t.SetParent(&Anchor(backpos, "backpos"), true);
    t.SetLocalEulerAngles({0.0f, 90.0f, 0.0f});
    t.SetLocalScale(glm::vec3(kCashScale));
    t.SetLocalPosition(CashSlot(currentCountmoy, kCashSpawnedRow));
    ++currentCountmoy;
    moyCarryList.emplace_back(itm);
}

// Removes up to c bundles from the top and stops early when the stack runs out. A bundle already
// destroyed still counts as one of the c.
void PickManager::SpendOneMoney(int32_t c) {
    for (int32_t i = 0; i < c && !moyCarryList.empty(); ++i) {
        SceneObject* top = moyCarryList.back().get();
        moyCarryList.pop_back();
        --currentCountmoy;
        if (top) scene().Destroy(top);
    }
}

void PickManager::SaveCarried() const {
    // Only pets that still exist and know their code: anything else could not be recreated.
    PlayerPrefs::SetString(kCarryKey, carry::Codes(petCarryList));
}

void PickManager::RestoreCarried() {
    const std::string saved = PlayerPrefs::GetString(kCarryKey);
    if (saved.empty()) return;
    if (!carryPetPrefab) {
        // Items are counted by their separators: two commas mean three pets. Returning here leaves
        // the saved text untouched.
        Log::Error("{}: PickManager has no carryPetPrefab; the {} carried pets saved under \"{}\" stay saved",
                   sceneObject().Path(), std::count(saved.begin(), saved.end(), ',') + 1, kCarryKey);
        return;
    }
    bool damaged = false;
    // Codes come bottom first, so adding them in this order gives each pet its old place in the
    // stack. `damaged` is set before the first pass of the loop.
    for (const std::string& code : carry::ReadCodes(saved, kCarryKey, kMaxRestoredCarried, damaged)) {
        SceneObject* pet = scene().Instantiate(*carryPetPrefab);
        if (AIPet* ai = pet->GetComponent<AIPet>()) {
            ai->HideAuto();
            ai->PaintTexture(AIPet::CoatTexture(code), code);
        }
        AddToHand(*pet, false);
    }
    // Must follow the loop: SaveCarried writes what petCarryList holds, so saving earlier would
    // lose the pets not yet recreated.
    if (damaged) SaveCarried();
}

void PickManager::Describe(TypeInfo<PickManager>& t) {
    t.Field("currentCount", &PickManager::currentCount)
        .Field("currentCountmoy", &PickManager::currentCountmoy)
        .Field("gao", &PickManager::gao)
        .Field("fillSpeed", &PickManager::fillSpeed)
        .Field("handpos", &PickManager::handpos)
        .Field("backpos", &PickManager::backpos)
        .Field("moneyPrefab", &PickManager::moneyPrefab)
        .Field("hold", &PickManager::hold)
        .Field("汉堡横向", &PickManager::汉堡横向)
        .Field("xuni", &PickManager::xuni)
        .Field("initcolls", &PickManager::initcolls)
        .Field("carryPetPrefab", &PickManager::carryPetPrefab);
    t.Method("SpawnToBack", &PickManager::SpawnToBack).Method("SpendOneMoney", &PickManager::SpendOneMoney);
}

}  // namespace cattery
