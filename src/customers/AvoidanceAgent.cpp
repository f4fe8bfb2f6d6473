#include "customers/AvoidanceAgent.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "customers/CustumerAI.h"
#include "platform/core/Log.h"
#include "platform/nav/RVOController.h"
#include "platform/nav/Seeker.h"
#include "platform/physics/Physics.h"
#include "platform/random/Random.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"

namespace cattery {

namespace {

constexpr float kShortestPath = 0.1f;
constexpr float kStuckCheck = 1.0f;   // seconds between stuck checks
constexpr float kStuckRadius = 0.3f;  // less progress than this between checks is no progress
constexpr float kStuckRaise = 0.4f;   // added to the arrival threshold per check without progress
constexpr float kFaceSeconds = 0.2f;
// Corners kept room for: a path across the shop has far fewer, so taking one on allocates nothing.
constexpr size_t kPathRoom = 32;

float Flat(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// The fraction along a -> b at which the segment leaves the circle of radius r around c (horizontal),
// clamped to 0 .. 1. A segment that misses the circle gives the point nearest to c.
float LeaveCircle(const glm::vec3& c, const glm::vec3& a, const glm::vec3& b, float r) {
    const glm::vec2 d(b.x - a.x, b.z - a.z);
    const float len = glm::length(d);
    if (len < 1e-5f) return 1.0f;
    const glm::vec2 dir = d / len;
    const glm::vec2 toStart(a.x - c.x, a.z - c.z);
    const float along = glm::dot(toStart, dir);
    const float disc = std::max(along * along - (glm::dot(toStart, toStart) - r * r), 0.0f);
    return std::clamp((-along + std::sqrt(disc)) / len, 0.0f, 1.0f);
}

}  // namespace

void AvoidanceAgent::SetTarget(const glm::vec3& t, const glm::vec3& needlok) {
    target = t;
    needlook = {needlok.x, 0.0f, needlok.z};
    curstopSpeed = stopspeed;
    arrived_ = false;
    RecalculatePath();
}

void AvoidanceAgent::Stop() {
    target = kNoTarget;
    vectorPath.clear();
    move = false;
    arrived_ = true;
    canSearchAgain = true;
    if (seeker) seeker->CancelCurrentPathRequest();
}

bool AvoidanceAgent::Serves() const {
    if (custumerAI) return custumerAI->state == CustumerAI::State::gotobuy;
    return static_cast<bool>(onArrive);
}

void AvoidanceAgent::Awake() {
    controller = GetComponent<RVOController>();
    seeker = GetComponent<Seeker>();
    custumerAI = GetComponent<CustumerAI>();
    curstopSpeed = stopspeed;
    path.vectorPath.reserve(kPathRoom);
    vectorPath.reserve(kPathRoom);
    if (!seeker || !controller)
        Log::Error("{}: AvoidanceAgent needs a Seeker and an RVOController on its object to walk",
                   sceneObject().Path());
}

void AvoidanceAgent::RecalculatePath() {
    canSearchAgain = false;
    nextRepath = Time::time() + repathRate * (Random::Range(0.0f, 1.0f) + 0.5f);
    if (!seeker) return;
    // The answer comes in a later frame; by then this agent may be gone (the seeker then drops it).
    Ref<AvoidanceAgent> self(this);
    seeker->StartPath(transform().position(), target, [self](const NavPath& p) {
        if (AvoidanceAgent* a = self.get()) a->OnPathComplete(p);
    });
}

void AvoidanceAgent::OnPathComplete(const NavPath& p) {
    // A failed search has no length either; it must not count as "already there", which would stop the
    // searches for good: it leaves the agent standing and the next automatic search tries again.
    if (p.error) {
        canSearchAgain = true;
        path = p;
        havePath = true;
        wp = 0;
        vectorPath.clear();
        return;
    }
    if (p.length < kShortestPath) {
        canSearchAgain = false;
        return;
    }
    canSearchAgain = true;
    path = p;
    havePath = true;

    const glm::vec3 p2 = transform().position();
    const glm::vec3 p1(p.startPoint.x, p2.y, p.startPoint.z);
    const float d = glm::distance(p1, p2);
    wp = 0;
    vectorPath = p.vectorPath;
    arrived_ = false;
    if (moveNextDist > 0.0f && !vectorPath.empty()) {
        // Skip the waypoints passed while the search ran.
        const int32_t last = static_cast<int32_t>(vectorPath.size()) - 1;
        for (float t = 0.0f; t <= d; t += 0.6f * moveNextDist) {
            --wp;
            const glm::vec3 q = p1 + (p2 - p1) * t;
            do {
                ++wp;
            } while (Flat(q, vectorPath[static_cast<size_t>(wp)]) < moveNextDist && wp != last);
        }
    }
}

void AvoidanceAgent::Update() {
    if (target != kNoTarget && Time::time() >= nextRepath && canSearchAgain) RecalculatePath();

    const glm::vec3 pos = transform().position();
    const float dt = Time::deltaTime();

    if (vectorPath.size() < 2) {
        vectorPath.clear();
        move = false;
        if (controller) controller->SetTarget(pos, maxSpeed, maxSpeed);
        // A buying customer with nowhere to walk would otherwise stand for ever short of its spot; the
        // stuck rule serves it where it stands once the threshold reaches its top speed.
        if (target != kNoTarget && !arrived_ && Serves()) {
            CountStuck(pos);
            if (curstopSpeed >= maxSpeed) Arrive();
        }
        return;
    }

    const int32_t last = static_cast<int32_t>(vectorPath.size()) - 1;
    wp = std::clamp(wp, 0, last);
    while ((Flat(pos, vectorPath[static_cast<size_t>(wp)]) < moveNextDist && wp != last) || wp == 0)
        ++wp;

    const glm::vec3 a = vectorPath[static_cast<size_t>(wp - 1)];
    const glm::vec3 b = vectorPath[static_cast<size_t>(wp)];
    const float c = LeaveCircle(pos, a, b, moveNextDist);
    const glm::vec3 w = a + (b - a) * c;

    float remaining = Flat(w, pos) + Flat(w, b);
    for (int32_t i = wp; i < last; ++i)
        remaining += Flat(vectorPath[static_cast<size_t>(i)], vectorPath[static_cast<size_t>(i + 1)]);

    glm::vec3 dir(w.x - pos.x, 0.0f, w.z - pos.z);
    const float dirLen = glm::length(dir);
    dir = dirLen > 1e-6f ? dir / dirLen : glm::vec3(0.0f);
    const float wanted =
        (slowdownDistance > 0.0f ? std::clamp(remaining / slowdownDistance, 0.0f, 1.0f) : 1.0f) * maxSpeed;

    if (wanted <= curstopSpeed) {
        Arrive();
        return;
    }

    if (custumerAI ? custumerAI->state != CustumerAI::State::goout : static_cast<bool>(onArrive))
        CountStuck(pos);

    if (controller) controller->SetTarget(pos + dir * remaining, wanted, maxSpeed);
    move = true;

    const glm::vec3 delta = controller ? controller->CalculateMovementDelta(dt) : glm::vec3(0.0f);
    if (dt > 0.0f && glm::length(delta) / dt > 0.01f) {
        const bool vertical = controller && controller->movementPlane() == MovementPlane::XY;
        const glm::vec3 up = vertical ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        const glm::vec3 look = glm::normalize(delta);
        if (std::abs(glm::dot(look, up)) < 0.9999f) {
            glm::quat want = glm::quatLookAtLH(look, up);
            if (vertical)
                want = want * glm::angleAxis(glm::radians(-90.0f), glm::vec3(1, 0, 0)) *
                       glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0));
            transform().SetRotation(glm::slerp(transform().rotation(), want, std::min(dt * 5.0f, 1.0f)));
        }
    }

    glm::vec3 next = pos + delta;
    if (!controller || controller->movementPlane() == MovementPlane::XZ) {
        RaycastHit hit;
        // Every customer probes every frame: the probes share one pass over the colliders a frame
        // while nothing solid moves (the floor does not change its size between two customers).
        if (Physics::Raycast(next + glm::vec3(0, 1, 0), glm::vec3(0, -1, 0), 2.0f,
                             static_cast<uint32_t>(groundMask), &hit, QueryTriggers::Ignore,
                             QuerySync::Moves))
            next.y = hit.point.y;
    }
    transform().SetPosition(next);
}

void AvoidanceAgent::CountStuck(const glm::vec3& pos) {
    keeptime += Time::deltaTime();
    if (keeptime <= kStuckCheck) return;
    keeptime = 0.0f;
    if (Flat(pos, lastcheckpos) < kStuckRadius)
        curstopSpeed += kStuckRaise;
    else
        lastcheckpos = pos;
}

void AvoidanceAgent::Arrive() {
    vectorPath.clear();
    keeptime = 0.0f;
    curdis = 0.0f;
    arrived_ = true;
    tween::LookAt(transform(), needlook, kFaceSeconds);
    curstopSpeed = stopspeed;
    CustumerAI* ai = custumerAI.get();
    if (!ai) {
        // A copy: the call may replace it or destroy this agent.
        if (onArrive) {
            const std::function<void()> call = onArrive;
            call();
        }
        return;
    }
    if (ai->state == CustumerAI::State::goout)
        scene().Destroy(&sceneObject());
    else
        ai->LookAndBuythePet();
}

void AvoidanceAgent::Describe(TypeInfo<AvoidanceAgent>& t) {
    t.Field("repathRate", &AvoidanceAgent::repathRate)
        .Field("maxSpeed", &AvoidanceAgent::maxSpeed)
        .Field("moveNextDist", &AvoidanceAgent::moveNextDist)
        .Field("slowdownDistance", &AvoidanceAgent::slowdownDistance)
        .Field("groundMask", &AvoidanceAgent::groundMask)
        .Field("rends", &AvoidanceAgent::rends)
        .Field("stopspeed", &AvoidanceAgent::stopspeed);
}

}  // namespace cattery
