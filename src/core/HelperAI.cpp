#include "core/HelperAI.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <limits>

#include "core/GameManager.h"
#include "customers/AvoidanceAgent.h"
#include "customers/BedManager.h"
#include "pets/AIPet.h"
#include "pets/Bed.h"
#include "pets/PetRoom.h"
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/RVOController.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneEvents.h"
#include "platform/time/Time.h"
#include "player/CarryStack.h"

namespace cattery {
namespace {

float Flat(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// Every breeding room of the scene, wherever the zones put them.
void Rooms(const Transform& t, std::vector<PetRoom*>& out) {
    const SceneObject& o = t.sceneObject();
    if (!o.activeInHierarchy() || o.destroying()) return;
    if (PetRoom* r = o.GetComponent<PetRoom>()) out.push_back(r);
    for (const Transform* c : t.children())
        Rooms(*c, out);
}

template <class F>
void EachHelper(const Scene& scene, F&& f) {
    for (SceneObject* o : scene.roots())
        if (o && !o->destroying())
            if (HelperAI* h = o->GetComponent<HelperAI>()) f(*h);
}

// Room kept for the corners of a path to a bed spot, the breeding rooms of the shop and the blocked spots:
// far more than the shop has, so that looking round allocates nothing.
constexpr size_t kPathRoom = 64;
constexpr size_t kRoomsRoom = 32;
constexpr size_t kBlockedRoom = 8;
constexpr size_t kOthersRoom = 16;

constexpr int32_t kTopLevel = 5;
// The most a helper can ever carry: its list and its anchor keep room for that many, so that taking a
// pet in hand for the first time at a new height allocates nothing.
constexpr size_t kMostCarried = static_cast<size_t>(HelperAI::Capacity(kTopLevel));

int32_t ClampLevel(int32_t level) {
    return std::clamp(level, 1, kTopLevel);
}

}  // namespace

int32_t HelperAI::Speed() {
    return ClampLevel(PlayerPrefs::GetInt("helperspeed", 1));
}

int32_t HelperAI::Carry() {
    return ClampLevel(PlayerPrefs::GetInt("helpercarry", 1));
}

void HelperAI::LookAgainAll(Scene& scene) {
    EachHelper(scene, [](HelperAI& h) {
        if (h.state == State::Idle || h.state == State::GoHome) h.LookAgain();
    });
}

void HelperAI::Awake() {
    agent_ = GetComponent<AvoidanceAgent>();
    anim_ = GetComponent<Animator>();
    currentFillSpeed = fillSpeed;
    home = transform().position();
    scratch_.vectorPath.reserve(kPathRoom);
    rooms_.reserve(kRoomsRoom);
    blocked_.reserve(kBlockedRoom);
    others_.reserve(kOthersRoom);
    petCarryList.reserve(kMostCarried);
    if (!agent_) {
        Log::Error("{}: HelperAI needs an AvoidanceAgent on its object to walk", sceneObject().Path());
        return;
    }
    Ref<HelperAI> self(this);
    agent_->onArrive = [self] {
        if (HelperAI* h = self.get()) h->Arrived();
    };
}

void HelperAI::OnDestroy() {
    if (agent_) agent_->onArrive = nullptr;
}

void HelperAI::Init(int32_t creationIndex) {
    index = creationIndex;
    home = transform().position();
    Transform& anchor = Anchor();
    anchor.ReserveChildren(anchor.childCount() + kMostCarried);
    Restore();
    // The key is made now, when the helper is made, and not by its first pet taken during play.
    if (index >= 0 && !PlayerPrefs::HasKey(Key())) Save();
}

Transform& HelperAI::Anchor() {
    return handpos ? handpos->transform() : transform();
}

void HelperAI::AddToHand(SceneObject& pet, bool animate) {
    const int32_t n = currentCount;
    carry::PlaceInHands(pet, Anchor(), {0.0f, kPetRowHeight * static_cast<float>(n), 0.0f}, n, animate);
    hold = true;
    ++currentCount;
    petCarryList.emplace_back(&pet);
}

void HelperAI::Save() const {
    if (index < 0) return;
    PlayerPrefs::SetString(Key(), carry::Codes(petCarryList));
}

void HelperAI::Restore() {
    if (index < 0) return;
    const std::string saved = PlayerPrefs::GetString(Key());
    if (saved.empty()) return;
    if (!carryPetPrefab) {
        Log::Error("{}: HelperAI has no carryPetPrefab; the pets saved under \"{}\" stay saved",
                   sceneObject().Path(), Key());
        return;
    }
    bool damaged = false;
    for (const std::string& code : carry::ReadCodes(saved, Key(), kMaxRestored, damaged)) {
        SceneObject* pet = scene().Instantiate(*carryPetPrefab);
        if (AIPet* ai = pet->GetComponent<AIPet>()) {
            ai->HideAuto();
            ai->PaintTexture(AIPet::CoatTexture(code), code);
        }
        AddToHand(*pet, false);
    }
    if (damaged) Save();
}

void HelperAI::FindOthers() const {
    others_.clear();
    EachHelper(scene(), [&](const HelperAI& h) {
        if (&h != this) others_.push_back(&h);
    });
}

bool HelperAI::RoomTaken(const PetRoom& r) const {
    return std::any_of(others_.begin(), others_.end(), [&](const HelperAI* h) {
        return h->room.get() == &r && (h->state == State::ToRoom || h->state == State::Collecting);
    });
}

int32_t HelperAI::FreeFor(const Bed& b) const {
    int32_t free = b.maxPets - b.curPetCounts;
    for (const HelperAI* h : others_)
        if (h->bed.get() == &b && (h->state == State::ToBed || h->state == State::Unloading))
            free -= h->currentCount;
    return free;
}

PetRoom* HelperAI::BestRoom() const {
    rooms_.clear();
    for (SceneObject* o : scene().roots())
        if (o) Rooms(o->transform(), rooms_);
    FindOthers();
    PetRoom* best = nullptr;
    for (PetRoom* r : rooms_) {
        // A room whose parents are not chosen has nothing for a helper, and a helper never opens its panel.
        if (r->destroying() || !r->isActiveAndEnabled() || !r->DonePickOwner() || r->curBabyNum <= 0)
            continue;
        if (RoomTaken(*r)) continue;
        if (!best || r->curBabyNum > best->curBabyNum) best = r;
    }
    return best;
}

Bed* HelperAI::BestBed() const {
    const GameManager* gm = GameManager::instance.get();
    const BedManager* beds = gm ? gm->bedManager.get() : nullptr;
    if (!beds) return nullptr;
    FindOthers();
    Bed* best = nullptr;
    float bestDist = std::numeric_limits<float>::max();
    const glm::vec3 at = transform().position();
    for (const Ref<Bed>& b : beds->beds) {
        if (!b || b->destroying() || !b->isActiveAndEnabled() || FreeFor(*b) <= 0) continue;
        const float d = Flat(at, b->transform().position());
        if (d < bestDist) {
            bestDist = d;
            best = b.get();
        }
    }
    return best;
}

glm::vec3 HelperAI::StandPoint(const PetRoom& r) {
    // Inside the pen, in front of the parents' stage, where the babies land.
    const Transform& t = r.transform();
    return t.position() + t.rotation() * glm::vec3(0.0f, 0.0f, -0.6f);
}

bool HelperAI::Blocked(const glm::vec3& spot) const {
    return std::any_of(blocked_.begin(), blocked_.end(), [&](const Blocked_& b) {
        return b.until > Time::time() && Flat(spot, b.at) < kBlockedRadius;
    });
}

glm::vec3 HelperAI::BedPoint(const Bed& b) const {
    // The customers' spot nearest by walking that stands in the open: a spot squeezed between the bed and
    // a wall lies off the walkable area (or on a sliver of it) and would be reached at a crawl.
    const glm::vec3 at = transform().position();
    NavMesh* nav = NavMesh::Find(scene());
    glm::vec3 best = b.transform().position();
    float bestLength = std::numeric_limits<float>::max();
    for (const Ref<BedPos>& s : b.aroundpos) {
        if (!s) continue;
        const glm::vec3 spot = s->transform().position();
        // The spot it could not reach a moment ago: another one, likely by another way.
        if (Blocked(spot)) continue;
        float length = Flat(at, spot);
        if (nav) {
            glm::vec3 on;
            if (!nav->NearestPoint(spot, on) || Flat(on, spot) > kOpenSpot) continue;
            nav->ComputePath(at, on, scratch_);
            if (scratch_.error || scratch_.partial) continue;
            length = scratch_.length;
        }
        if (length < bestLength) {
            bestLength = length;
            best = spot;
        }
    }
    return best;
}

void HelperAI::GoTo(State s, const glm::vec3& at, const glm::vec3& face) {
    state = s;
    goal_ = at;
    if (agent_) agent_->SetTarget(at, face);
}

void HelperAI::GoHome() {
    room = nullptr;
    bed = nullptr;
    if (Flat(transform().position(), home) < kReach) {
        state = State::Idle;
        if (agent_) agent_->Stop();
        return;
    }
    if (state != State::GoHome) GoTo(State::GoHome, home, home + glm::vec3(0.0f, 0.0f, -1.0f));
}

void HelperAI::Look() {
    lookIn_ = kLookRate;
    capacity_ = Capacity(Carry());
    if (currentCount < capacity_) {
        if (PetRoom* r = BestRoom()) {
            room = r;
            bed = nullptr;
            waited_ = 0.0f;
            GoTo(State::ToRoom, StandPoint(*r), r->transform().position());
            return;
        }
    }
    if (currentCount > 0) {
        if (Bed* b = BestBed()) {
            bed = b;
            room = nullptr;
            GoTo(State::ToBed, BedPoint(*b), b->transform().position());
            return;
        }
    }
    GoHome();
}

void HelperAI::Arrived() {
    if (agent_) agent_->Stop();
    switch (state) {
        case State::ToRoom:
            if (room && Flat(transform().position(), goal_) < kReach) {
                state = State::Collecting;
                currentFillSpeed = fillSpeed;
                waited_ = 0.0f;
            } else {
                Look();
            }
            break;
        case State::ToBed:
            if (bed && Flat(transform().position(), goal_) < kReach) {
                state = State::Unloading;
                currentFillSpeed = fillSpeed;
            } else {
                // Held up on the way (a customer in a narrow place): try another spot for a while.
                std::erase_if(blocked_, [](const Blocked_& b) { return b.until <= Time::time(); });
                blocked_.push_back({goal_, static_cast<float>(Time::time()) + kBlockedSeconds});
                Look();
            }
            break;
        case State::GoHome:
            state = State::Idle;
            lookIn_ = kLookRate;
            break;
        default:
            break;
    }
}

void HelperAI::Collect(float dt) {
    PetRoom* r = room.get();
    if (!r || r->destroying()) {
        Look();
        return;
    }
    if (currentCount >= capacity_) {
        Look();
        return;
    }
    currentFillSpeed -= dt;
    if (currentFillSpeed > 0.0f) return;
    currentFillSpeed = fillSpeed;
    if (SceneObject* pet = r->PlayerCollectPet()) {
        waited_ = 0.0f;
        AddToHand(*pet, true);
        Save();
        SceneEvents::Raise(*this, "PetStacked");
        return;
    }
    // Nothing free: an empty room sends it on at once; a newborn holding back the rest is waited for a
    // while, unless the hands are empty and more may come.
    waited_ += fillSpeed;
    if (r->curBabyNum <= 0 || (currentCount > 0 && waited_ >= kRoomPatience)) Look();
}

void HelperAI::Unload(float dt) {
    Bed* b = bed.get();
    if (!b || b->destroying() || currentCount <= 0) {
        Look();
        return;
    }
    currentFillSpeed -= dt;
    if (currentFillSpeed > 0.0f) return;
    if (!b->HaveEmpty()) {
        // Filled meanwhile (by the player): another bed, or the next look.
        Look();
        return;
    }
    currentFillSpeed = fillSpeed;
    SceneObject* pet = petCarryList.back().get();
    petCarryList.pop_back();
    --currentCount;
    if (currentCount <= 0) hold = false;
    // FlyToBed runs no game code of ours back; a pet destroyed while carried just leaves the stack.
    if (pet) b->FlyToBed(pet, true);
    Save();
    if (currentCount <= 0) Look();
}

void HelperAI::Animate() {
    if (agent_) agent_->maxSpeed = WalkSpeed(Speed());
    if (anim_) {
        anim_->SetBool("Walk", agent_ && agent_->move);
        anim_->SetBool("Hold", hold);
    }
}

void HelperAI::Update() {
    const float dt = Time::deltaTime();
    // Pets destroyed by something else leave the stack.
    if (std::erase_if(petCarryList, [](const Ref<SceneObject>& p) { return !p; }) > 0) {
        currentCount = static_cast<int32_t>(petCarryList.size());
        hold = currentCount > 0;
        Save();
    }
    Animate();
    switch (state) {
        case State::Idle:
        case State::GoHome:
            lookIn_ -= dt;
            if (lookIn_ <= 0.0f) Look();
            break;
        case State::ToRoom:
            // The room went, or another helper took it while this one walked: look again.
            if (!room || room->curBabyNum <= 0) Look();
            break;
        case State::ToBed:
            if (!bed || !bed->HaveEmpty()) Look();
            break;
        case State::Collecting:
            Collect(dt);
            break;
        case State::Unloading:
            Unload(dt);
            break;
    }
}

void HelperAI::Describe(TypeInfo<HelperAI>& t) {
    t.Field("fillSpeed", &HelperAI::fillSpeed)
        .Field("handpos", &HelperAI::handpos)
        .Field("carryPetPrefab", &HelperAI::carryPetPrefab)
        .Field("currentCount", &HelperAI::currentCount)
        .Field("hold", &HelperAI::hold)
        .Field("index", &HelperAI::index);
}

}  // namespace cattery
