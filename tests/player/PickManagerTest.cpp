// The player's carrying logic against real beds and rooms in a small physics scene: arming at a bed,
// the shared countdown, how many pets move, the panel's open and close calls with two player colliders,
// the stack layouts, and the carried stack across a restart (a damaged save included).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayerTestSupport.h"
#include "app/CommandLine.h"
#include "app/Registration.h"
#include "core/SaveManager.h"
#include "pets/AIPet.h"
#include "pets/Bed.h"
#include "pets/BedPos.h"
#include "pets/PetRoom.h"
#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/device/RecordingJavaBackend.h"
#include "platform/input/JoystickSwitch.h"
#include "platform/physics/SphereCollider.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Template.h"
#include "player/Money.h"
#include "settings/MultiHaptic.h"

namespace cattery::test {
namespace {

// The three spots keep the triggers apart. The room's box is 4 wide, so it spans x from -8 to -4,
// the bed's is 3 wide and spans 4.5 to 7.5, and both stay within z of 2 either side of zero. The
// player starts at the origin in neither, and kAway at z = 8 is outside both, so going there ends
// a visit.
constexpr glm::vec3 kRoomAt{-6, 0, 0};
constexpr glm::vec3 kBedAt{6, 0, 0};
constexpr glm::vec3 kAway{0, 0, 8};

::testing::AssertionResult Near(const glm::vec3& a, const glm::vec3& b, float tol = 1e-4f) {
    // Compared axis by axis, with a difference equal to the tolerance accepted, so the
    // straight-line distance may be somewhat larger than tol. A NaN in either vector fails the
    // comparison.
    if (glm::all(glm::lessThanEqual(glm::abs(a - b), glm::vec3(tol)))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

// Shared stage for the carrying tests. A test builds the player, then a bed or room, and moves
// between them with Teleport. Building and teleporting run no steps themselves, so triggers,
// timers and the restored stack take effect in the Steps or RunFrame calls that follow.
class CarryTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        RegisterAllTypes();  // Instantiate copies registered components only
        PlayerPrefs::SetInt("Haptic", 1);
    }
    // Templates hold objects: they go before the world they took their life slots from.
    void TearDown() override {
        // The scene goes first because MakePlayer also hands this template to the player as
        // carryPetPrefab. Resetting the member while that player still exists could leave the
        // template alive past this point.
        scene.reset();
        petTemplate.reset();
        PlayerTest::TearDown();
    }

    // The player as the shop lays it out: its own layer, a hand anchor, pets recreated from `pet`.
    PlayerRig MakePlayer() {
        // The saved stack is read back in the first step, not when the player is created. Hand
        // anchor and pet prefab must therefore be set here, before any step runs, and a test may
        // still write kCarryKey after this call as long as it does so before stepping.
        PlayerRig p = StagePlayer({0, 0, 0}, 0);
        p.object->layer = Money::kPlayerLayer;
        hand = scene->CreateObject("handpos", &p.object->transform());
        hand->transform().SetLocalPosition({0, 1, 0.5f});
        p.pick->handpos = hand;
        p.pick->carryPetPrefab = PetTemplate();
        return p;
    }

    // A pet model's minimum: the idle behaviour keeps the gene code.
    std::shared_ptr<Template> PetTemplate() {
        // One template serves the rooms' babies and the pets recreated in the hands. It belongs to
        // the world it was made in, so a test that calls NewScene must reset it first, or this
        // early return would hand out the old one.
        if (petTemplate) return petTemplate;
        petTemplate = std::make_shared<Template>();
        SceneObject* root = petTemplate->holder().CreateObject("pet", nullptr, false);
        root->AddComponent<Animator>();
        root->AddComponent<AIPet>();
        petTemplate->root = root;
        return petTemplate;
    }

    // The pet gets its gene code through PaintTexture, here with no texture to paint. CarriedCodes
    // later reads the same code back from babygen, which is how the tests tell one pet from
    // another.
    SceneObject* Pet(const std::string& gene, Transform* parent) {
        SceneObject* pet = scene->Instantiate(*PetTemplate(), parent);
        pet->GetComponent<AIPet>()->PaintTexture(nullptr, gene);
        return pet;
    }

    // The bed is built before it goes live, so its trigger already has its size and flag when the
    // scene takes it in. Init comes last, with maxPets already set. Its argument ends the names of
    // the bed's saved values: "bed1" gives "petnum_bed1" for the count and "pet_0bed1" for the
    // first slot.
    Bed* MakeBed(int32_t maxPets, const std::string& savestr = "bed1") {
        SceneObject* o = scene->CreateObject("Bed", nullptr, false);
        o->tag = "Bed";
        o->transform().SetPosition(kBedAt);
        auto* bed = o->AddComponent<Bed>();
        bed->maxPets = maxPets;
        bed->catpos = scene->CreateObject("catpos", &o->transform(), false);
        for (int i = 0; i < Bed::kSpots; ++i)
            bed->aroundpos.emplace_back(
                scene->CreateObject("spot", &o->transform(), false)->AddComponent<BedPos>());
        auto* trigger = o->AddComponent<BoxCollider>();
        trigger->isTrigger = true;
        trigger->size = {3, 2, 3};
        scene->GoLive({o});
        bed->Init(savestr);
        return bed;
    }

    // A room whose parents are chosen (or not) with `babies` free babies waiting, newest last.
    PetRoom* MakeRoom(bool parentsChosen, const std::vector<std::string>& babies) {
        // Whether the parents are chosen is passed through the saved value, so it has to be
        // written before room->Init below. The "room1" in the key must match the name given to
        // Init.
        PlayerPrefs::SetInt("选主room1", parentsChosen ? 1 : 0);
        SceneObject* o = scene->CreateObject("Room", nullptr, false);
        o->tag = "PetRoom";
        o->transform().SetPosition(kRoomAt);
        auto* room = o->AddComponent<PetRoom>();
        room->babycatpool = scene->CreateObject("babycatpool", &o->transform(), false);
        auto* trigger = o->AddComponent<BoxCollider>();
        trigger->isTrigger = true;
        trigger->size = {4, 2, 4};
        scene->GoLive({o});
        room->Init("room1");
        // Babies are added by hand after Init, so the list and curBabyNum must grow together.
        // Collecting takes from the end of the list: babies "01", "12" reach the player's hands as
        // "12", "01".
        for (const std::string& g : babies) {
            room->babylists.emplace_back(Pet(g, &room->babycatpool->transform()));
            ++room->curBabyNum;
        }
        return room;
    }

    // Sets the position outright, with no path walked in between. The triggers notice in a later
    // step, so each call needs Steps after it before enter, stay or exit can be checked.
    void Teleport(PlayerRig& p, glm::vec3 at) { p.object->transform().SetPosition(at); }
    // Until the babies' idle behaviour has started: only then may they be taken.
    void LetBabiesSettle() { Steps(70); }

    // Lists the stack from the bottom up, in the order in which it is saved. A destroyed pet still
    // takes an entry, "<gone>", so the other pets keep their indices and a comparison shows where
    // the gap is.
    std::vector<std::string> CarriedCodes(const PickManager& pick) const {
        std::vector<std::string> out;
        for (const Ref<SceneObject>& pet : pick.petCarryList)
            out.push_back(pet ? pet->GetComponent<AIPet>()->babygen : "<gone>");
        return out;
    }
    // The world's own device recorder: a restart (a new world) starts with none.
    static size_t Pulses() {
        // Counts from the recorder's last Clear. Tests that measure one action clear it just
        // before, otherwise pulses from collecting or earlier moves would be added in.
        size_t n = 0;
        for (const JavaCall& c : JavaBridge::Recorder().Calls())
            if (c.member == "vibrate") ++n;
        return n;
    }

    std::shared_ptr<Template> petTemplate;
    // Set by MakePlayer and owned by the scene. It dangles once the scene is replaced, until
    // MakePlayer is called again.
    SceneObject* hand = nullptr;
};

// Visits the bed twice, first with nothing to give and then with two pets. The stop at kAway in
// between shows that leaving the room lets go of it, and makes the second bed visit start with a
// fresh enter, so the step in which the bed arms can be told exactly.
TEST_F(CarryTest, ABedDoesNotArmWithEmptyHandsAndArmsInTheNextStepOnceCarrying) {
    PlayerRig p = MakePlayer();
    Bed* bed = MakeBed(8);
    PetRoom* room = MakeRoom(true, {"01", "12"});
    LetBabiesSettle();

    Teleport(p, kBedAt);
    Steps(10);
    EXPECT_FALSE(p.pick->fillBed);
    EXPECT_FALSE(p.pick->bedInRange);
    EXPECT_EQ(bed->curPetCounts, 0);

    Teleport(p, kRoomAt);
    Steps(10);
    ASSERT_EQ(p.pick->currentCount, 2);
    EXPECT_TRUE(room->babylists.empty());
    EXPECT_EQ(PlayerPrefs::GetInt("崽子数量room1"), 0) << "the room counts collected babies out";
    EXPECT_EQ(PlayerPrefs::GetString(PickManager::kCarryKey), "12,01") << "newest first out of the room";

    Teleport(p, kAway);
    Steps(2);
    EXPECT_FALSE(p.pick->fillMePet);
    EXPECT_FALSE(p.pick->petRoom);
    Teleport(p, kBedAt);
    Steps(1);  // the enter
    EXPECT_FALSE(p.pick->fillBed);
    Steps(1);  // the first stay
    EXPECT_TRUE(p.pick->fillBed);
    EXPECT_EQ(p.pick->bedInRange.get(), bed);
}

// One load and one bed size. The expected number moved is the smaller of carried and maxPets: 5
// pets and 3 places move 3 and leave 2, so hold stays set, while 2 pets and 8 places move both and
// clear it.
struct BedCase {
    const char* name;
    int carried;
    int32_t maxPets;
    int moved;
};

// GoogleTest finds this by its name and signature and prints the case's name in messages instead
// of the raw bytes of the struct.
void PrintTo(const BedCase& c, std::ostream* os) {
    *os << c.name;
}

class BedTransfers : public CarryTest, public ::testing::WithParamInterface<BedCase> {};

// Frames of 0.01 s: with fillSpeed 0.02 a pet goes every second frame, never two in one.
TEST_P(BedTransfers, OnePetPerFillSpeedWhileTheBedHasRoom) {
    // The codes alternate so that a wrong order shows. Five pets are "0", "18", "0", "18", "0"
    // from the bottom; with three places the bed's slots read "0", "18", "0" from the top down,
    // and "0,18" stays in the hands and in the save.
    const BedCase& c = GetParam();
    PlayerRig p = MakePlayer();
    Bed* bed = MakeBed(c.maxPets);
    std::vector<std::string> codes;
    for (int i = 0; i < c.carried; ++i)
        codes.push_back(i % 2 ? "18" : "0");
    std::string saved;
    for (const std::string& g : codes)
        saved += (saved.empty() ? "" : ",") + g;
    PlayerPrefs::SetString(PickManager::kCarryKey, saved);
    // This step restores the stack from the string just saved, which spares the test a room. The
    // recorder is cleared after it, so the pulses counted at the end belong to the bed visit
    // alone.
    Steps(1);
    ASSERT_EQ(p.pick->currentCount, c.carried);
    JavaBridge::Recorder().Clear();

    Teleport(p, kBedAt);
    std::vector<double> times;
    int before = p.pick->currentCount;
    // A hundred frames make one second, far more than five transfers need. The surplus shows that
    // transfers stop when the bed is full or the hands are empty.
    for (int i = 0; i < 100; ++i) {
        scene->RunFrame(0.01f);
        ASSERT_GE(p.pick->currentCount, before - 1) << "two pets in one frame at " << Time::frameTime();
        if (p.pick->currentCount < before) times.push_back(Time::frameTime());
        before = p.pick->currentCount;
    }
    ASSERT_EQ(static_cast<int>(times.size()), c.moved);
    for (size_t i = 1; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], 0.02 - 1e-6);
        // A transfer can come up to one frame late, because the countdown is noticed at a frame's
        // edge. Gaps may therefore run from 0.02 to 0.03 s, with a small margin for rounding in
        // the summed frame times.
        EXPECT_LE(times[i] - times[i - 1], 0.02 + 0.01 + 1e-6);
    }
    EXPECT_EQ(p.pick->currentCount, c.carried - c.moved);
    EXPECT_EQ(p.pick->petCarryList.size(), size_t(c.carried - c.moved));
    EXPECT_EQ(p.pick->hold, c.carried > c.moved);
    EXPECT_EQ(bed->curPetCounts, c.moved);
    EXPECT_EQ(PlayerPrefs::GetInt("petnum_bed1"), c.moved);
    // The top of the stack goes first: the bed's slots take the codes from the top down.
    for (int i = 0; i < c.moved; ++i)
        EXPECT_EQ(PlayerPrefs::GetString("pet_" + std::to_string(i) + "bed1"), codes[c.carried - 1 - i]);
    codes.resize(c.carried - c.moved);
    EXPECT_EQ(CarriedCodes(*p.pick), codes);
    std::string left;
    for (const std::string& g : codes)
        left += (left.empty() ? "" : ",") + g;
    EXPECT_EQ(PlayerPrefs::GetString(PickManager::kCarryKey), left);
    EXPECT_EQ(Pulses(), size_t(2 * c.moved)) << "one pulse from the carrying, one from the bed";
}

// The last argument turns the case's name into part of the test's name. GoogleTest requires such
// names to be unique within the suite and made of letters, digits or underscores, so a new case
// needs a plain name without spaces.
INSTANTIATE_TEST_SUITE_P(Cases, BedTransfers,
                         ::testing::Values(BedCase{"FiveCarriedThreeFree", 5, 3, 3},
                                           BedCase{"TheLastPetClearsHold", 2, 8, 2},
                                           BedCase{"AFullBedTakesNothing", 3, 0, 0}),
                         [](const ::testing::TestParamInfo<BedCase>& i) {
                             return std::string(i.param.name);
                         });

// Something else destroyed a carried pet: it leaves the stack at its turn, without a pulse or a place on
// the bed, and is not saved.
TEST_F(CarryTest, ACarriedPetDestroyedMeanwhileIsDroppedNotPlaced) {
    PlayerPrefs::SetString(PickManager::kCarryKey, "0,1,2");
    PlayerRig p = MakePlayer();
    Bed* bed = MakeBed(8);
    Steps(1);
    ASSERT_EQ(p.pick->currentCount, 3);
    // Index 2 is the top of the stack, so the destroyed pet is the first whose turn comes. The
    // step after it lets the destruction take effect before the player reaches the bed, and
    // clearing the recorder then isolates the turn in which the count falls from 3 to 2 with
    // nothing placed.
    scene->Destroy(p.pick->petCarryList[2].get());
    Steps(1);
    JavaBridge::Recorder().Clear();
    Teleport(p, kBedAt);
    Steps(2);  // the enter, then the first stay and transfer turn: the gone top pet
    EXPECT_EQ(p.pick->currentCount, 2);
    EXPECT_EQ(bed->curPetCounts, 0);
    EXPECT_EQ(Pulses(), 0u);
    EXPECT_EQ(PlayerPrefs::GetString(PickManager::kCarryKey), "0,1");
    Steps(5);
    EXPECT_EQ(bed->curPetCounts, 2);
    EXPECT_EQ(p.pick->currentCount, 0);
    EXPECT_EQ(PlayerPrefs::GetString(PickManager::kCarryKey), "");
}

TEST_F(CarryTest, ARoomWithoutParentsOpensThePanelAtEachEnterAndClosesItAtEachExit) {
    MainCamera(50, 0);
    PlayerRig p = MakePlayer();
    SceneObject* joystick = scene->CreateObject("Joystick");
    p.pick->xuni = joystick;
    PetRoom* room = MakeRoom(false, {"01"});
    LetBabiesSettle();

    // The second round repeats the first on the same room and player. It would fail if the first
    // exit left behind a room reference or a collider count that kept the panel from opening
    // again.
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        Teleport(p, kRoomAt);
        Steps(10);
        EXPECT_EQ(p.pick->petRoom.get(), room);
        EXPECT_EQ(room->cii.get(), joystick) << "ShowPanel got the joystick's object";
        EXPECT_FALSE(joystick->activeSelf()) << "hidden while the panel is open";
        EXPECT_FALSE(p.pick->fillMePet);
        EXPECT_EQ(p.pick->currentCount, 0) << "no babies before the parents are chosen";
        EXPECT_EQ(room->babylists.size(), 1u);

        Teleport(p, kAway);
        Steps(2);
        EXPECT_TRUE(joystick->activeSelf()) << "HidePanel at the exit";
        EXPECT_FALSE(p.pick->petRoom);
        EXPECT_FALSE(p.pick->fillMePet);
    }
}

// Switched off inside a room, the carrying logic gets no exit: it lets go of the room and its panel itself.
TEST_F(CarryTest, SwitchedOffInsideARoomItClosesThePanelAndStopsCollecting) {
    MainCamera(50, 0);
    PlayerRig p = MakePlayer();
    SceneObject* joystick = scene->CreateObject("Joystick");
    p.pick->xuni = joystick;
    MakeRoom(false, {"01"});
    LetBabiesSettle();
    Teleport(p, kRoomAt);
    Steps(10);
    ASSERT_FALSE(joystick->activeSelf());
    // No step runs between this call and the checks, so the panel must close and the room must be
    // released inside the call itself, not in a later update.
    p.pick->SetEnabled(false);
    EXPECT_TRUE(joystick->activeSelf()) << "the panel closed";
    EXPECT_FALSE(p.pick->petRoom);
    EXPECT_FALSE(p.pick->fillMePet);
}

// A second player collider switched on by InitColls 0.1 s after creation: each collider enters and
// leaves on its own, and only the last one out closes the panel.
TEST_F(CarryTest, TwoPlayerCollidersInOneRoomCloseThePanelOnlyWhenBothAreOut) {
    PlayerRig p = MakePlayer();
    SceneObject* joystick = scene->CreateObject("Joystick");
    p.pick->xuni = joystick;
    SceneObject* reach = scene->CreateObject("reach", &p.object->transform(), false);
    reach->layer = Money::kPlayerLayer;
    // The sphere sits 2.5 ahead of the body, so the two can be on different sides of the room's
    // edge at z = -2 and 2. With the player at z = -1 the sphere is at 1.5 and both are inside; at
    // z = -4 the sphere is at -1.5, still inside, while the body is out.
    reach->transform().SetLocalPosition({0, 1, 2.5f});
    auto* extra = reach->AddComponent<SphereCollider>();
    extra->isTrigger = true;
    extra->radius = 0.5f;
    extra->SetEnabled(false);
    scene->GoLive({reach});
    p.pick->initcolls.emplace_back(extra);
    PetRoom* room = MakeRoom(false, {});
    // Steps last 0.02 s. Four of them reach 0.08 s, just short of the 0.1 s delay, and two more
    // reach 0.12 s, just past it. Changing the delay or the step length means choosing these
    // counts again.
    Steps(4);
    EXPECT_FALSE(extra->enabled());
    Steps(2);
    EXPECT_TRUE(extra->enabled()) << "switched on 0.1 s after creation";

    // Both colliders inside: the capsule near the room's centre, the reach sphere 2.5 ahead of it.
    Teleport(p, kRoomAt - glm::vec3(0, 0, 1));
    Steps(2);
    ASSERT_EQ(p.pick->petRoom.get(), room);
    EXPECT_FALSE(joystick->activeSelf());
    // Only the reach sphere is left inside.
    Teleport(p, kRoomAt - glm::vec3(0, 0, 4));
    Steps(2);
    EXPECT_FALSE(joystick->activeSelf()) << "one collider left; the panel stays open";
    EXPECT_EQ(p.pick->petRoom.get(), room);
    // Back in with both: still one visit, the panel is not opened a second time over itself.
    Teleport(p, kRoomAt - glm::vec3(0, 0, 1));
    Steps(2);
    Teleport(p, kAway);
    Steps(2);
    EXPECT_TRUE(joystick->activeSelf());
    EXPECT_FALSE(p.pick->petRoom);
}

struct LayoutCase {
    const char* name;
    int32_t gao;
    bool columns;  // 汉堡横向
    int n;
    glm::vec3 at;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class PetStackLayout : public CarryTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(PetStackLayout, SlotOfTheNthPet) {
    const LayoutCase& c = GetParam();
    PlayerRig p = MakePlayer();
    p.pick->gao = c.gao;
    p.pick->汉堡横向 = c.columns;
    // One more baby than n, because the pet under test has index n and must be the last one taken.
    // The step count below grows with n for the same reason, with eight spare steps for entering
    // the room and taking the last pet.
    PetRoom* room = MakeRoom(true, std::vector<std::string>(size_t(c.n + 1), "12"));
    LetBabiesSettle();
    Teleport(p, kRoomAt);
    Steps(c.n + 8);
    ASSERT_EQ(p.pick->currentCount, c.n + 1);
    EXPECT_TRUE(room->babylists.empty());
    Steps(5);  // the last tween, (n + 1) × 0.005 s, has ended
    const Transform& t = p.pick->petCarryList[size_t(c.n)]->transform();
    EXPECT_EQ(t.parent(), &hand->transform());
    EXPECT_TRUE(Near(t.localPosition(), c.at));
    EXPECT_TRUE(Near(t.localScale(), glm::vec3(0.55f)));
    EXPECT_TRUE(Near(t.localEulerAngles(), glm::vec3(0.0f)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PetStackLayout,
    ::testing::Values(LayoutCase{"ColumnsOfFourFifthPet", 4, true, 4, {0, 0, 0.4f}},
                      LayoutCase{"ColumnsOfFourSixthPet", 4, true, 5, {0, 0.3f, 0.4f}},
                      LayoutCase{"ColumnsOfFourThirdPet", 4, true, 2, {0, 0.6f, 0}},
                      LayoutCase{"OnePileWhateverGao", 4, false, 5, {0, 1.5f, 0}},
                      LayoutCase{"GaoZeroIsOnePileEvenSideways", 0, true, 6, {0, 1.8f, 0}}),
    [](const ::testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

// With gao 3 the fourth bundle, index 3, starts a second column at z = -0.18, and the flown
// bundle, index 4, lands one row up in it. The expected row height depends on how a bundle
// arrives: index 2, spawned, is at 0.32, which is 0.16 a row, while the flown one ends at 0.15.
TEST_F(CarryTest, TheBackStackBuildsInColumnsAndSpendsFromTheTop) {
    PlayerRig p = MakePlayer();
    SceneObject* back = scene->CreateObject("backpos", &p.object->transform());
    p.pick->backpos = back;
    p.pick->gao = 3;
    p.pick->moneyPrefab = std::make_shared<Template>();
    p.pick->moneyPrefab->root = p.pick->moneyPrefab->holder().CreateObject("bundle", nullptr, false);
    Steps(1);

    for (int i = 0; i < 4; ++i)
        p.pick->SpawnToBack();
    SceneObject* flown = scene->CreateObject("flown");
    flown->transform().SetPosition({3, 0, 3});
    p.pick->FlyToBack(flown);
    ASSERT_EQ(p.pick->currentCountmoy, 5);
    ASSERT_EQ(p.pick->moyCarryList.size(), 5u);
    EXPECT_TRUE(Near(p.pick->moyCarryList[2]->transform().localPosition(), {0, 0.32f, 0}));
    EXPECT_TRUE(Near(p.pick->moyCarryList[3]->transform().localPosition(), {0, 0, -0.18f}));
    EXPECT_TRUE(Near(p.pick->moyCarryList[3]->transform().localScale(), glm::vec3(1.0f / 2.3f)));
    EXPECT_NEAR(p.pick->moyCarryList[3]->transform().localEulerAngles().y, 90.0f, 1e-3f);
    Steps(3);  // the flown bundle's 0.05 s tween
    EXPECT_TRUE(Near(flown->transform().localPosition(), {0, 0.15f, -0.18f}));
    EXPECT_EQ(flown->transform().parent(), &back->transform());

    // References are taken before spending because the list drops its entries. Spending 3 of 5
    // removes indices 4, 3 and 2, so these two are the first and the last to go, and both read as
    // empty after the next step.
    const Ref<SceneObject> top = flown;
    const Ref<SceneObject> third = p.pick->moyCarryList[2];
    // Zero and negative amounts must change nothing. Further down, asking for 10 with 2 left
    // empties the stack and stops at zero, without the count going negative.
    p.pick->SpendOneMoney(0);
    p.pick->SpendOneMoney(-2);
    EXPECT_EQ(p.pick->currentCountmoy, 5);
    p.pick->SpendOneMoney(3);
    EXPECT_EQ(p.pick->currentCountmoy, 2);
    Steps(1);
    EXPECT_FALSE(top);
    EXPECT_FALSE(third);
    p.pick->SpendOneMoney(10);
    EXPECT_EQ(p.pick->currentCountmoy, 0);
    EXPECT_TRUE(p.pick->moyCarryList.empty());
}

TEST_F(CarryTest, TheCarriedStackSurvivesARestartWithoutPulses) {
    {
        // The inner block ends this player's handles before the world they point into is replaced.
        // What carries over to the second half is the saved string, not any object.
        PlayerRig p = MakePlayer();
        // The codes are text, not numbers: "018" must come back with its leading zero. Taken from
        // the end of the list, the three are carried and saved as "12,8,018".
        MakeRoom(true, {"018", "8", "12"});
        LetBabiesSettle();
        Teleport(p, kRoomAt);
        Steps(10);
        ASSERT_EQ(CarriedCodes(*p.pick), (std::vector<std::string>{"12", "8", "018"}));
        EXPECT_EQ(Pulses(), 3u);
    }
    EXPECT_EQ(PlayerPrefs::GetString(PickManager::kCarryKey), "12,8,018");

    petTemplate.reset();  // made in the old world
    NewScene();
    JavaBridge::Recorder().Clear();
    PlayerRig p = MakePlayer();
    Steps(1);
    EXPECT_EQ(CarriedCodes(*p.pick), (std::vector<std::string>{"12", "8", "018"}));
    EXPECT_EQ(p.pick->currentCount, 3);
    EXPECT_TRUE(p.pick->hold);
    EXPECT_TRUE(p.anim->GetBool("Hold"));
    EXPECT_EQ(Pulses(), 0u);
    for (size_t i = 0; i < 3; ++i) {
        const Transform& t = p.pick->petCarryList[i]->transform();
        EXPECT_EQ(t.parent(), &hand->transform());
        EXPECT_TRUE(Near(t.localPosition(), {0, 0.3f * float(i), 0}));
    }
    Steps(100);  // past the 1.2 s at which a new pet would start idling
    for (size_t i = 0; i < 3; ++i) {
        const Ref<SceneObject>& pet = p.pick->petCarryList[i];
        EXPECT_FALSE(pet->GetComponent<AIPet>()->AUTO());
        EXPECT_TRUE(Near(pet->transform().localPosition(), {0, 0.3f * float(i), 0})) << "nothing walks off";
    }
    EXPECT_EQ(PlayerPrefs::GetString(PickManager::kCarryKey), "12,8,018") << "recreating writes nothing new";
}

// One saved string, the codes that survive it and the number of errors logged, one for each
// rejected item between commas. "0,,1," splits into four items, two of them empty, so it keeps "0"
// and "1" and logs two errors; ",," is three empty items and logs three.
struct DamagedCase {
    const char* name;
    std::string saved;
    std::vector<std::string> kept;
    size_t errors;
};

void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedCarry : public CarryTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedCarry, KeepsTheGoodCodesAndLogsTheRest) {
    const DamagedCase& c = GetParam();
    PlayerPrefs::SetString(PickManager::kCarryKey, c.saved);
    // The capture has to be in place before the step that restores the stack, since the errors are
    // logged there. It still records while the log is quiet, and quiet is lifted right after, so
    // that later messages are not affected.
    LogCapture log;
    Log::SetQuiet(true);
    PlayerRig p = MakePlayer();
    Steps(1);
    Log::SetQuiet(false);
    EXPECT_EQ(CarriedCodes(*p.pick), c.kept);
    EXPECT_EQ(p.pick->currentCount, static_cast<int32_t>(c.kept.size()));
    EXPECT_EQ(p.pick->hold, !c.kept.empty());
    EXPECT_EQ(log.Count(LogLevel::Error), c.errors) << log.All();
    if (c.errors) {
        EXPECT_TRUE(log.Contains("carrypets", LogLevel::Error));
    }
    std::string rewritten;
    for (const std::string& g : c.kept)
        rewritten += (rewritten.empty() ? "" : ",") + g;
    // Dropping an item also rewrites the save: "01,/,12" becomes "01,12", so the same errors do
    // not return at the next start. A string without errors is expected back exactly as it was.
    EXPECT_EQ(PlayerPrefs::GetString(PickManager::kCarryKey), c.errors ? rewritten : c.saved);
    EXPECT_EQ(Pulses(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedCarry,
    ::testing::Values(DamagedCase{"Clean", "0,128,201", {"0", "128", "201"}, 0},
                      DamagedCase{"Slash", "01,/,12", {"01", "12"}, 1},
                      DamagedCase{"DotDot", "..,8", {"8"}, 1},
                      DamagedCase{"EmptyItems", "0,,1,", {"0", "1"}, 2},
                      DamagedCase{"PathInACode", "01/../../x,2", {"2"}, 1},
                      DamagedCase{"VeryLong", "0," + std::string(5000, '1') + ",8", {"0", "8"}, 1},
                      DamagedCase{"NotDigits", "cat,0\n1,18", {"18"}, 2},
                      DamagedCase{"OnlyCommas", ",,", {}, 3}),
    [](const ::testing::TestParamInfo<DamagedCase>& i) { return std::string(i.param.name); });

TEST_F(CarryTest, AnEndlessSavedStackIsCut) {
    std::string saved = "0";
    // The string starts with one code and the loop adds kMaxRestoredCarried + 49 more, 50 over the
    // limit in total. The surplus is reported by a single error, not one for each code cut.
    for (size_t i = 1; i < PickManager::kMaxRestoredCarried + 50; ++i)
        saved += ",0";
    PlayerPrefs::SetString(PickManager::kCarryKey, saved);
    LogCapture log;
    Log::SetQuiet(true);
    PlayerRig p = MakePlayer();
    Steps(1);
    Log::SetQuiet(false);
    EXPECT_EQ(p.pick->currentCount, static_cast<int32_t>(PickManager::kMaxRestoredCarried));
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << log.All();
}

}  // namespace
}  // namespace cattery::test

namespace cattery {
namespace {

// The shop as authored: the carried pets come back in the player's hands, the joystick's object is
// the panel's xuni, and cash dropped on the player is collected.
TEST(ShopCarrying, ThePlayerIsWiredForCarryingAndCash) {
    RegisterAllTypes();
    // The store is declared before the engine that refers to it, so it is destroyed after it. The
    // carried codes are written once the engine exists but before the scene loads, in time for the
    // player's first frames to restore them.
    auto store = PrefsStore::OpenMemory();
    Engine engine(*store);
    PlayerPrefs::SetString(PickManager::kCarryKey, "01,12");
    ASSERT_NO_THROW(engine.LoadScene(MainScenePath()));
    Scene& scene = engine.scene();
    SceneObject* player = scene.Find("Player");
    ASSERT_NE(player, nullptr);
    auto* pick = player->GetComponent<PickManager>();
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(player->layer, Money::kPlayerLayer);
    EXPECT_EQ(pick->handpos.get(), scene.Find("Player/handpos"));
    EXPECT_EQ(pick->backpos.get(), scene.Find("Player/backpos"));
    EXPECT_TRUE(pick->moneyPrefab);
    ASSERT_TRUE(pick->xuni);
    EXPECT_EQ(pick->xuni.get(), scene.Find("UIRoot/Joystick"));
    EXPECT_NE(pick->xuni->GetComponent<JoystickSwitch>(), nullptr);
    // The gate reads the joystick object's active state as it is at the moment of asking. This
    // ties the two halves together: hiding xuni for a panel also stops on-screen steering. The
    // object is switched on again so that the rest of the test runs as in normal play.
    const JoystickGate gate(scene);
    EXPECT_TRUE(gate.onScreenAllowed());
    pick->xuni->SetActive(false);
    EXPECT_FALSE(gate.onScreenAllowed());
    pick->xuni->SetActive(true);

    for (int i = 0; i < 30; ++i)
        engine.RunFrame(1.0f / 60.0f);
    ASSERT_EQ(pick->currentCount, 2);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(pick->petCarryList[i]);
        EXPECT_EQ(pick->petCarryList[i]->transform().parent(), &pick->handpos->transform());
        EXPECT_EQ(pick->petCarryList[i]->GetComponent<AIPet>()->babygen, i ? "12" : "01");
    }

    // The balance is read after the stack has been restored, so the difference comes from the cash
    // alone. The pickup appears half a unit above the player's origin, and the 60 frames that
    // follow make one second, well beyond the 0.15 s from touch to counting.
    const int64_t before = SaveManager::instance->MyMoney();
    auto cash = Resources::Load<Template>("Pickups/cash");
    ASSERT_NE(cash, nullptr);
    scene.Instantiate(*cash, player->transform().position() + glm::vec3(0, 0.5f, 0), glm::quat(1, 0, 0, 0));
    for (int i = 0; i < 60; ++i)
        engine.RunFrame(1.0f / 60.0f);
    EXPECT_EQ(SaveManager::instance->MyMoney(), before + Money::kValue);
}

}  // namespace
}  // namespace cattery
