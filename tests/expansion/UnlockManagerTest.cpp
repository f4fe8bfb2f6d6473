// Unlock zones in a small shop loaded from scene data: the payment steps, the saved paid amount across
// restarts, the turn into a bed or a room (at start-up for earlier runs, with the pop-in in play), the
// price label on the "UIRoot2" root, and a player with two colliders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/GameTestSupport.h"
#include "app/Registration.h"
#include "customers/CustomerManager.h"
#include "expansion/UnlockManager.h"
#include "expansion/UnlockUI.h"
#include "pets/Bed.h"
#include "pets/PetRoom.h"
#include "platform/core/Log.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneLoader.h"
#include "platform/ui/Canvas.h"

namespace cattery {
namespace {

// The director, the managers it reaches, a camera, the label root, a player and two zones: a room zone
// "Shop/Zones/Room" and a bed zone that is the first room's reveal part, "Shop/Reveal/Room1".
constexpr const char* kScene = R"({
  "name": "zones",
  "objects": [
    { "name": "GameManager",
      "components": [
        { "type": "GameManager", "bedManager": { "ref": "BedManager" },
          "customerManager": { "ref": "CustomerManager" } },
        { "type": "SaveManager" },
        { "type": "UnlockRoomManager", "part0": { "ref": "Shop/Reveal/Room1" },
          "part1": { "ref": "Shop/Reveal/Room3" }, "part2": { "ref": "Shop/Reveal/Room5" },
          "part00": { "ref": "Shop/Reveal/Bed1" } } ] },
    { "name": "BedManager", "components": [ { "type": "BedManager" } ] },
    { "name": "CustomerManager", "components": [ { "type": "CustomerManager" } ] },
    { "name": "Main Camera", "tag": "MainCamera", "position": [0, 12, -10], "rotation": [50, 0, 0],
      "components": [ { "type": "Camera", "fieldOfView": 50 } ] },
    { "name": "UIRoot", "tag": "UIRoot2",
      "components": [ { "type": "Canvas", "size": [720, 1280] }, { "type": "RectTransform" } ],
      "children": [ { "name": "Panel", "components": [ { "type": "RectTransform" }, { "type": "Image" } ] } ] },
    { "name": "Player", "tag": "Player", "position": [0, 0, -30],
      "components": [ { "type": "SphereCollider", "radius": 0.3, "center": [0, 0.5, 0] } ] },
    { "name": "Shop",
      "children": [
        { "name": "Zones", "position": [1, 0, 2], "rotation": [0, 90, 0],
          "children": [
            { "name": "Room", "position": [2, 0, 0], "rotation": [0, 30, 0],
              "components": [
                { "type": "UnlockManager", "savestr": "room1", "needVale": @PRICE@, "解锁次数": @STEPS@,
                  "petroom": { "template": "Test/Room" }, "unlockuiPrefab": { "template": "Test/Label" },
                  "unlockEfx": { "template": "Test/Efx" } },
                { "type": "BoxCollider", "isTrigger": true, "center": [0, 1, 0], "size": [2.4, 2, 2.4] } ] } ] },
        { "name": "Reveal",
          "children": [
            { "name": "Room1", "position": [-6, 0, 3], "rotation": [0, -45, 0],
              "components": [
                { "type": "UnlockManager", "isbed": true, "savestr": "bed1", "needVale": 80,
                  "petroom": { "template": "Test/Bed" }, "unlockuiPrefab": { "template": "Test/Label" },
                  "unlockEfx": { "template": "Test/Efx" } },
                { "type": "BoxCollider", "isTrigger": true, "center": [0, 1, 0], "size": [2.4, 2, 2.4] } ] },
            { "name": "Room3", "active": false }, { "name": "Room5", "active": false },
            { "name": "Bed1", "active": false } ] } ] }
  ]
})";

// The zone's room. It carries no savestr of its own, so the zone has to hand its own over. The
// scale of 1.5 is deliberately not 1: it shows whether a room was popped in, which ends at 1, or
// restored at start-up, which keeps 1.5.
constexpr const char* kRoom = R"({
  "name": "NewRoom",
  "scale": [1.5, 1.5, 1.5],
  "components": [
    { "type": "PetRoom", "petpos1": { "ref": "Father" }, "petpos2": { "ref": "Mother" },
      "lookCamPos": { "ref": "LookCamPos" }, "babycatpool": { "ref": "Pool" }, "母屁股位置": { "ref": "Mother" } },
    { "type": "BoxCollider", "isTrigger": true, "center": [0, 1, 0], "size": [4, 2, 3] } ],
  "children": [ { "name": "Father" }, { "name": "Mother" }, { "name": "LookCamPos" }, { "name": "Pool" } ]
})";

// The zone's bed, with eight spots. Its scale of 2 lets a test tell that the bed was set to 1 when
// it was made, unlike a room restored at start-up.
constexpr const char* kBed = R"({
  "name": "NewBed", "tag": "Bed",
  "scale": [2, 2, 2],
  "components": [
    { "type": "Bed", "maxPets": 8, "catpos": { "ref": "catpos" }, "centerlook": { "ref": "catpos" },
      "aroundpos": [ { "ref": "s0" }, { "ref": "s1" }, { "ref": "s2" }, { "ref": "s3" },
                     { "ref": "s4" }, { "ref": "s5" }, { "ref": "s6" }, { "ref": "s7" } ] },
    { "type": "BoxCollider", "isTrigger": true, "center": [0, 1, 0], "size": [3, 2, 3] } ],
  "children": [ { "name": "catpos" },
    { "name": "s0", "components": [ { "type": "BedPos" } ] }, { "name": "s1", "components": [ { "type": "BedPos" } ] },
    { "name": "s2", "components": [ { "type": "BedPos" } ] }, { "name": "s3", "components": [ { "type": "BedPos" } ] },
    { "name": "s4", "components": [ { "type": "BedPos" } ] }, { "name": "s5", "components": [ { "type": "BedPos" } ] },
    { "name": "s6", "components": [ { "type": "BedPos" } ] }, { "name": "s7", "components": [ { "type": "BedPos" } ] } ]
})";

// The price label. Its pivot at the bottom middle is the point the label test measures, and the
// fill starts empty, so a filled bar can only come from the zone.
constexpr const char* kLabel = R"({
  "name": "Label",
  "components": [
    { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0.5, 0], "sizeDelta": [180, 200] },
    { "type": "UnlockUI", "cashObj": { "ref": "Cash" }, "textMesh": { "ref": "Price" }, "fill": { "ref": "Fill" } } ],
  "children": [
    { "name": "Cash", "components": [ { "type": "RectTransform" } ] },
    { "name": "Price", "components": [ { "type": "RectTransform" }, { "type": "Text" } ] },
    { "name": "Fill", "components": [ { "type": "RectTransform" }, { "type": "Image", "fillMethod": 5, "fillAmount": 0 } ] } ]
})";

// Puts numbers in place of the two markers, each seven characters long. Both must be present in
// the scene text, or replace() throws. Only the room zone takes them; the bed zone has a fixed
// price of 80.
std::string SceneWith(int64_t price, int32_t steps) {
    std::string s = kScene;
    s.replace(s.find("@PRICE@"), 7, std::to_string(price));
    s.replace(s.find("@STEPS@"), 7, std::to_string(steps));
    return s;
}

class UnlockManagerTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        RegisterAllTypes();
        AddTemplates();
    }

    // The paths are the ones the zones name in the scene data, so they must be registered before a
    // scene is loaded. This is also called after a restart, when the resources have to be set up
    // anew.
    void AddTemplates() {
        for (auto [path, json] : {std::pair{"Test/Room", kRoom},
                                  {"Test/Bed", kBed},
                                  {"Test/Label", kLabel},
                                  {"Test/Efx", R"({ "name": "Efx" })"}})
            Resources::Add<Template>(path, SceneLoader::LoadTemplateFromString(json, path, path));
    }

    // Saved values are read while the scene loads, so a test writes its PlayerPrefs before this
    // call. The defaults make a step of 100 / 10 = 10.
    void Load(int64_t price = 100, int32_t steps = 10) {
        SceneLoader::LoadSceneFromString(*scene, SceneWith(price, steps), "zones.json");
    }

    // A new run on the same store: what the game finds after a restart.
    void Relaunch(int64_t price = 100, int32_t steps = 10) {
        // The scene goes first, since its objects live in the world reset next. The store is kept
        // and handed to the new world, so only saved values survive, and pointers from before the
        // call are no longer valid.
        scene.reset();
        world.reset();
        world.emplace(store.get());
        SetUpResources();
        scene = std::make_unique<Scene>();
        Load(price, steps);
    }
    void SetUpResources() {
        Resources::SetSearchPaths({});
        RegisterSpriteLoader();
        AddTemplates();
    }

    SceneObject* Find(const char* path) const { return scene->Find(path); }
    // Null once the zone has turned into its room, which the tests use as the sign of an unlock.
    // Look it up again after frames that may have finished the payment.
    UnlockManager* RoomZone() const {
        SceneObject* o = Find("Shop/Zones/Room");
        return o ? o->GetComponent<UnlockManager>() : nullptr;
    }
    UnlockManager* BedZone() const {
        SceneObject* o = Find("Shop/Reveal/Room1");
        return o ? o->GetComponent<UnlockManager>() : nullptr;
    }
    void PlacePlayer(const glm::vec3& p) { Find("Player")->transform().SetPosition(p); }
    // The zone's own position is the middle of its trigger across the floor, so the player's
    // collider is well inside.
    void PlacePlayerIn(const UnlockManager& zone) { PlacePlayer(zone.transform().position()); }

    // Runs frames until the zone is gone or the money stops moving for a while; returns each charge.
    std::vector<int64_t> PayWhileInside(int maxFrames = 400) {
        // Each charge is the drop in money over one frame, so steps are told apart only while at
        // most one falls in a frame. Thirty frames (0.6 s) without a change end the loop, which
        // covers a paid zone as well as an empty purse; maxFrames bounds the rest.
        std::vector<int64_t> charges;
        int still = 0;
        for (int i = 0; i < maxFrames && still < 30; ++i) {
            const int64_t before = SaveManager::instance->MyMoney();
            Frame();
            const int64_t after = SaveManager::instance->MyMoney();
            if (after != before) {
                charges.push_back(before - after);
                still = 0;
            } else {
                ++still;
            }
        }
        return charges;
    }

    // Null while the zone has no label, as for a bed zone that has not been shown yet.
    UnlockUI* LabelOf(const UnlockManager& zone) const {
        return zone.unlockuiLabel ? zone.unlockuiLabel->GetComponent<UnlockUI>() : nullptr;
    }
    // The labels under the root, shown or not.
    std::vector<SceneObject*> Labels() const {
        std::vector<SceneObject*> out;
        for (Transform* t : Find("UIRoot")->transform().children())
            if (t->sceneObject().GetComponent<UnlockUI>()) out.push_back(&t->sceneObject());
        return out;
    }
    // Finds what a zone turned into by the template's name. The new object takes the zone's place
    // under the zone's parent, so both parents are searched: Zones for the room, Reveal for the
    // bed.
    SceneObject* Made(const char* name) const {
        for (Transform* t : Find("Shop/Zones")->transform().children())
            if (t->sceneObject().name == name) return &t->sceneObject();
        for (Transform* t : Find("Shop/Reveal")->transform().children())
            if (t->sceneObject().name == name) return &t->sceneObject();
        return nullptr;
    }
};

// One payment run. paidBefore is the stored text from an earlier run, charges the expected drops
// in order, and fill the paid share of the price, earlier payments included.
struct PaymentCase {
    const char* name;
    int64_t price;
    int32_t steps;
    int64_t money;
    const char* paidBefore;
    std::vector<int64_t> charges;
    const char* shown;  // the label's text afterwards; "" once the zone is gone
    float fill;
    bool unlocked;
};

// GoogleTest calls this to print the parameter, so a failure shows the case's name instead of the
// struct's raw bytes.
void PrintTo(const PaymentCase& c, std::ostream* os) {
    *os << c.name;
}

class Payments : public UnlockManagerTest, public ::testing::WithParamInterface<PaymentCase> {};

TEST_P(Payments, DrainTheMoneyInStepsAndTurnTheZoneWhenPaid) {
    const PaymentCase& c = GetParam();
    PlayerPrefs::SetInt("Level", 1);
    // The three values are set before loading because the save manager and the zone take their
    // state from them.
    PlayerPrefs::SetString("Money", std::to_string(c.money));
    PlayerPrefs::SetString("currBuildValue_room1", c.paidBefore);
    Load(c.price, c.steps);
    UnlockManager* zone = RoomZone();
    ASSERT_NE(zone, nullptr);
    Frame();
    UnlockUI* label = LabelOf(*zone);
    ASSERT_NE(label, nullptr);
    // Place and angles are copied while the zone still exists; after the last charge there is no
    // zone left to ask.
    const glm::vec3 at = zone->transform().position();
    const glm::vec3 angles = zone->transform().eulerAngles();
    // The label hangs under the UI root and not under the zone, so it outlives the zone. That is
    // why its fill can still be read after an unlock, when it is only hidden.
    Ref<SceneObject> labelObject = zone->unlockuiLabel;

    PlacePlayerIn(*zone);
    EXPECT_EQ(PayWhileInside(), c.charges);

    // Money lost and amount stored must both match the sum of the charges. With 25 to spend, 10 +
    // 10 + 5 leaves 0 in the purse and "25" in the store, so $75 is still to pay.
    int64_t charged = 0;
    for (int64_t x : c.charges)
        charged += x;
    EXPECT_EQ(SaveManager::instance->MyMoney(), c.money - charged);
    EXPECT_EQ(PlayerPrefs::GetString("currBuildValue_room1"),
              std::to_string(std::stoll(c.paidBefore) + charged));
    EXPECT_FLOAT_EQ(label->fill->fillAmount, c.fill);
    SceneObject* room = Made("NewRoom");
    if (c.unlocked) {
        EXPECT_EQ(RoomZone(), nullptr) << "the zone is gone";
        EXPECT_FALSE(labelObject->activeSelf()) << "its label is hidden";
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(room->GetComponent<PetRoom>()->savestr, "room1");
        EXPECT_NEAR(glm::distance(room->transform().position(), at), 0.0f, 1e-4f);
        const glm::vec3 turned = room->transform().eulerAngles();
        // Angles are compared modulo a full turn: 359.9995 and 0 differ by a hair, not by 360. The
        // zone's parent is turned 90 degrees and the zone another 30, so a room that took only the
        // local angle would fail.
        EXPECT_NEAR(std::remainder(turned.y - angles.y, 360.0f), 0.0f, 1e-3f);
        EXPECT_EQ(GameManager::instance->unlockcount, 1);
        // The same key a restart reads to show the revealed parts again, so it has to be written
        // in play.
        EXPECT_EQ(PlayerPrefs::GetInt("un0"), 1);
        EXPECT_TRUE(Find("Shop/Reveal/Room1")->activeSelf()) << "the first room reveals the bed zone";
    } else {
        EXPECT_EQ(label->textMesh->text, c.shown);
        EXPECT_NE(RoomZone(), nullptr);
        EXPECT_EQ(room, nullptr);
        EXPECT_EQ(GameManager::instance->unlockcount, 0);
    }
}

// The step is the price divided by the number of steps, cut to a whole number. 100 in 3 steps
// gives 33, and after three charges the 1 left goes as a fourth. The names become part of the test
// names, so they must stay unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Zone, Payments,
    ::testing::Values(
        PaymentCase{
            "TenStepsOfTen", 100, 10, 1000, "0", {10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, "", 1.0f, true},
        // 10 is not below the 5 left, so the whole rest goes in one charge; then payment waits for money.
        PaymentCase{"RunsOutOfMoney", 100, 10, 25, "0", {10, 10, 5}, "$75", 0.25f, false},
        PaymentCase{"ThirdsThenTheRemainder", 100, 3, 1000, "0", {33, 33, 33, 1}, "", 1.0f, true},
        PaymentCase{"RemainderBelowAStep", 100, 10, 50, "95", {5}, "", 1.0f, true},
        // A step of 0.5 truncates to 0; a full step of 1 still pays the price.
        PaymentCase{"PriceBelowItsSteps", 5, 10, 1000, "0", {1, 1, 1, 1, 1}, "", 1.0f, true},
        PaymentCase{"NoMoney", 100, 10, 0, "0", {}, "$100", 0.0f, false}),
    [](const ::testing::TestParamInfo<PaymentCase>& i) { return std::string(i.param.name); });

TEST_F(UnlockManagerTest, ARestartInTheMiddleShowsWhatIsLeftAndContinuesFromThere) {
    PlayerPrefs::SetInt("Level", 1);
    // Enough for exactly six steps of 10, which stops the payment at 60 of 100.
    PlayerPrefs::SetString("Money", "60");
    Load();
    Frame();
    PlacePlayerIn(*RoomZone());
    EXPECT_EQ(PayWhileInside(), (std::vector<int64_t>{10, 10, 10, 10, 10, 10}));
    PlacePlayer({0, 0, -30});
    Frame();

    Relaunch();
    Frame();
    // Looked up afresh, as the zone and label of the first run went with their scene. $40 is 100
    // less the stored 60, and the bar starts at 60 / 100.
    UnlockManager* zone = RoomZone();
    ASSERT_NE(zone, nullptr);
    UnlockUI* label = LabelOf(*zone);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textMesh->text, "$40");
    EXPECT_FLOAT_EQ(label->fill->fillAmount, 0.6f);
    EXPECT_EQ(label->sceneObject().transform().parent(), &Find("UIRoot")->transform());
    EXPECT_EQ(Find("UIRoot")->transform().children().front(), &label->transform())
        << "drawn under the panels beside it";

    // The purse was emptied in the first run, so this makes 100; the four remaining charges leave
    // 60.
    SaveManager::instance->UpdateMoney(100);
    PlacePlayerIn(*zone);
    EXPECT_EQ(PayWhileInside(), (std::vector<int64_t>{10, 10, 10, 10}));
    EXPECT_EQ(SaveManager::instance->MyMoney(), 60);
    EXPECT_EQ(PlayerPrefs::GetString("currBuildValue_room1"), "100");
    EXPECT_NE(Made("NewRoom"), nullptr);
}

TEST_F(UnlockManagerTest, ABedZonePaidEarlierTurnsIntoItsBedWhenTheRevealShowsIt) {
    // The room was paid in an earlier run, and with it the bed zone it revealed.
    PlayerPrefs::SetString("currBuildValue_room1", "100");
    PlayerPrefs::SetString("currBuildValue_bed1", "80");
    // Only the first room counts as opened, so the reveal shows the bed zone at start-up and
    // leaves the later parts alone.
    PlayerPrefs::SetInt("un0", 1);
    PlayerPrefs::SetInt("un1", 0);
    PlayerPrefs::SetInt("un2", 0);
    Load();
    Frame();

    EXPECT_EQ(BedZone(), nullptr);
    SceneObject* bed = Made("NewBed");
    ASSERT_NE(bed, nullptr) << "the bed stands in the zone's place";
    EXPECT_EQ(bed->GetComponent<Bed>()->savestr, "bed1");
    EXPECT_EQ(bed->transform().parent(), &Find("Shop/Reveal")->transform());
    EXPECT_NEAR(glm::distance(bed->transform().position(), glm::vec3(-6, 0, 3)), 0.0f, 1e-4f);
    // A turn of -45 degrees may be read back as 315. Adding 45 gives 0 or 360, and the remainder
    // is 0 for both.
    EXPECT_NEAR(std::remainder(bed->transform().eulerAngles().y + 45.0f, 360.0f), 0.0f, 1e-3f);
    EXPECT_EQ(bed->transform().localScale(), glm::vec3(1.0f)) << "no pop-in at start-up";
    // Restoring a paid room must bring the count to one, not add to it a second time. Beds have a
    // count of their own.
    EXPECT_EQ(GameManager::instance->unlockcount, 1);
    EXPECT_EQ(GameManager::instance->unlockcount2, 1);
    EXPECT_EQ(PlayerPrefs::GetInt("uns0"), 1);
    EXPECT_TRUE(Find("Shop/Reveal/Bed1")->activeSelf()) << "the first bed's part is shown again";
    EXPECT_TRUE(GameManager::instance->customerManager->canSpawnCus);
    EXPECT_EQ(scene->Find("Efx"), nullptr);
    // Holds for hidden labels as well as for none at all, so the test does not fix whether a paid
    // zone ever makes one.
    for (SceneObject* l : Labels())
        EXPECT_FALSE(l->activeSelf()) << "every zone is paid: no label shows";
}

TEST_F(UnlockManagerTest, ABedZoneWaitsHiddenWithoutALabelUntilTheFirstRoom) {
    PlayerPrefs::SetInt("Level", 1);
    PlayerPrefs::SetString("Money", "200");
    Load();
    Frame();
    EXPECT_FALSE(Find("Shop/Reveal/Room1")->activeSelf());
    EXPECT_EQ(PlayerPrefs::GetString("currBuildValue_bed1"), "0")
        << "its key is written at creation all the same";
    EXPECT_EQ(Labels().size(), 1u) << "only the room zone's label";
    EXPECT_FALSE(GameManager::instance->customerManager->canSpawnCus);

    PlacePlayerIn(*RoomZone());
    // The room takes 100 of the 200, which leaves enough for the bed.
    PayWhileInside();
    ASSERT_TRUE(Find("Shop/Reveal/Room1")->activeSelf());
    // The zone has only just been shown by the unlock; it gets a frame to start up and make its
    // label before this is looked for.
    Frame();
    UnlockManager* bedZone = BedZone();
    ASSERT_NE(bedZone, nullptr);
    UnlockUI* label = LabelOf(*bedZone);
    ASSERT_NE(label, nullptr) << "shown, the zone makes its label";
    EXPECT_EQ(label->textMesh->text, "$80");

    PlacePlayerIn(*bedZone);
    // The bed zone gives no step count in the scene, so its default applies: 80 is paid in ten
    // charges of 8.
    EXPECT_EQ(PayWhileInside(), (std::vector<int64_t>{8, 8, 8, 8, 8, 8, 8, 8, 8, 8}));
    EXPECT_EQ(SaveManager::instance->MyMoney(), 20) << "200 pays the room and the first bed";
    EXPECT_TRUE(GameManager::instance->customerManager->canSpawnCus);
    EXPECT_EQ(GameManager::instance->unlockcount2, 1);
}

TEST_F(UnlockManagerTest, PopInAndEffectOnlyForAnUnlockInPlay) {
    // With 90 of 100 paid and 10 in the purse, a single charge unlocks the room, so the pop-in
    // starts a few frames after the player steps in.
    PlayerPrefs::SetString("currBuildValue_room1", "90");
    PlayerPrefs::SetInt("Level", 1);
    PlayerPrefs::SetString("Money", "10");
    Load();
    Frame();
    PlacePlayerIn(*RoomZone());
    SceneObject* room = nullptr;
    // Looks again after each frame and stops at the first one that has the room; a few frames
    // later the scale would already have grown past the limit below.
    for (int i = 0; i < 20 && !(room = Made("NewRoom")); ++i)
        Frame();
    ASSERT_NE(room, nullptr);
    // Made in the last frame: it starts from nothing, then grows past its size and settles on it.
    EXPECT_LT(room->transform().localScale().x, 0.3f);
    SceneObject* efx = scene->Find("Efx");
    ASSERT_NE(efx, nullptr);
    EXPECT_NEAR(glm::distance(efx->transform().position(), room->transform().position()), 0.0f, 1e-4f);
    Ref<SceneObject> efxRef = efx;
    // The peak is kept over the whole half second because the overshoot to 1.1 is over by its end.
    // The final scale is compared exactly: the pop-in has to finish on 1, not near it.
    float largest = 0.0f;
    for (int i = 0; i < 25; ++i) {  // 0.5 s
        Frame();
        largest = std::max(largest, room->transform().localScale().x);
    }
    EXPECT_NEAR(largest, 1.1f, 0.02f);
    EXPECT_EQ(room->transform().localScale(), glm::vec3(1.0f));
    EXPECT_TRUE(efxRef) << "the effect plays for 2 s";
    // 80 frames are 1.6 s, and with the 0.5 s above that makes 2.1 s, just past the effect's life.
    for (int i = 0; i < 80; ++i)
        Frame();
    EXPECT_FALSE(efxRef) << "and is gone after them";

    // The next run finds the room paid: there it is at once, at its own scale, with no effect.
    Relaunch();
    Frame();
    room = Made("NewRoom");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->transform().localScale(), glm::vec3(1.5f)) << "a room keeps the scale it was made with";
    EXPECT_EQ(scene->Find("Efx"), nullptr);
}

TEST_F(UnlockManagerTest, ADamagedPaidAmountReadsAsNothingPaidAndIsLogged) {
    // The stored text must be a whole, non-negative number from end to end. "12x" does not pass as
    // 12 nor "1e3" as 1000, and an empty text is an error too, not a quiet zero.
    for (const char* text : {"abc", "", "12x", "1e3", "-50"}) {
        SCOPED_TRACE(std::string("stored \"") + text + "\"");
        Restart();
        SetUpResources();
        PlayerPrefs::SetInt("Level", 1);
        PlayerPrefs::SetString("Money", "10");
        PlayerPrefs::SetString("currBuildValue_room1", text);
        // Starts before the load because the damaged value is read, and reported, while the scene
        // comes up.
        LogCapture log;
        Load();
        Frame();
        EXPECT_TRUE(log.Contains("\"currBuildValue_room1\"", LogLevel::Error)) << log.All();
        UnlockUI* label = LabelOf(*RoomZone());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->textMesh->text, "$100");
        EXPECT_FLOAT_EQ(label->fill->fillAmount, 0.0f);
        PlacePlayerIn(*RoomZone());
        // The purse of 10 allows one step. The stored text then becomes "10", so the amount is
        // counted from 0 and nothing of the damaged text is kept.
        EXPECT_EQ(PayWhileInside(), (std::vector<int64_t>{10}));
        EXPECT_EQ(PlayerPrefs::GetString("currBuildValue_room1"), "10") << "paying writes a count again";
    }
}

TEST_F(UnlockManagerTest, AZoneWithoutASaveStringIsReported) {
    LogCapture log;
    // The object is kept from going live until the component is on it. The empty savestr is then
    // met when GoLive starts the zone, with the log capture already running.
    SceneObject* o = scene->CreateObject("Nameless", nullptr, false);
    o->AddComponent<UnlockManager>();
    scene->GoLive({o});
    EXPECT_TRUE(log.Contains("no savestr", LogLevel::Error)) << log.All();
}

TEST_F(UnlockManagerTest, APlayerWithTwoCollidersKeepsPayingWhileEitherIsInside) {
    PlayerPrefs::SetInt("Level", 1);
    PlayerPrefs::SetString("Money", "1000");
    // A hundred steps of 10 cannot run out in the few dozen frames below, so payments stop only
    // when the player leaves.
    Load(1000, 100);
    // A second collider 1.6 to the player's right (+x; the zone's trigger is 2.4 across, turned 120°, so
    // measured along world x it still spans at least 2.4 around its centre).
    SceneObject* player = Find("Player");
    auto* second = player->AddComponent<SphereCollider>();
    second->radius = 0.2f;
    second->center = {1.6f, 0.5f, 0.0f};
    Frame();
    const glm::vec3 c = RoomZone()->transform().position();
    // Money spent over the given number of frames. It is 0 if no step fell due, so the count must
    // be long enough to hold at least one.
    auto paysFor = [&](int frames) {
        const int64_t before = SaveManager::instance->MyMoney();
        for (int i = 0; i < frames; ++i)
            Frame();
        return before - SaveManager::instance->MyMoney();
    };
    // Puts the first collider at -0.8 and the second at +0.8 from the centre, both within the 1.2
    // that the trigger reaches at the least on either side.
    PlacePlayer(c + glm::vec3(-0.8f, 0, 0));  // both inside
    EXPECT_GT(paysFor(15), 0);
    // The first is now at -2.6, beyond even the turned box's corners at about 1.64, while the
    // second at -1.0 is still inside.
    PlacePlayer(c + glm::vec3(-2.6f, 0, 0));  // the first out, the second still in
    EXPECT_GT(paysFor(15), 0) << "one collider leaving does not stop the payments";
    PlacePlayer(c + glm::vec3(-6.0f, 0, 0));
    // Lets the zone notice that the second collider has left too, now at -4.4, before the spending
    // is measured.
    Frame();
    EXPECT_EQ(paysFor(15), 0);
    EXPECT_FALSE(RoomZone()->unlocking);
}

TEST_F(UnlockManagerTest, TheLabelFollowsItsZone90UnitsUpAndItsCashPulsesOnEachStep) {
    PlayerPrefs::SetInt("Level", 1);
    PlayerPrefs::SetString("Money", "1000");
    Load();
    Frame();
    UnlockManager* zone = RoomZone();
    UnlockUI* label = LabelOf(*zone);
    ASSERT_NE(label, nullptr);
    const Camera* cam = Camera::main(*scene);
    ASSERT_NE(cam, nullptr);
    // Where the label should stand in canvas units. The zone's screen pixels lose the canvas
    // offset and are divided by its scale; only then are the 90 units added, so the gap grows and
    // shrinks with the interface. It is computed anew at each call because the zone moves.
    auto expected = [&] {
        const glm::vec3 s = cam->WorldToScreenPoint(zone->transform().position());
        const Canvas::Fit fit = Find("UIRoot")->GetComponent<Canvas>()->FitTo(
            {static_cast<float>(cam->pixelWidth), static_cast<float>(cam->pixelHeight)});
        return (glm::vec2(s) - fit.offset) / fit.scale + glm::vec2(0.0f, 90.0f);
    };
    // The bottom middle of the label's rectangle, which is the pivot set in its template. The
    // middle of the rectangle would be off by half the label's height.
    auto pivot = [&] {
        const UiRect r = label->GetComponent<RectTransform>()->CanvasRect();
        return r.min + r.size() * glm::vec2(0.5f, 0.0f);
    };
    EXPECT_NEAR(glm::distance(pivot(), expected()), 0.0f, 0.01f);
    zone->transform().SetPosition(zone->transform().position() + glm::vec3(1.5f, 0, 1.0f));
    // A single frame must be enough: the label may not lag behind its zone.
    Frame();
    EXPECT_NEAR(glm::distance(pivot(), expected()), 0.0f, 0.01f) << "it follows a zone that moves";

    Transform& cash = label->cashObj->transform();
    PlacePlayerIn(*zone);
    float largest = 1.0f;
    // The largest scale over 0.12 s is kept, as any one frame may fall between two pulses.
    for (int i = 0; i < 6; ++i) {
        Frame();
        largest = std::max(largest, cash.localScale().x);
    }
    EXPECT_GT(largest, 1.1f) << "the cash icon pulses with the steps";
    PlacePlayer({0, 0, -30});
    // 0.3 s for the last pulse to die down. The icon must be back at exactly 1, or repeated visits
    // would leave it a little larger or smaller each time.
    for (int i = 0; i < 15; ++i)
        Frame();
    EXPECT_EQ(cash.localScale(), glm::vec3(1.0f)) << "and settles once they stop";
}

}  // namespace
}  // namespace cattery
