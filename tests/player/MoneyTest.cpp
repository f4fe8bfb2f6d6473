// Cash pickups from the authored template against the player: lying on the floor without being shoved,
// collected once however many contacts, counted 0.15 s after the touch and gone at 0.35 s, five pickups
// in five steps, and a flight that does not chase the player.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

#include "PlayerTestSupport.h"
#include "app/Registration.h"
#include "core/SaveManager.h"
#include "platform/device/RecordingJavaBackend.h"
#include "platform/physics/SphereCollider.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/Template.h"
#include "platform/ui/Text.h"
#include "player/Money.h"

namespace cattery::test {
namespace {

class MoneyTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        RegisterAllTypes();
        SceneLoader::RegisterResourceLoaders();
        PlayerPrefs::SetInt("Haptic", 1);
        cash = Resources::Load<Template>("Pickups/cash");
        ASSERT_NE(cash, nullptr);
        SceneObject* director = scene->CreateObject("GameManager", nullptr, false);
        save = director->AddComponent<SaveManager>();
        moneyText = scene->CreateObject("MoneyText")->AddComponent<Text>();
        save->moneyText = moneyText;
        scene->GoLive({director});
    }
    void TearDown() override {
        scene.reset();
        cash.reset();
        PlayerTest::TearDown();
    }

    PlayerRig MakePlayer(glm::vec3 at = {0, 0, 0}) {
        PlayerRig p = StagePlayer(at, 90);
        p.object->layer = Money::kPlayerLayer;
        return p;
    }
    SceneObject* DropCash(glm::vec3 at) { return scene->Instantiate(*cash, at, glm::quat(1, 0, 0, 0)); }
    static size_t Pulses() {
        size_t n = 0;
        for (const JavaCall& c : JavaBridge::Recorder().Calls())
            if (c.member == "vibrate") ++n;
        return n;
    }
    int64_t MoneyNow() const { return save->MyMoney(); }

    std::shared_ptr<Template> cash;
    SaveManager* save = nullptr;
    Text* moneyText = nullptr;
};

TEST_F(MoneyTest, LiesOnTheFloorAndThePlayersBodyPassesThroughIt) {
    SceneObject* c = DropCash({3, 1, 0});
    Money* money = c->GetComponent<Money>();
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(c->tag, "Money");
    ASSERT_TRUE(money->col);
    EXPECT_TRUE(money->col->isTrigger);
    EXPECT_EQ(money->col->tag(), "Money");
    ASSERT_TRUE(money->rig);
    EXPECT_TRUE(money->rig->useGravity);
    Steps(150);
    EXPECT_NEAR(c->transform().position().y, 0.0f, 0.02f) << "fell and lies on the floor";
    EXPECT_TRUE(money->rig->IsSleeping());

    // With its touch switched off it is only a body: the player walks straight through it.
    money->col->SetEnabled(false);
    PlayerRig p = MakePlayer();
    const glm::vec3 lying = c->transform().position();
    p.controller->Move({1, 0});
    Steps(70);
    EXPECT_GT(p.object->transform().position().x, 5.0f) << "not stopped by the cash";
    EXPECT_NEAR(glm::distance(c->transform().position(), lying), 0.0f, 1e-3f) << "not shoved";
    EXPECT_FALSE(money->canadd);
}

// A second player collider over the same pickup: two contacts in one step, one collection.
TEST_F(MoneyTest, TwoContactsInOneStepCountOnce) {
    SceneObject* c = DropCash({3, 0, 0});
    const Ref<SceneObject> alive = c;
    Steps(20);
    PlayerRig p = MakePlayer();
    SceneObject* reach = scene->CreateObject("reach", &p.object->transform(), false);
    reach->layer = Money::kPlayerLayer;
    auto* extra = reach->AddComponent<SphereCollider>();
    extra->isTrigger = true;
    extra->radius = 1.0f;
    scene->GoLive({reach});
    Steps(2);
    JavaBridge::Recorder().Clear();
    const int64_t before = MoneyNow();

    p.object->transform().SetPosition({3, 0, 0});
    Steps(1);
    Money* money = c->GetComponent<Money>();
    EXPECT_TRUE(money->canadd);
    EXPECT_FALSE(money->rig->useGravity);
    EXPECT_FALSE(money->col->enabled());
    money->FlyToPlayer(&p.object->transform());  // and once more by hand
    Steps(30);
    EXPECT_EQ(MoneyNow(), before + Money::kValue);
    EXPECT_EQ(Pulses(), 1u);
    EXPECT_FALSE(alive);
}

// Frames of 0.01 s from the touch: counted in the first frame 0.15 s on, gone in the first 0.35 s on.
TEST_F(MoneyTest, CountedAtTheFlightsStartAndGoneAfterIt) {
    SceneObject* c = DropCash({3, 0, 0});
    Steps(20);
    PlayerRig p = MakePlayer();
    Steps(1);
    const Ref<SceneObject> alive = c;
    const int64_t before = MoneyNow();
    Money* money = c->GetComponent<Money>();
    p.object->transform().SetPosition({3, 0, 0});
    double touched = -1, counted = -1, gone = -1;
    for (int i = 0; i < 60 && gone < 0; ++i) {
        scene->RunFrame(0.01f);
        if (touched < 0 && alive && money->canadd) touched = Time::frameTime();
        if (counted < 0 && MoneyNow() != before) counted = Time::frameTime();
        if (!alive) gone = Time::frameTime();
    }
    ASSERT_GE(touched, 0);
    ASSERT_GE(counted, 0);
    ASSERT_GE(gone, 0);
    EXPECT_EQ(MoneyNow(), before + 10);
    EXPECT_EQ(moneyText->text, std::to_string(before + 10));
    EXPECT_GE(counted - touched, 0.15 - 1e-6);
    EXPECT_LT(counted - touched, 0.16 + 1e-6);
    EXPECT_GE(gone - touched, 0.35 - 1e-6);
    EXPECT_LT(gone - touched, 0.36 + 1e-6);
}

TEST_F(MoneyTest, FivePickupsAddFiftyInFiveStepsWithFivePulses) {
    for (int i = 0; i < 5; ++i)
        DropCash({1.5f + 1.5f * float(i), 0, 0});
    Steps(20);
    PlayerRig p = MakePlayer();
    Steps(1);
    JavaBridge::Recorder().Clear();
    const int64_t start = MoneyNow();
    std::vector<int64_t> steps;
    std::vector<std::string> texts;
    int64_t last = start;
    p.controller->Move({1, 0});
    for (int i = 0; i < 150; ++i) {
        Steps(1);
        if (MoneyNow() != last) {
            steps.push_back(MoneyNow() - last);
            texts.push_back(moneyText->text);
            last = MoneyNow();
        }
    }
    EXPECT_EQ(steps, (std::vector<int64_t>(5, 10)));
    EXPECT_EQ(last, start + 50);
    ASSERT_EQ(texts.size(), 5u);
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i], std::to_string(start + 10 * int64_t(i + 1))) << "the counter shows each step";
    EXPECT_EQ(Pulses(), 5u);
}

TEST_F(MoneyTest, WalkingAwayDuringTheFlightDoesNotMoveItsEnd) {
    SceneObject* c = DropCash({3, 0, 0});
    Steps(20);
    PlayerRig p = MakePlayer({3, 0, -3});
    Steps(1);
    const Ref<SceneObject> alive = c;
    // Beside it: the flight has somewhere to go.
    p.object->transform().SetPosition({3.8f, 0, 0});
    Steps(1);
    ASSERT_TRUE(c->GetComponent<Money>()->canadd);
    Steps(8);  // 0.16 s after the touch: the flight has started towards the player as it stood then
    const glm::vec3 end = p.object->transform().position() + glm::vec3(0, 4, 0);
    p.object->transform().SetPosition({-8, 0, 6});
    glm::vec3 lastSeen(0.0f);
    for (int i = 0; i < 20 && alive; ++i) {
        lastSeen = c->transform().position();
        Steps(1);
    }
    EXPECT_FALSE(alive);
    EXPECT_LT(glm::distance(lastSeen, end), 0.15f);
    EXPECT_GT(glm::distance(lastSeen, glm::vec3(-8, 4, 6)), 10.0f);
}

// Spilt cash that comes to rest on a block the player cannot stand on (a bed, the counter) drops to the
// floor beside it; cash on the floor, or already collected, stays where it is.
TEST_F(MoneyTest, CashRestingOnFurnitureDropsToTheFloorBesideIt) {
    // A floor thin enough to walk on, so the shop's walkable area exists.
    SceneObject* ground = scene->CreateObject("Ground");
    ground->transform().SetPosition({0, -0.1f, 0});
    ground->AddComponent<BoxCollider>()->size = {20, 0.2f, 20};
    SceneObject* block = scene->CreateObject("Counter");
    block->transform().SetPosition({0, 0.5f, 4});
    block->AddComponent<BoxCollider>()->size = {2, 1, 2};
    SceneObject* onTop = DropCash({0, 1.3f, 4});
    SceneObject* onFloor = DropCash({3, 0.3f, 0});
    SceneObject* taken = DropCash({0.4f, 1.3f, 4.4f});
    for (SceneObject* c : {onTop, onFloor, taken})
        c->GetComponent<Money>()->Invoke(&Money::SettleOnFloor, 0.5f);
    taken->GetComponent<Money>()->canadd = true;  // as if collected: its flight is not interrupted
    Steps(60);
    const glm::vec3 lying = onFloor->transform().position();
    const glm::vec3 top = taken->transform().position();
    Steps(100);
    const glm::vec3 p = onTop->transform().position();
    EXPECT_LT(p.y, 0.1f) << "down on the floor";
    EXPECT_TRUE(std::abs(p.x) > 1.2f || std::abs(p.z - 4.0f) > 1.2f)
        << "beside the block: " << p.x << ", " << p.z;
    EXPECT_LT(glm::distance(glm::vec2(p.x, p.z), glm::vec2(0, 4)), 2.5f) << "near where it lay";
    EXPECT_LT(glm::distance(onFloor->transform().position(), lying), 1e-3f);
    EXPECT_GT(top.y, 0.9f);
    EXPECT_LT(glm::distance(taken->transform().position(), top), 1e-3f);
}

}  // namespace
}  // namespace cattery::test
