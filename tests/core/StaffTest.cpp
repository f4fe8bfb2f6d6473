// The staff counters on the economy: first-run keys, the panel's labels and price colours over the
// counters and the money, the purchases (paid, refused, at the maximum), the helpers recreated one every
// 0.1 s at start-up, and the panel's component raising its refusal event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameTestSupport.h"
#include "app/Registration.h"
#include "core/HelperAI.h"
#include "core/HrPanel.h"
#include "platform/scene/SceneLoader.h"
#include "platform/ui/Text.h"

namespace cattery {
namespace {

using test::Director;

// Exercises staff hiring and upgrades through SaveManager, whose methods share the counters and
// money kept in PlayerPrefs. The fixture assigns labels, spawn point and helper template before
// the director goes live; a test then sets the store, refreshes the panel or buys, and reads back
// store, labels and helpers in the scene. The order matters: counters stored before the director's
// first frame make start-up recreate that many helpers, while counters stored later have no
// helpers behind them. Red marks a price the money does not cover, black one it does.
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlack{0, 0, 0, 1};

// Counts the calls of its bound method: the refusal event's listener.
struct RefusalCounter : Component {
    int calls = 0;
    void Heard() { ++calls; }
    static void Describe(TypeInfo<RefusalCounter>&) {}
};

// The first three show the state reached, the Up ones the price of the next step.
struct Labels {
    Text* num;
    Text* speed;
    Text* carry;
    Text* numUp;
    Text* speedUp;
    Text* carryUp;
};

class StaffTest : public test::GameTest {
protected:
    // The director with the panel's six labels, a spawn point and a helper template (a HelperAI only).
    Director MakeStaffDirector() {
        Director d = StageDirector();
        auto label = [&](const char* name) { return Stage(name)->AddComponent<Text>(); };
        labels = {label("Num"),   label("Speed"),   label("Carry"),
                  label("NumUp"), label("SpeedUp"), label("CarryUp")};
        d.save->helperNumText = labels.num;
        d.save->helperSpeedText = labels.speed;
        d.save->helperCarryText = labels.carry;
        d.save->helperNumUpText = labels.numUp;
        d.save->helperSpeedUpText = labels.speedUp;
        d.save->helperCarryUpText = labels.carryUp;
        SceneObject* spawn = Stage("Spawn");
        spawn->transform().SetPosition({3, 0, -2});
        d.save->heplerSpawn = spawn;
        // The template's JSON names its components by type, so the types are registered before it
        // is parsed.
        RegisterAllTypes();
        d.save->helper = SceneLoader::LoadTemplateFromString(
            R"({"name": "helper", "rotation": [0, 90, 0],
                "components": [{"type": "HelperAI"}, {"type": "AvoidanceAgent"}, {"type": "Seeker"},
                               {"type": "RVOController"}]})",
            "helper.json", "Staff/helper");
        GoLive();
        return d;
    }
    std::vector<HelperAI*> Helpers() const {
        std::vector<HelperAI*> out;
        for (SceneObject* o : scene->roots())
            if (HelperAI* h = o->GetComponent<HelperAI>()) out.push_back(h);
        return out;
    }
    // A later run's store (the first-run groups are there).
    void Store(int num, int speed, int carry, const std::string& money) {
        // Makes a manager created afterwards take this as a later run, so that it does not
        // overwrite the money with the first-run value.
        PlayerPrefs::SetInt("Level", 1);
        PlayerPrefs::SetInt("helpernum", num);
        PlayerPrefs::SetInt("helperspeed", speed);
        PlayerPrefs::SetInt("helpercarry", carry);
        PlayerPrefs::SetString("Money", money);
    }
    Labels labels{};
};

TEST_F(StaffTest, CreationWritesTheCountersOnceAndTheFirstPanelShowsThem) {
    Director d = MakeStaffDirector();
    EXPECT_EQ(PlayerPrefs::GetInt("helpernum"), 0);
    // The default of -1 tells a written 1 from a missing key.
    EXPECT_EQ(PlayerPrefs::GetInt("helperspeed", -1), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("helpercarry", -1), 1);
    d.save->UpdateHrPanel();
    EXPECT_EQ(labels.num->text, "0/5");
    EXPECT_EQ(labels.speed->text, "Level 1");
    EXPECT_EQ(labels.carry->text, "Level 1");
    EXPECT_EQ(labels.numUp->text, "800");
    EXPECT_EQ(labels.speedUp->text, "700");
    EXPECT_EQ(labels.carryUp->text, "1.5K");
    for (Text* t : {labels.numUp, labels.speedUp, labels.carryUp})
        EXPECT_EQ(t->color, kRed) << t->text << " with 200 money";

    // A later run keeps what the store says.
    Store(3, 4, 2, "10");
    // Run again by hand over the new store to stand for the next start; it must not put the
    // counters back to 0 and 1.
    d.save->Awake();
    EXPECT_EQ(PlayerPrefs::GetInt("helpernum"), 3);
    EXPECT_EQ(PlayerPrefs::GetInt("helperspeed"), 4);
}

struct PanelCase {
    const char* name;
    int num, speed, carry;
    const char* money;
    const char* numText;
    const char* speedText;
    const char* carryText;
    const char* numUp;
    const char* speedUp;
    const char* carryUp;
    // Red follows the money alone, even at the maximum: speed 5 with 5000 stays black, while
    // everything at the maximum with 0 is red.
    bool numRed, speedRed, carryRed;
};

// The expected prices fit a base times the counter plus one: 800 for a hire, 350 for speed, 750
// for carry. With one helper the next costs 800 * 2 = 1600, so 1599 leaves it red; speed 2 gives
// 350 * 3 = 1050, shown as 1.1K by the one-decimal rounding. At the maximum the state reads -Max-
// but a price is still shown, 800 * 6 = 4800 for five helpers.
TEST_F(StaffTest, PanelLabelsAndPriceColoursOverCountersAndMoney) {
    const PanelCase cases[] = {
        {"first run", 0, 1, 1, "200", "0/5", "Level 1", "Level 1", "800", "700", "1.5K", true, true, true},
        {"exactly affordable", 0, 1, 1, "800", "0/5", "Level 1", "Level 1", "800", "700", "1.5K", false,
         false, true},
        {"one short", 1, 2, 2, "1599", "1/5", "Level 2", "Level 2", "1.6K", "1.1K", "2.3K", true, false,
         true},
        {"mid game", 2, 3, 4, "3750", "2/5", "Level 3", "Level 4", "2.4K", "1.4K", "3.8K", false, false,
         false},
        {"speed at max", 0, 5, 1, "5000", "0/5", "-Max-", "Level 1", "800", "2.1K", "1.5K", false, false,
         false},
        {"all at max", 5, 5, 5, "0", "-Max-", "-Max-", "-Max-", "4.8K", "2.1K", "4.5K", true, true, true},
        {"four helpers", 4, 1, 1, "4000", "4/5", "Level 1", "Level 1", "4K", "700", "1.5K", false, false,
         false},
    };
    Director d = MakeStaffDirector();
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.name);
        Store(c.num, c.speed, c.carry, c.money);
        d.save->UpdateHrPanel();
        EXPECT_EQ(labels.num->text, c.numText);
        EXPECT_EQ(labels.speed->text, c.speedText);
        EXPECT_EQ(labels.carry->text, c.carryText);
        EXPECT_EQ(labels.numUp->text, c.numUp);
        EXPECT_EQ(labels.speedUp->text, c.speedUp);
        EXPECT_EQ(labels.carryUp->text, c.carryUp);
        EXPECT_EQ(labels.numUp->color, c.numRed ? kRed : kBlack);
        EXPECT_EQ(labels.speedUp->color, c.speedRed ? kRed : kBlack);
        EXPECT_EQ(labels.carryUp->color, c.carryRed ? kRed : kBlack);
    }
}

struct BuyCase {
    const char* name;
    void (SaveManager::*buy)();
    const char* key;
    int counter;
    const char* money;
    int counterAfter;
    const char* moneyAfter;
    int helpersMade;
};

// A purchase goes through when the money covers the price, equality included, and the counter is
// below 5; otherwise counter, money and scene stay as they were. Speed from 4 costs 350 * 5 =
// 1750, so 2000 leaves 250. Upgrades add no helper to the scene.
TEST_F(StaffTest, PurchasesPayRaiseTheCounterAndHireAtTheSpawnPoint) {
    const BuyCase cases[] = {
        {"hire at exactly the price", &SaveManager::HR_点击雇佣, "helpernum", 0, "800", 1, "0", 1},
        {"hire one short", &SaveManager::HR_点击雇佣, "helpernum", 1, "1599", 1, "1599", 0},
        {"fifth hire", &SaveManager::HR_点击雇佣, "helpernum", 4, "4000", 5, "0", 1},
        {"hire at max", &SaveManager::HR_点击雇佣, "helpernum", 5, "99999", 5, "99999", 0},
        {"speed 4 to 5", &SaveManager::HR_点击升级速度, "helperspeed", 4, "2000", 5, "250", 0},
        {"speed at max", &SaveManager::HR_点击升级速度, "helperspeed", 5, "99999", 5, "99999", 0},
        {"carry 1 to 2", &SaveManager::HR_点击升级搬运, "helpercarry", 1, "1500", 2, "0", 0},
        {"carry too dear", &SaveManager::HR_点击升级搬运, "helpercarry", 3, "2999", 3, "2999", 0},
    };
    for (const BuyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a scene without the helpers hired by the one before, since the count
        // below takes in the whole scene.
        Restart();
        Director d = MakeStaffDirector();
        Frame();
        ASSERT_TRUE(Helpers().empty());
        // Set after the first frame: start-up has by then seen a count of 0, so helpers found
        // later come from the purchase alone.
        Store(0, 1, 1, c.money);
        PlayerPrefs::SetInt(c.key, c.counter);
        (d.save->*c.buy)();
        EXPECT_EQ(PlayerPrefs::GetInt(c.key), c.counterAfter);
        EXPECT_EQ(PlayerPrefs::GetString("Money"), c.moneyAfter);
        const std::vector<HelperAI*> made = Helpers();
        ASSERT_EQ(static_cast<int>(made.size()), c.helpersMade);
        for (HelperAI* h : made) {
            EXPECT_EQ(h->transform().position(), glm::vec3(3, 0, -2));
            EXPECT_NEAR(h->transform().eulerAngles().y, 90.0f, 1e-3f) << "the template's own rotation";
            // The index counts helpers made in this scene, not the stored number: the fifth hire
            // starts from a stored 4 with no helpers present, so it gets 0 too.
            EXPECT_EQ(h->index, 0);
        }
    }
}

TEST_F(StaffTest, HireAtExactlyThePriceShowsTheNextStep) {
    Store(0, 1, 1, "800");
    Director d = MakeStaffDirector();
    Frame();
    // No UpdateHrPanel call follows, so the purchase itself must refresh the panel and the money
    // counter. With 0 left, the next price of 1600 is red.
    d.save->HR_点击雇佣();
    EXPECT_EQ(d.save->MyMoney(), 0);
    EXPECT_EQ(labels.num->text, "1/5");
    EXPECT_EQ(labels.numUp->text, "1.6K");
    EXPECT_EQ(labels.numUp->color, kRed);
    EXPECT_EQ(d.moneyText->text, "0");
}

TEST_F(StaffTest, StartUpRecreatesTheHiredHelpersOneEveryTenthOfASecond) {
    Store(3, 1, 1, "0");
    MakeStaffDirector();
    EXPECT_TRUE(Helpers().empty()) << "not at creation";
    // Frames of 0.02 s: the first before the first frame's updates, then at 0.1 s and 0.2 s.
    std::vector<size_t> counts;
    for (int i = 0; i < 15; ++i) {
        Frame();
        counts.push_back(Helpers().size());
    }
    // 0.1 s is five frames of 0.02 s, so a new helper appears at frames 1, 6 and 11.
    const std::vector<size_t> expected = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3};
    EXPECT_EQ(counts, expected);
    std::vector<int32_t> indices;
    for (HelperAI* h : Helpers())
        indices.push_back(h->index);
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(PlayerPrefs::GetInt("helpernum"), 3) << "recreating buys nothing";
}

// Both causes of refusal are covered, too little money and a counter at the maximum. The first
// hire takes 800 of 1000, which leaves 200 against the 1600 of the second.
TEST_F(StaffTest, PanelRaisesItsRefusalOnlyWhenThePurchaseDidNotHappen) {
    Store(0, 4, 1, "1000");
    MakeStaffDirector();
    Frame();
    SceneObject* panelObject = scene->CreateObject("StaffPanel");
    auto* panel = panelObject->AddComponent<HrPanel>();
    auto* counter = scene->CreateObject("Sound")->AddComponent<RefusalCounter>();
    panel->onRefused.AddListener(counter, &RefusalCounter::Heard);

    panel->Hire();  // 800 of 1000
    EXPECT_EQ(counter->calls, 0);
    EXPECT_EQ(PlayerPrefs::GetInt("helpernum"), 1);
    panel->Hire();  // 1600 of 200
    EXPECT_EQ(counter->calls, 1);
    PlayerPrefs::SetString("Money", "100000");
    panel->Speed();  // 4 to 5
    EXPECT_EQ(counter->calls, 1);
    panel->Speed();  // at the maximum
    EXPECT_EQ(counter->calls, 2);
    panel->Carry();
    EXPECT_EQ(counter->calls, 2);

    // Shown again, it refreshes the labels; the close button and the toggle switch it.
    labels.num->text.clear();
    panel->Close();
    EXPECT_FALSE(panelObject->activeSelf());
    panel->Toggle();
    EXPECT_TRUE(panelObject->activeSelf());
    // The text was cleared above, so this value can come only from the refresh on being shown
    // again.
    EXPECT_EQ(labels.num->text, "1/5");
    panel->Toggle();
    EXPECT_FALSE(panelObject->activeSelf());
}

}  // namespace
}  // namespace cattery
