// The cash owed to the player: the count a sale raises and each collected pickup lowers, written as it
// changes; the pickups laid out again at start-up beside the first bed (or before the counter) and paying
// when collected; damaged counts reported and set right.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PlayerTestSupport.h"
#include "app/Registration.h"
#include "core/SaveManager.h"
#include "pets/Bed.h"
#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/Template.h"
#include "player/FloorCash.h"
#include "player/Money.h"

namespace cattery::test {
namespace {

class FloorCashTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        RegisterAllTypes();
        SceneLoader::RegisterResourceLoaders();
        cash = Resources::Load<Template>("Pickups/cash");
        ASSERT_NE(cash, nullptr);
        Director();
        Log::ClearRecent();
    }
    void TearDown() override {
        Log::SetQuiet(false);
        scene.reset();
        cash.reset();
        PlayerTest::TearDown();
    }
    void Director() {
        SceneObject* director = scene->CreateObject("GameManager", nullptr, false);
        save = director->AddComponent<SaveManager>();
        scene->GoLive({director});
    }
    // Every pickup lying in the scene.
    std::vector<Money*> Lying() const {
        std::vector<Money*> out;
        for (SceneObject* r : scene->roots())
            if (Money* m = r->GetComponent<Money>(); m && !r->destroying() && !m->canadd) out.push_back(m);
        return out;
    }
    // Every pickup flown to a player standing at the origin, and the frames to count them all.
    void CollectAll() {
        SceneObject* player = scene->CreateObject("Player");
        for (Money* m : Lying())
            m->FlyToPlayer(&player->transform());
        Steps(30);
    }
    static bool Logged(const std::string& what) {
        for (const LogLine& l : Log::Recent())
            if (l.level == LogLevel::Error && l.text.find(what) != std::string::npos) return true;
        return false;
    }

    std::shared_ptr<Template> cash;
    SaveManager* save = nullptr;
};

// Written through at each change; never below 0; a sale of 0 owes nothing and a negative one is a fault.
TEST_F(FloorCashTest, SalesRaiseTheCountAndCollectedPickupsLowerIt) {
    struct Step {
        const char* what;
        int32_t n;  // Owe(n); -100: Collected()
        int32_t stored;
    };
    constexpr int32_t kCollect = -100;
    const Step steps[] = {
        {"a sale of 5", 5, 5},          {"another of 5", 5, 10}, {"a sale of 0", 0, 10},
        {"one collected", kCollect, 9}, {"a sale of -3", -3, 9}, {"one more", kCollect, 8},
    };
    Log::SetQuiet(true);
    EXPECT_FALSE(store->HasKey(FloorCash::kKey));
    for (const Step& s : steps) {
        if (s.n == kCollect)
            FloorCash::Collected();
        else
            FloorCash::Owe(s.n);
        EXPECT_EQ(store->GetInt(FloorCash::kKey), s.stored) << s.what;
        EXPECT_EQ(FloorCash::Count(), s.stored) << s.what;
    }
    EXPECT_TRUE(Logged("floorcash: a sale owes -3 pickups"));
    for (int i = 0; i < 12; ++i)
        FloorCash::Collected();
    EXPECT_EQ(store->GetInt(FloorCash::kKey), 0) << "never below 0";
}

// Only a marked pickup pays the debt off; both add their 10.
TEST_F(FloorCashTest, OnlyMarkedPickupsPayTheDebtOff) {
    FloorCash::Owe(2);
    Money* marked = scene->Instantiate(*cash, {1, 0, 0}, glm::quat(1, 0, 0, 0))->GetComponent<Money>();
    scene->Instantiate(*cash, {-1, 0, 0}, glm::quat(1, 0, 0, 0));
    FloorCash::Mark(*marked);
    EXPECT_TRUE(marked->owed());
    const int64_t before = save->MyMoney();
    CollectAll();
    EXPECT_EQ(save->MyMoney(), before + 2 * Money::kValue);
    EXPECT_EQ(store->GetInt(FloorCash::kKey), 1) << "the unmarked pickup paid no debt";
}

// The next run: the owed pickups lie again, around the first bed's customer spots and clear of the bed,
// marked; collecting all of them pays 10 each and brings the count to 0.
TEST_F(FloorCashTest, ARestartLaysTheOwedCashBesideTheFirstBedAndItPays) {
    FloorCash::Owe(5);
    FloorCash::Owe(5);
    FloorCash::Collected();  // 9 still owed when the game ended
    NewScene();
    Director();
    auto bedTemplate = Resources::Load<Template>("Beds/Bed");
    ASSERT_NE(bedTemplate, nullptr);
    SceneObject* bedObject = scene->Instantiate(*bedTemplate, {4, 0, 3}, glm::quat(1, 0, 0, 0));
    Bed* bed = bedObject->GetComponent<Bed>();
    ASSERT_NE(bed, nullptr);
    bed->Init("fc1");
    // A second bed elsewhere takes none of it.
    scene->Instantiate(*bedTemplate, {-8, 0, -8}, glm::quat(1, 0, 0, 0))->GetComponent<Bed>()->Init("fc2");

    FloorCash::Restore(*scene);
    const std::vector<Money*> lying = Lying();
    ASSERT_EQ(lying.size(), 9u);
    std::vector<glm::vec3> spots;
    for (const Ref<BedPos>& p : bed->aroundpos)
        spots.push_back(p->transform().position());
    ASSERT_FALSE(spots.empty());
    for (Money* m : lying) {
        EXPECT_TRUE(m->owed());
        const glm::vec3 at = m->transform().position();
        float nearest = 1e9f;
        for (const glm::vec3& s : spots)
            nearest = std::min(nearest, glm::distance(glm::vec2(at.x, at.z), glm::vec2(s.x, s.z)));
        EXPECT_LT(nearest, 1.2f) << "beside a customer spot";
        EXPECT_GT(glm::distance(glm::vec2(at.x, at.z), glm::vec2(4, 3)), 1.6f) << "clear of the bed";
        EXPECT_NEAR(at.y, 0.0f, 0.05f) << "on the floor";
    }
    EXPECT_EQ(store->GetInt(FloorCash::kKey), 9) << "laying them out owes nothing more";
    Steps(20);
    EXPECT_EQ(Lying().size(), 9u) << "they lie still";

    const int64_t before = save->MyMoney();
    CollectAll();
    EXPECT_EQ(save->MyMoney(), before + 90);
    EXPECT_EQ(store->GetInt(FloorCash::kKey), 0);
    EXPECT_TRUE(Lying().empty());
}

// Without a bed the cash lies before the counter, each pickup clear of the others.
TEST_F(FloorCashTest, WithoutABedTheCashLiesBeforeTheCounter) {
    FloorCash::Owe(3);
    SceneObject* shop = scene->CreateObject("Shop");
    scene->CreateObject("Counter", &shop->transform())->transform().SetPosition({2, 0.5f, 6});
    FloorCash::Restore(*scene);
    const std::vector<Money*> lying = Lying();
    ASSERT_EQ(lying.size(), 3u);
    for (Money* m : lying) {
        const glm::vec3 at = m->transform().position();
        EXPECT_LT(glm::distance(glm::vec2(at.x, at.z), glm::vec2(2, 4.5f)), 1.2f);
        for (Money* other : lying)
            if (other != m) {
                EXPECT_GT(glm::distance(at, other->transform().position()), 0.3f);
            }
    }
}

// A count no game writes is loud, names the key, and is set to what is laid out; the money stays.
TEST_F(FloorCashTest, ADamagedCountIsReportedAndClamped) {
    struct Case {
        const char* what;
        void (*write)(PrefsStore&);
        size_t laid;
        int32_t stored;
        const char* logged;
    };
    const Case cases[] = {
        {"negative", [](PrefsStore& s) { s.SetInt("floorcash", -40); }, 0, 0, "\"floorcash\" holds -40"},
        {"huge", [](PrefsStore& s) { s.SetInt("floorcash", 2000000000); }, FloorCash::kMaxRestored,
         FloorCash::kMaxRestored, "\"floorcash\" holds 2000000000, outside 0 to 1000"},
        {"a count as text", [](PrefsStore& s) { s.SetString("floorcash", "12"); }, 12, 12,
         "\"floorcash\" is not an int; read as the count 12"},
        {"text", [](PrefsStore& s) { s.SetString("floorcash", "twelve"); }, 0, 0,
         "\"floorcash\" is not an int; read as 0"},
        {"huge text", [](PrefsStore& s) { s.SetString("floorcash", "99999999999"); }, FloorCash::kMaxRestored,
         FloorCash::kMaxRestored, "\"floorcash\" holds 99999999999, outside 0 to 1000"},
    };
    Log::SetQuiet(true);
    for (const Case& c : cases) {
        NewScene();
        Director();
        Log::ClearRecent();
        c.write(*store);
        const std::string money = store->GetString("Money");
        FloorCash::Restore(*scene);
        EXPECT_TRUE(Logged(c.logged)) << c.what;
        EXPECT_EQ(Lying().size(), c.laid) << c.what;
        EXPECT_EQ(store->GetInt(FloorCash::kKey), c.stored) << c.what;
        EXPECT_EQ(store->Find(FloorCash::kKey)->kind, PrefKind::Int) << c.what;
        EXPECT_EQ(store->GetString("Money"), money) << c.what;
    }
}

}  // namespace
}  // namespace cattery::test
