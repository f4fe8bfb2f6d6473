/*
 * Runs one customer from entry to exit. Awake prepares its walk and progress ring, Init schedules
 * the first search, and Update repeats the search until a pet is claimed. Arrival at the bed calls
 * LookAndBuythePet, which starts the ring; LoadBack then switches to goout and starts the routine
 * that takes the pet, shows the box, spills the cash and sends the customer to the exit, where its
 * agent removes it. The unpaid pickups are counted in owedLeft_, shared by the sale, the spill and
 * OnDestroy, so an early removal still pays in full.
 */
#include "customers/CustumerAI.h"

#include <algorithm>
#include <cmath>

#include <string>

#include "core/GameManager.h"
#include "core/ShopStats.h"
#include "customers/AvoidanceAgent.h"
#include "customers/BedManager.h"
#include "customers/CustomerManager.h"
#include "customers/Waiting.h"
#include "pets/Bed.h"
#include "pets/ThrowArc.h"
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/physics/RigidBody.h"
#include "platform/random/Random.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "player/FloorCash.h"
#include "player/Money.h"

namespace cattery {

namespace {

// The three waits of the leaving routine, kToHand, kBoxGrow and kBeforeLeaving, add up to 0.35 +
// 0.2 + 0.25 = 0.8 seconds before the customer heads for the exit.
constexpr float kFirstLook = 0.1f;
constexpr float kLookSeconds = 0.2f;
constexpr float kToHand = 0.35f;
constexpr float kBoxGrow = 0.2f;
constexpr float kBoxScale = 0.63f;
constexpr float kBeforeLeaving = 0.25f;
constexpr float kRemoveAfter = 15.0f;
constexpr float kCashAbove = 2.5f;
constexpr float kCashScale = 1.7f;
// A spilt pickup is back down about this long after it is thrown.
constexpr float kCashLands = 2.0f;
constexpr float kCashGrow = 0.1f;
constexpr float kCashSpin = 20.0f;
constexpr float kBetweenPickups = 0.03f;

// Looked up at each use rather than kept, so a director that has gone reads as null.
GameManager* Director() {
    return GameManager::instance.get();
}

}  // namespace

void CustumerAI::Awake() {
    state = State::gotobuy;
    sceneObject().name = "顾客_" + std::to_string(Random::Range(100, 999));

    agent = GetComponent<AvoidanceAgent>();
    if (agent)
        agent->maxSpeed = Random::Range(2.0f, 4.5f);
    else
        Log::Error("{}: CustumerAI needs an AvoidanceAgent on its object to walk", sceneObject().Path());

    // A rate of its own for each customer keeps those that came in together from searching in
    // step.
    checkRate = Random::Range(0.5f, 1.0f);
    checkRatecur = checkRate;

    anim = GetComponent<Animator>();
    // Ties the animation to the walking speed: the drawn 2.0 to 4.5 plays at 0.8 to 1.8 times
    // normal speed.
    if (anim && agent) anim->speed = agent->maxSpeed / 2.5f;

    const TemplateRef ring = Resources::Load<Template>("waiting");
    GameManager* gm = Director();
    if (!ring) {
        Log::Error("{}: the progress ring template \"waiting\" is missing", sceneObject().Path());
        return;
    }
    Transform* parent = gm && gm->infoParent ? &gm->infoParent->transform() : nullptr;
    if (!parent) Log::Error("{}: the director has no infoParent for the progress ring", sceneObject().Path());
    infoUI = scene().Instantiate(*ring, parent);
    waiting = infoUI->GetComponent<Waiting>();
    if (waiting)
        waiting->Init(&sceneObject(), this);
    else
        Log::Error("{}: the progress ring \"waiting\" has no Waiting component", sceneObject().Path());
}

void CustumerAI::Init(CustomerManager*, const glm::vec3&) {
    // The director's buying time replaces the one from the scene data, which stays only when there
    // is no director.
    if (GameManager* gm = Director()) 购买速度 = gm->购买速度;
    Invoke(&CustumerAI::CheckItTagert, kFirstLook);
}

void CustumerAI::SetTarget(const glm::vec3& pos, const glm::vec3& needlook) {
    target = {pos.x, 0.0f, pos.z};
    if (agent) agent->SetTarget(target, needlook);
}

void CustumerAI::CheckItTagert() {
    GameManager* gm = Director();
    BedManager* beds = gm ? gm->bedManager.get() : nullptr;
    if (!beds) {
        Log::Error("{}: the director has no bedManager to find a pet in", sceneObject().Path());
        return;
    }
    // With havetarget passed as false, a customer for whom no pet is free is still given a random
    // spot to wait at. Once it is set, later searches move the customer only for a pet.
    const glm::vec3 v = beds->SerachValueAbleTarget(false, false, this);
    target = v;
    // Only a shop without a single customer spot answers nothing here (the search then names no bed);
    // the customer stays put and keeps looking as one that was never sent anywhere.
    if (!bed) return;
    // A waiting spot also comes back as a position, so only haverealtarget tells that a pet was
    // claimed.
    if (v != glm::vec3(0.0f) && haverealtarget) havepet = true;
    havetarget = true;
    SetTarget(target, glm::vec3(0.0f));
}

void CustumerAI::Update() {
    // Runs before the early returns, so the walk animation also follows a customer who is buying
    // or leaving.
    MoveOrStop();
    if (state == State::goout) return;
    // Each successful search claims a pet on its bed; searching on with one in hand would hold
    // back another.
    if (havepet) {
        checkRatecur = checkRate;
        return;
    }
    checkRatecur -= Time::deltaTime();
    if (checkRatecur > 0.0f) return;
    checkRatecur = checkRate;

    GameManager* gm = Director();
    BedManager* beds = gm ? gm->bedManager.get() : nullptr;
    if (!beds) return;
    const glm::vec3 v = beds->SerachValueAbleTarget(false, havetarget, this);
    target = v;
    if (v != glm::vec3(0.0f) && haverealtarget) {
        // Gives the agent a new target even if it had already arrived, so a customer standing at a
        // waiting spot sets off for the bed.
        SetTarget(v, lookpos ? lookpos->transform().position() : glm::vec3(0.0f));
        havepet = true;
    }
}

void CustumerAI::MoveOrStop() {
    if (!anim) return;
    anim->SetBool("Hold", false);
    anim->SetBool("Walk", agent && agent->move);
}

void CustumerAI::LookAndBuythePet() {
    // A customer without a pet also arrives, at its waiting spot, and just stands there. The
    // buying test keeps a repeated arrival from restarting the ring.
    if (havepet && !buying) ShowLoad(购买速度);
}

void CustumerAI::ShowLoad(float loadtime) {
    if (loveEfx) loveEfx->SetActive(true);
    // Replaces the arrival turn started in this same frame: the customer ends facing the bed.
    if (lookpos) {
        tween::Kill(transform());
        tween::LookAt(transform(), lookpos->transform().position(), kLookSeconds);
    }
    if (anim) anim->SetBool("happy", true);
    buying = true;
    if (infoUI) infoUI->SetActive(true);
    if (waiting) waiting->LoadNow(loadtime, true);
}

void CustumerAI::LoadBack() {
    StartRoutine(FinishAllAnim());
    // From here Update searches no more, and the agent's arrival destroys the customer instead of
    // starting a purchase.
    state = State::goout;
    buying = false;
    // A deadline for a customer that never reaches the exit; it counts from now, so the box and
    // the spill use up part of it.
    scene().Destroy(&sceneObject(), kRemoveAfter);
}

void CustumerAI::SetBedAndLookk(Bed* b, SceneObject* lookat) {
    bed = b;
    lookpos = lookat;
}

Routine CustumerAI::FinishAllAnim() {
    if (loveEfx) loveEfx->SetActive(false);
    if (anim) anim->SetBool("happy", false);

    SceneObject* pet = bed ? bed->PickOneBabyToSale() : nullptr;
    if (pet) {
        ++ShopStats::Current().sold;
        owed_ = true;
        if (GameManager* gm = Director()) {
            // Owed from the moment the pet comes off, not from the spill: with 5 to pay and 2
            // thrown when the customer is removed, OnDestroy drops the other 3. A negative setting
            // counts as 0.
            owedLeft_ = std::max(gm->付款数量, 0);
            FloorCash::Owe(owedLeft_);
        }
        ThrowAnim(*pet, handpos ? handpos->transform().position() : transform().position(), kToHand);
        // The pet goes when its throw ends, and the wait below is just as long, so the box takes
        // its place in the hand.
        scene().Destroy(pet, kToHand);
    }
    co_await Wait(kToHand);

    const TemplateRef boxTemplate = Resources::Load<Template>("petbox");
    if (!boxTemplate) {
        Log::Error("{}: the gift box template \"petbox\" is missing", sceneObject().Path());
    } else {
        SceneObject* box = scene().Instantiate(*boxTemplate, handpos ? &handpos->transform() : &transform());
        box_ = box;
        box->transform().SetLocalScale(glm::vec3(0.0f));
        tween::Scale(box->transform(), kBoxScale, kBoxGrow);
        box->transform().SetLocalPosition(glm::vec3(0.0f));
        box->transform().SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
    co_await Wait(kBoxGrow);

    // The sale's payment is counted once, when the pet came off: the spill pays exactly what is owed.
    GameManager* gm = Director();
    // Started without waiting for it: at 0.03 seconds a pickup, about 9 at most are out when the
    // 0.25 second wait ends, and a longer spill goes on while the customer walks.
    StartRoutine(SpawnCashAroundHead(owed_ ? owedLeft_ : (gm ? gm->付款数量 : 0)));
    co_await Wait(kBeforeLeaving);

    gm = Director();
    if (gm && gm->顾客离开位置)
        SetTarget(gm->顾客离开位置->transform().position(), transform().forward());
    else
        Log::Error("{}: the director has no 顾客离开位置 to leave by", sceneObject().Path());
}

Routine CustumerAI::SpawnCashAroundHead(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (!cashPrefab) {
            Log::Error("{}: CustumerAI has no cashPrefab to pay with", sceneObject().Path());
            co_return;
        }
        SceneObject* cash = scene().Instantiate(*cashPrefab);
        // The position is read anew for each pickup, so the spill follows a walking customer.
        cash->transform().SetPosition(transform().position() + glm::vec3(0.0f, kCashAbove, 0.0f));
        cash->transform().SetLocalScale(glm::vec3(0.0f));
        tween::Scale(cash->transform(), kCashScale, kCashGrow);
        const glm::vec3 spin = Random::insideUnitSphere() * kCashSpin;
        const float r = Random::Range(6.0f, 8.0f);
        const float f = Random::Range(-0.2f, 0.2f);
        const float s = Random::Range(-0.2f, 0.2f);
        if (RigidBody* rig = cash->GetComponent<RigidBody>()) {
            rig->SetAngularVelocity(spin);
            // Mostly upward: each sideways part is at most 0.2 of the strength, so an impulse of 8
            // pushes no more than 1.6 along x or z.
            rig->AddForce(r * (glm::vec3(0, 1, 0) + f * glm::vec3(0, 0, 1) + s * glm::vec3(1, 0, 0)),
                          ForceMode::Impulse);
        }
        if (Money* money = cash->GetComponent<Money>()) {
            // Marking and counting down happen with no wait in between, so a customer destroyed
            // during the pause below neither loses a pickup nor drops it twice.
            if (owed_ && owedLeft_ > 0) {
                FloorCash::Mark(*money);
                --owedLeft_;
            }
            // Scheduled on the pickup itself, so it settles even if the customer is gone by then.
            money->Invoke(&Money::SettleOnFloor, kCashLands);
        }
        co_await Wait(kBetweenPickups);
    }
}

void CustumerAI::ThrowAnim(SceneObject& pet, const glm::vec3& ta, float ratet) {
    kCustomerThrowArc.ThrowAnim(pet, ta, ratet);
}

glm::vec3 CustumerAI::Throw(const glm::vec3& s, const glm::vec3& e, float h, float t) const {
    return ThrowArc::Throw(s, e, h, t);
}

void CustumerAI::OnDestroy() {
    if (GameManager* gm = Director())
        if (CustomerManager* m = gm->customerManager.get()) m->RemoveByDes(this);
    // The ring lives under the interface layer, not under the customer: it goes by hand. The box is in
    // the hand and goes with the customer unless something moved it elsewhere.
    if (infoUI) scene().Destroy(infoUI.get());
    // Removed before its spill was over (at the exit, or by its deadline): the rest of what it owes
    // drops where it stands rather than waiting for the next start.
    if (owedLeft_ > 0 && cashPrefab) {
        const glm::vec3 at = transform().position();
        for (int32_t i = 0; i < owedLeft_; ++i) {
            SceneObject* cash = scene().Instantiate(*cashPrefab);
            const float a = 2.39996f * static_cast<float>(i);  // a small spiral, no two on one spot
            // The radius grows with each pickup, from 0.35 for the first to 0.83 for the fifth.
            const float r = 0.35f + 0.12f * static_cast<float>(i);
            cash->transform().SetPosition(at + glm::vec3(r * std::cos(a), 0.3f, r * std::sin(a)));
            // Full size at once and without a throw, since no routine of this customer is left to
            // animate it.
            cash->transform().SetLocalScale(glm::vec3(kCashScale));
            if (Money* money = cash->GetComponent<Money>()) FloorCash::Mark(*money);
        }
        owedLeft_ = 0;
    }
    if (box_ && !box_->transform().IsChildOf(transform())) scene().Destroy(box_.get());
}

void CustumerAI::Describe(TypeInfo<CustumerAI>& t) {
    // The strings are the field names on the data side; "inline" is a C++ keyword, so its member
    // carries an underscore.
    t.Field("cashPrefab", &CustumerAI::cashPrefab)
        .Field("loveEfx", &CustumerAI::loveEfx)
        .Field("takeSpeed", &CustumerAI::takeSpeed)
        .Field("checkRate", &CustumerAI::checkRate)
        .Field("购买速度", &CustumerAI::购买速度)
        .Field("付款速度", &CustumerAI::付款速度)
        .Field("inline", &CustumerAI::inline_)
        .Field("linefirst", &CustumerAI::linefirst)
        .Field("havetarget", &CustumerAI::havetarget)
        .Field("havepet", &CustumerAI::havepet)
        .Field("buying", &CustumerAI::buying)
        .Field("haverealtarget", &CustumerAI::haverealtarget)
        .Field("handpos", &CustumerAI::handpos)
        .Field("lookpos", &CustumerAI::lookpos)
        .Field("bed", &CustumerAI::bed);
}

}  // namespace cattery
