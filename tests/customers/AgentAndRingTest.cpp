// The walking agent's rules (no target, new targets, short paths, the stuck rule, a leaving customer's
// arrival) and the progress ring (its fill, its single callback, a zero duration, its place on screen).
#include <gtest/gtest.h>

#include <vector>

#include "app/Registration.h"
#include "core/GameTestSupport.h"
#include "customers/CustomerKit.h"
#include "platform/core/Log.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/Seeker.h"
#include "platform/random/Random.h"
#include "platform/render/Camera.h"
#include "platform/time/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "player/Money.h"

namespace cattery {
namespace {

constexpr float kDt = 0.01f;

// A shop without beds: customers find nothing, stay where they were made and are steered by hand.
class AgentTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        RegisterAllTypes();
        Random::InitState(23);
        test::RegisterCustomerTemplates(1);
        shop = test::MakeShop(*scene);
        customer = shop.Spawn();
        agent = customer->agent.get();
    }
    void Step() { scene->RunFrame(kDt); }
    void Run(float seconds) {
        for (int i = 0, n = static_cast<int>(seconds / kDt + 0.5f); i < n; ++i)
            Step();
    }
    glm::vec3 Start() const { return shop.pool->transform().position(); }

    test::Shop shop;
    CustumerAI* customer = nullptr;
    AvoidanceAgent* agent = nullptr;
};

TEST_F(AgentTest, WithoutATargetItNeverSearchesNorMoves) {
    Run(3.0f);
    EXPECT_EQ(agent->target, AvoidanceAgent::kNoTarget);
    EXPECT_EQ(agent->nextRepath, 0.0f);
    EXPECT_TRUE(agent->GetComponent<Seeker>()->IsDone());
    EXPECT_EQ(NavMesh::Of(*scene).queued(), 0u);
    EXPECT_FALSE(agent->move);
    EXPECT_LT(glm::distance(agent->transform().position(), Start()), 1e-5f);
}

TEST_F(AgentTest, AShortPathIsIgnoredAndStopsSearchingUntilTheNextTarget) {
    agent->SetTarget(Start() + glm::vec3(0.05f, 0, 0), glm::vec3(0.0f));
    const float next = agent->nextRepath;
    EXPECT_GT(next, Time::time());
    EXPECT_LE(next, Time::time() + 1.5f + 1e-4f);
    Run(4.0f);
    EXPECT_FALSE(agent->canSearchAgain);
    EXPECT_TRUE(agent->vectorPath.empty());
    EXPECT_EQ(agent->nextRepath, next) << "searched again after a short path";
    // A new target searches at once and the agent walks.
    agent->SetTarget(Start() + glm::vec3(4, 0, 0), glm::vec3(0.0f));
    EXPECT_NE(agent->nextRepath, next);
    Run(0.1f);
    EXPECT_TRUE(agent->canSearchAgain);
    EXPECT_TRUE(agent->move);
    EXPECT_GT(agent->transform().position().x, Start().x);
}

// A search that fails (the target is nowhere near the mesh) leaves the agent standing, and the
// automatic searches go on: unlike a short path, a failure is not "already there".
TEST_F(AgentTest, AFailedSearchLeavesItStandingAndSearchesAgain) {
    agent->SetTarget(Start() + glm::vec3(0, 0, 400), glm::vec3(0.0f));
    const float first = agent->nextRepath;
    Run(0.1f);
    ASSERT_TRUE(agent->havePath);
    EXPECT_TRUE(agent->path.error);
    EXPECT_TRUE(agent->vectorPath.empty());
    EXPECT_TRUE(agent->canSearchAgain);
    Run(2.0f);
    EXPECT_GT(agent->nextRepath, first) << "searched again";
    EXPECT_FALSE(agent->move);
    EXPECT_LT(glm::distance(agent->transform().position(), Start()), 1e-4f);
}

TEST_F(AgentTest, TwoStuckChecksRaiseTheThresholdToOneAndANewTargetResetsIt) {
    agent->maxSpeed = 2.0f;
    const glm::vec3 goal = Start() + glm::vec3(6, 0, 0);
    agent->SetTarget(goal, glm::vec3(0.0f));
    // Held in place: the first check records the place, each later one finds no progress.
    std::vector<float> thresholds;
    float last = agent->curstopSpeed;
    for (int i = 0; i < 330; ++i) {
        agent->transform().SetPosition(Start());
        Step();
        if (agent->curstopSpeed != last) thresholds.push_back(Time::time());
        last = agent->curstopSpeed;
    }
    EXPECT_NEAR(agent->curstopSpeed, 1.0f, 1e-5f);
    ASSERT_EQ(thresholds.size(), 2u);
    EXPECT_NEAR(thresholds[1] - thresholds[0], 1.0f, 2 * kDt);
    // Let go, it walks and arrives as soon as its wanted speed is 1 or less: 0.5 short of the goal.
    float left = -1.0f;
    for (int i = 0; i < 500 && left < 0; ++i) {
        const glm::vec3 before = agent->transform().position();
        Step();
        if (agent->vectorPath.empty()) left = glm::distance(before, goal);
    }
    EXPECT_GT(left, 0.4f);
    EXPECT_LT(left, 0.56f);
    EXPECT_NEAR(agent->curstopSpeed, 0.2f, 1e-6f);
    // Raised again, then a new target puts it back.
    agent->curstopSpeed = 1.8f;
    agent->SetTarget(Start(), glm::vec3(0.0f));
    EXPECT_NEAR(agent->curstopSpeed, 0.2f, 1e-6f);
}

TEST_F(AgentTest, ALeavingCustomerIsRemovedInTheFrameItArrives) {
    customer->state = CustumerAI::State::goout;
    agent->SetTarget(Start() + glm::vec3(0, 0, 2), glm::vec3(0.0f));
    Ref<CustumerAI> ref(customer);
    Ref<SceneObject> ring = customer->infoUI;
    bool hadPath = false;
    int frames = 0;
    while (ref && frames++ < 500) {
        hadPath = !agent->vectorPath.empty();
        Step();
    }
    EXPECT_FALSE(ref);
    EXPECT_TRUE(hadPath) << "it stood somewhere before it went";
    EXPECT_FALSE(ring);
    EXPECT_TRUE(shop.spawner->custumerAIs.empty());
}

TEST_F(AgentTest, ABuyingCustomerArrivesOnceAndFacesItsPoint) {
    customer->havepet = true;
    const glm::vec3 spot = Start() + glm::vec3(3, 0, 0);
    agent->SetTarget(spot, Start() + glm::vec3(3, 0, 5));
    int starts = 0;
    bool was = false;
    glm::vec3 at(0.0f);
    for (int i = 0; i < 400 && customer->state == CustumerAI::State::gotobuy; ++i) {
        Step();
        if (customer->buying && !was) {
            ++starts;
            at = agent->transform().position();
        }
        was = customer->buying;
        if (starts && agent->canSearchAgain == false) break;
    }
    EXPECT_EQ(starts, 1);
    // Arrival when the wanted speed drops to 0.2: 0.2 / maxSpeed short of the spot at most.
    EXPECT_LE(glm::distance(at, spot), 0.2f / agent->maxSpeed + 0.01f);
    EXPECT_GT(glm::distance(at, spot), 0.0f);
    EXPECT_FALSE(agent->move);
    Run(0.3f);
    EXPECT_GT(glm::dot(agent->transform().forward(), glm::vec3(0, 0, 1)), 0.99f);
}

TEST_F(AgentTest, TheGroundProbeKeepsItsFeetOnTheFloor) {
    // A raised platform on the way (thin enough to walk on).
    shop.Box("Step", Start() + glm::vec3(3, 0.1f, 0), {2, 0.2f, 2});
    NavMesh::Of(*scene).MarkDirty();
    agent->SetTarget(Start() + glm::vec3(3, 0, 0), glm::vec3(0.0f));
    float highest = -1.0f;
    for (int i = 0; i < 300; ++i) {
        Step();
        highest = std::max(highest, agent->transform().position().y);
    }
    EXPECT_NEAR(highest, 0.2f, 0.02f);
}

class RingTest : public AgentTest {
protected:
    Waiting* ring() const { return customer->waiting.get(); }
    float Fill() const { return ring()->fillImg->fillAmount; }
    std::vector<Money*> Cash() const {
        std::vector<Money*> out;
        for (SceneObject* r : scene->roots())
            if (Money* m = r->GetComponent<Money>()) out.push_back(m);
        return out;
    }
};

TEST_F(RingTest, FillsOverItsTimeAndCallsBackOnce) {
    shop.game->付款数量 = 3;
    ring()->LoadNow(1.0f, true);
    ASSERT_TRUE(customer->infoUI->activeSelf());
    std::vector<float> fills;
    int doneAt = -1;
    for (int f = 1; f <= 70; ++f) {
        scene->RunFrame(1.0f / 60.0f);
        fills.push_back(Fill());
        if (doneAt < 0 && customer->state == CustumerAI::State::goout) doneAt = f;
    }
    ASSERT_GE(doneAt, 60);
    EXPECT_LE(doneAt, 61);
    for (int f = 1; f < doneAt; ++f)
        EXPECT_NEAR(fills[static_cast<size_t>(f - 1)], static_cast<float>(f) / 60.0f, 1e-3f) << f;
    EXPECT_FLOAT_EQ(fills[static_cast<size_t>(doneAt - 1)], 1.0f);
    EXPECT_FALSE(customer->infoUI->activeSelf());
    EXPECT_EQ(ring()->curtime, 0.0f);
    EXPECT_TRUE(ring()->buyload);
    // One LoadBack, one sale's worth of cash.
    Run(2.0f);
    EXPECT_EQ(Cash().size(), 3u);
}

TEST_F(RingTest, ZeroSecondsFillAtTheFirstShownFrame) {
    ring()->LoadNow(0.0f, true);
    Step();
    EXPECT_EQ(customer->state, CustumerAI::State::goout);
    EXPECT_FLOAT_EQ(Fill(), 1.0f);
    EXPECT_FALSE(customer->infoUI->activeSelf());
}

TEST_F(RingTest, AHiddenRingDoesNothing) {
    Run(2.0f);
    EXPECT_EQ(customer->state, CustumerAI::State::gotobuy);
    EXPECT_EQ(ring()->curtime, 0.0f);
    EXPECT_FALSE(ring()->loading);
}

TEST_F(RingTest, FollowsTheHead3Point8UpOnScreen) {
    SceneObject* camObj = scene->CreateObject("Main Camera");
    camObj->tag = "MainCamera";
    camObj->transform().SetPosition(Start() + glm::vec3(0, 12, -10));
    camObj->transform().LookAt(Start());
    Camera* cam = camObj->AddComponent<Camera>();
    shop.infoParent->AddComponent<RectTransform>();
    Canvas* canvas = shop.infoParent->AddComponent<Canvas>();
    canvas->size = {720, 1280};
    // A ring made now finds its canvas.
    CustumerAI* c = shop.Spawn();
    RectTransform* rect = c->infoUI->GetComponent<RectTransform>();
    auto expected = [&] {
        const glm::vec3 s = cam->WorldToScreenPoint(c->transform().position() + glm::vec3(0, 3.8f, 0));
        const Canvas::Fit fit = canvas->FitTo({720.0f, 1280.0f});
        return (glm::vec2(s) - fit.offset) / fit.scale;
    };
    auto pivot = [&] {
        const UiRect r = rect->CanvasRect();
        return r.min + r.size() * rect->pivot;
    };
    c->waiting->LoadNow(5.0f, true);
    Step();
    EXPECT_NEAR(glm::distance(pivot(), expected()), 0.0f, 0.05f);
    c->transform().SetPosition(c->transform().position() + glm::vec3(2, 0, 1));
    c->transform().SetEulerAngles({0, 70, 0});
    Step();
    EXPECT_NEAR(glm::distance(pivot(), expected()), 0.0f, 0.05f);
    EXPECT_GT(glm::distance(expected(), glm::vec2(360, 640)), 5.0f);  // not merely the middle
}

}  // namespace
}  // namespace cattery
