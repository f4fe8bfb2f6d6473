// The breeding room driven frame by frame: first set-up and confirming, the courting and birth timeline,
// collecting, restoring parents and babies from the store (damaged counts too) and the panel's camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/Registration.h"
#include "core/GameTestSupport.h"
#include "pets/AIPet.h"
#include "pets/PetRoom.h"
#include "platform/core/Log.h"
#include "platform/random/Random.h"
#include "platform/render/Material.h"
#include "platform/scene/SceneLoader.h"

namespace cattery {
namespace {

// Exact in binary, so frame times add up to whole seconds without drift.
constexpr float kDt = 1.0f / 64.0f;

// A baby as the template lays it out, without the meshes.
constexpr const char* kBabyJson = R"({
  "name": "baby",
  "components": [{"type": "Animator"}, {"type": "AIPet", "ren": {"ref": "Body"}}],
  "children": [{"name": "Body", "components": [{"type": "SkinnedMeshRenderer"}]}]
})";

// Handles MakeRoom gives back so a test can look at a room's objects directly; the pointers start
// null and MakeRoom sets all of them.
struct RoomParts {
    PetRoom* room = nullptr;
    SceneObject* father = nullptr;
    SceneObject* mother = nullptr;
    SceneObject* love = nullptr;
    SceneObject* pool = nullptr;
    SceneObject* rear = nullptr;
    SceneObject* look = nullptr;
};

// Shared fixture: SetUp registers what a room looks up by name, MakeRoom builds the hierarchy by
// hand, StoreChosen writes the saved state that Init reads, and Step and RunFor advance the scene
// in fixed frames.
class PetRoomTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        RegisterAllTypes();
        RegisterTextureLoader();
        // A fixed seed makes whatever is drawn from Random repeat from run to run, so a failure
        // can be reproduced.
        Random::InitState(4242);
        // Errors and Logged read the recent log, so lines left by set-up or an earlier test must
        // be gone before a test counts them.
        Log::ClearRecent();
        baby = SceneLoader::LoadTemplateFromString(kBabyJson, "baby.json", "Pets/baby");
        // Each coat is its own 1x1 texture object registered under a resource path. Tests compare
        // the pointers with those in coats, so a wrong lookup shows even though the images are all
        // the same size.
        for (const char* g : {"01", "02", "12"}) {
            auto tex = std::make_shared<Texture>(1, 1);
            coats.push_back(tex);
            Resources::Add<Texture>(std::string("PetTexures/cat_") + g, tex);
        }
    }

    // A room laid out like the template, standing at (10, 0, 4); Init is the caller's, as for the zone.
    RoomParts MakeRoom(int32_t maxBabyNum = 10, float bornRate = 1.0f) {
        RoomParts r;
        SceneObject* root = scene->CreateObject("Room");
        root->transform().SetPosition({10, 0, 4});
        r.room = root->AddComponent<PetRoom>();
        // Builds one parent: a turned object with a Body child carrying the renderer. It is left
        // inactive, so a test that later finds it active knows the room switched it on.
        auto parent = [&](const char* name, float yaw) {
            SceneObject* o = scene->CreateObject(name, &root->transform());
            o->transform().SetLocalEulerAngles({0, yaw, 0});
            SceneObject* body = scene->CreateObject("Body", &o->transform());
            o->SetActive(false);
            return std::make_pair(o, body->AddComponent<SkinnedMeshRenderer>());
        };
        auto [father, sk1] = parent("Father", -135.0f);
        auto [mother, sk2] = parent("Mother", 135.0f);
        r.father = father;
        r.mother = mother;
        // The rear hangs under the mother, so its world position follows her 135 degree turn;
        // tests must read it through the transform and not add the offset to the room's position.
        r.rear = scene->CreateObject("Rear", &mother->transform());
        r.rear->transform().SetLocalPosition({0, 0.2f, -0.45f});
        r.love = scene->CreateObject("LoveEfx", &root->transform());
        r.love->SetActive(false);
        r.pool = scene->CreateObject("BabyPool", &root->transform());
        r.look = scene->CreateObject("LookCam", &root->transform());
        // In world space this is (10, 0, 4) + (0, 7, -4.6) = (10, 7, -0.6), which the camera test
        // checks before relying on it.
        r.look->transform().SetLocalPosition({0, 7, -4.6f});
        r.look->transform().SetLocalEulerAngles({63, 0, 0});

        r.room->maxBabyNum = maxBabyNum;
        // Five seconds is exactly 320 frames of kDt, so the timeline can be checked for equality.
        r.room->loveTime = 5.0f;
        r.room->bornRate = bornRate;
        r.room->petpos1 = father;
        r.room->petpos2 = mother;
        r.room->sk1 = sk1;
        r.room->sk2 = sk2;
        r.room->lookCamPos = r.look;
        r.room->babycatpool = r.pool;
        r.room->母屁股位置 = r.rear;
        r.room->babyCatPrefab = baby;
        r.room->loveEfx = r.love;
        return r;
    }
    // Parents confirmed in an earlier run, with `babies` waiting.
    void StoreChosen(const std::string& s, int32_t babies) {
        // A non-zero value here is what makes Init treat the parents as chosen and go straight to
        // courting. The keys end in the zone's name, so s must be the string later passed to Init.
        PlayerPrefs::SetInt("选主" + s, 1);
        PlayerPrefs::SetString("雌性" + s, "02");
        PlayerPrefs::SetString("雄性" + s, "01");
        PlayerPrefs::SetString("babytex" + s, "12");
        PlayerPrefs::SetInt("崽子数量" + s, babies);
    }
    void Step() { scene->RunFrame(kDt); }
    // Rounds to the nearest whole number of frames, so a time that is no multiple of 1/64 s is
    // slightly off: 0.4 s gives 25.6, hence 26 frames or 0.40625 s. Tests near a limit have to
    // allow for that.
    void RunFor(float seconds) {
        for (int i = 0, n = int(seconds / kDt + 0.5f); i < n; ++i)
            Step();
    }
    // Counts the error lines since the last ClearRecent; lower levels are ignored.
    static int Errors() {
        int n = 0;
        for (const LogLine& l : Log::Recent())
            n += l.level == LogLevel::Error;
        return n;
    }
    // True if some recent error line contains the piece; a warning with the same text does not
    // count.
    static bool Logged(const std::string& piece) {
        for (const LogLine& l : Log::Recent())
            if (l.level == LogLevel::Error && l.text.find(piece) != std::string::npos) return true;
        return false;
    }

    // The template handed to each room as babyCatPrefab; restored and newborn babies alike are
    // expected to have its AIPet.
    std::shared_ptr<Template> baby;
    std::vector<std::shared_ptr<Texture>> coats;  // 01, 02, 12
};

TEST_F(PetRoomTest, FirstSetUpIsIdleAndConfirmingStartsCourting) {
    RoomParts r = MakeRoom();
    r.room->Init("room1");
    // The default of -9 tells a key that was written as 0 from one that was never written.
    EXPECT_EQ(PlayerPrefs::GetInt("选主room1", -9), 0);
    EXPECT_EQ(PlayerPrefs::GetString("雌性room1"), "-1");
    EXPECT_EQ(PlayerPrefs::GetString("雄性room1"), "-1");
    EXPECT_EQ(PlayerPrefs::GetInt("崽子数量room1", -9), 0);
    EXPECT_TRUE(PlayerPrefs::HasKey("babytex" + std::string("room1")));
    EXPECT_EQ(PlayerPrefs::GetString("babytex" + std::string("room1")), "");
    EXPECT_EQ(r.room->sceneObject().tag, "PetRoom");
    EXPECT_EQ(r.room->state, PetRoom::State::NONE);
    EXPECT_FALSE(r.room->DonePickOwner());
    EXPECT_FALSE(r.father->activeSelf()) << "parents stay as authored";
    // Four times loveTime, so a countdown running without chosen parents would have produced
    // births by now.
    RunFor(20.0f);
    EXPECT_EQ(r.room->curBabyNum, 0) << "no breeding before the parents are chosen";

    SceneObject* joystick = scene->CreateObject("xuni");
    SceneObject* cam = scene->CreateObject("Main Camera");
    // The panel is opened first so that the joystick is hidden; otherwise its being visible after
    // OnSave would prove nothing.
    r.room->ShowPanel(cam, joystick);
    ASSERT_FALSE(joystick->activeSelf());
    // The argument order is mother, father, baby: 02 is stored as 雌性 and painted on sk2, 01 as 雄性
    // and painted on sk1.
    r.room->OnSave("02", "01", "12");
    EXPECT_EQ(PlayerPrefs::GetString("雌性room1"), "02");
    EXPECT_EQ(PlayerPrefs::GetString("雄性room1"), "01");
    EXPECT_EQ(PlayerPrefs::GetInt("选主room1"), 1);
    EXPECT_EQ(PlayerPrefs::GetString("babytex" + std::string("room1")), "12");
    EXPECT_TRUE(r.room->DonePickOwner());
    EXPECT_EQ(r.room->state, PetRoom::State::LOVE);
    EXPECT_TRUE(r.love->activeSelf());
    EXPECT_TRUE(r.father->activeSelf());
    EXPECT_TRUE(r.mother->activeSelf());
    EXPECT_EQ(r.room->sk1->material().mainTexture, coats[0]) << "father 01";
    EXPECT_EQ(r.room->sk2->material().mainTexture, coats[1]) << "mother 02";
    EXPECT_EQ(r.room->babyTex, coats[2]);
    EXPECT_EQ(r.room->curBabyNum, 0);
    EXPECT_TRUE(joystick->activeSelf()) << "confirming closes the panel";

    // A second set-up of the same zone (the next run) keeps the choice.
    RoomParts again = MakeRoom();
    // Same zone name, new room object: the state can only come from PlayerPrefs, and Init must not
    // overwrite an existing choice with its first-time values.
    again.room->Init("room1");
    EXPECT_EQ(again.room->state, PetRoom::State::LOVE);
    EXPECT_EQ(PlayerPrefs::GetString("雌性room1"), "02");
}

// One courting-and-litter cycle and the start of the next, with the room's limit in the way or not:
// loveTime 5, bornRate 1, confirmed at time 0.
struct TimelineCase {
    const char* name;
    int32_t stored;      // babies waiting before courting starts
    // Together with stored this fixes the size of a litter cut short: 10 - 8 leaves two births, 4
    // - 3 leaves one.
    int32_t maxBabyNum;  //
    bool fillsUp;        // the litter ends because the room is full
};

// Lets the test framework print a case by its name in failure messages rather than as raw bytes.
void PrintTo(const TimelineCase& c, std::ostream* os) {
    *os << c.name;
}

// Joins the room fixture with the case parameter, so the parameterised test can use MakeRoom and
// StoreChosen unchanged.
class PetRoomTimeline : public PetRoomTest, public ::testing::WithParamInterface<TimelineCase> {};

TEST_P(PetRoomTimeline, BirthsComeAtTheirTimesAndAFullRoomStopsAndPauses) {
    const TimelineCase& c = GetParam();
    StoreChosen("r", c.stored);
    RoomParts r = MakeRoom(c.maxBabyNum);
    r.room->Init("r");
    ASSERT_EQ(r.room->curBabyNum, c.stored);

    // Frame time does not start at zero here, so every moment is taken relative to t0. Sums of
    // 1/64 are exact, which is why the checks below can ask for equality.
    const double t0 = Time::frameTime();
    std::vector<double> births;
    double backToLove = -1.0, bornAt = -1.0;
    PetRoom::State last = r.room->state;
    // Runs until courting resumes. The 30 s cap ends the loop for a room that never gets there;
    // backToLove then stays -1 and the check on it fails.
    while (Time::frameTime() - t0 < 30.0 && backToLove < 0.0) {
        // Taken before the frame, so a rise in the count can be assigned to exactly this frame.
        const int before = r.room->curBabyNum;
        Step();
        const double now = Time::frameTime() - t0;
        if (r.room->curBabyNum > before) {
            ASSERT_EQ(r.room->curBabyNum, before + 1) << "one birth a frame at most";
            births.push_back(now);
            ASSERT_EQ(PlayerPrefs::GetInt("崽子数量r"), r.room->curBabyNum) << "written at every birth";
            ASSERT_FALSE(r.love->activeSelf()) << "no hearts while giving birth";
        }
        // Records state changes only. Since the loop ends at the first return to LOVE, bornAt
        // holds the start of this one litter.
        if (r.room->state != last) {
            if (r.room->state == PetRoom::State::BORN) bornAt = now;
            if (r.room->state == PetRoom::State::LOVE) backToLove = now;
            last = r.room->state;
        }
    }
    // Must stop the test here if nothing was born, as births[0] and births.back() are read below.
    ASSERT_FALSE(births.empty());
    EXPECT_DOUBLE_EQ(bornAt, 5.0) << "courting lasts loveTime";
    EXPECT_DOUBLE_EQ(births[0], 5.0 + kDt) << "the litter starts the frame after";
    // With bornRate 1, birth i comes i seconds after the first. For eight stored of ten: births at
    // 5 + 1/64 and 6 + 1/64, then courting again at 7 + 1/64.
    for (size_t i = 1; i < births.size(); ++i)
        EXPECT_DOUBLE_EQ(births[i] - births[0], double(i)) << "birth " << i;
    const int room = c.maxBabyNum - c.stored;
    if (c.fillsUp) {
        EXPECT_EQ(int(births.size()), room);
    } else {
        // Without a limit in the way the litter size varies, so only its range is checked.
        EXPECT_GE(births.size(), 4u);
        EXPECT_LE(births.size(), 7u);
    }
    EXPECT_DOUBLE_EQ(backToLove, births.back() + 1.0) << "courting resumes a bornRate after the last birth";
    EXPECT_TRUE(r.love->activeSelf());
    EXPECT_EQ(int(r.room->babylists.size()), r.room->curBabyNum);
    EXPECT_FALSE(r.room->gotoborn);

    if (c.fillsUp) {
        // Full: the countdown waits where it is until a baby is collected.
        RunFor(12.0f);
        EXPECT_EQ(r.room->state, PetRoom::State::LOVE);
        // Still the full loveTime after 12 s: the countdown was reset on returning to LOVE and has
        // not lost a single frame.
        EXPECT_EQ(r.room->curLovetime, 5.0f);
        // The newest baby is more than 12 s old by now, well past the time in which collecting is
        // refused.
        ASSERT_NE(r.room->PlayerCollectPet(), nullptr);
        RunFor(1.0f);
        EXPECT_FLOAT_EQ(r.room->curLovetime, 4.0f) << "and runs again once there is room";
    } else {
        // The same rhythm as the first litter: loveTime to reach BORN, then one frame to the
        // birth.
        const double next = backToLove + 5.0 + kDt;
        const int count = r.room->curBabyNum;
        // Stops exactly one frame before the expected birth. The half frame of margin keeps a
        // rounding error in the comparison from adding or dropping a step.
        while (Time::frameTime() - t0 < next - 1.5 * kDt)
            Step();
        EXPECT_EQ(r.room->curBabyNum, count) << "a full loveTime of courting again";
        Step();
        EXPECT_EQ(r.room->curBabyNum, count + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Rooms, PetRoomTimeline,
                         ::testing::Values(TimelineCase{"EmptyRoom", 0, 10, false},
                                           TimelineCase{"EightOfTenTakeTwoMore", 8, 10, true},
                                           TimelineCase{"OneBelowTheLimit", 3, 4, true}),
                         [](const ::testing::TestParamInfo<TimelineCase>& i) {
                             // Becomes part of the test's name, so each case name has to be unique
                             // and made of letters, digits or underscores.
                             return std::string(i.param.name);
                         });

TEST_F(PetRoomTest, ARoomSwitchedOffMidLitterCourtsAgainWhenShown) {
    StoreChosen("off", 0);
    RoomParts r = MakeRoom();
    r.room->Init("off");
    // 322 frames: BORN is reached on frame 320, the first birth comes on 321, and one more frame
    // leaves the litter clearly under way.
    RunFor(5.0f + 2 * kDt);
    ASSERT_TRUE(r.room->gotoborn);
    ASSERT_EQ(r.room->curBabyNum, 1);
    r.room->sceneObject().SetActive(false);
    RunFor(3.0f);
    // No frame runs between this and the checks, so switching the room on must itself drop the
    // litter and return to courting.
    r.room->sceneObject().SetActive(true);
    EXPECT_FALSE(r.room->gotoborn);
    EXPECT_EQ(r.room->state, PetRoom::State::LOVE);
    EXPECT_TRUE(r.love->activeSelf());
    // One birth in this span means a fresh 5 s countdown. A litter that had simply carried on
    // would have added more.
    RunFor(5.0f + 2 * kDt);
    EXPECT_EQ(r.room->curBabyNum, 2) << "the next litter comes after a full courting";
}

TEST_F(PetRoomTest, AFullRoomNeverStartsCourting) {
    // Two above the limit of 10: maxBabyNum holds back new births but does not trim what the store
    // says is there.
    StoreChosen("full", 12);
    RoomParts r = MakeRoom(10);
    r.room->Init("full");
    EXPECT_EQ(r.room->curBabyNum, 12) << "a stored count above maxBabyNum is recreated in full";
    // Twice loveTime, enough to show that the countdown never starts rather than merely being
    // late.
    RunFor(10.0f);
    EXPECT_EQ(r.room->curLovetime, 5.0f);
    EXPECT_EQ(r.room->curBabyNum, 12);
    EXPECT_EQ(Errors(), 0);
}

TEST_F(PetRoomTest, BabiesAreBornAtTheRearAndHopOntoTheFloorPainted) {
    StoreChosen("b", 0);
    RoomParts r = MakeRoom(10, 1.0f);
    r.room->Init("b");
    // Ends on the frame that enters BORN, before any birth, so the next Step is exactly the first
    // one.
    RunFor(5.0f);
    const glm::vec3 rear = r.rear->transform().position();
    Step();  // the first birth
    ASSERT_EQ(r.room->babylists.size(), 1u);
    // Kept as a pointer because the second birth is due on the last frame of the following second,
    // after which back() would be another baby.
    SceneObject* b = r.room->babylists.back().get();
    EXPECT_EQ(b->transform().parent(), &r.pool->transform());
    EXPECT_LT(glm::distance(b->transform().position(), rear), 0.3f) << "starts at the mother's rear";
    EXPECT_LT(b->transform().localScale().x, 0.2f) << "grows in from 0";
    auto* ai = b->GetComponent<AIPet>();
    EXPECT_EQ(ai->babygen, "12");
    EXPECT_EQ(ai->ren->material().mainTexture, coats[2]);
    EXPECT_FALSE(ai->inbed);
    RunFor(1.0f);  // the hop lasts 0.9 x bornRate; the idle behaviour is not yet moving it
    // Local to the pool, which sits at the room's origin, so these bounds are the landing area on
    // the room's floor.
    const glm::vec3 p = b->transform().localPosition();
    EXPECT_EQ(b->transform().localScale(), glm::vec3(1.0f));
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    EXPECT_GE(p.x, -1.2f);
    EXPECT_LE(p.x, 1.2f);
    EXPECT_GE(p.z, -1.2f);
    EXPECT_LE(p.z, 0.2f);
}

TEST_F(PetRoomTest, TheNewestBabyIsRefusedFor1point2SecondsAndHoldsBackTheOlderOnes) {
    StoreChosen("c", 2);
    // A bornRate of 2 keeps the next birth out of the 1.2 s being measured; with 1 a younger baby
    // would arrive and take over as the newest.
    RoomParts r = MakeRoom(10, 2.0f);
    r.room->Init("c");
    RunFor(1.5f);  // the two restored babies are free now
    while (r.room->curBabyNum == 2)
        Step();
    const double born = Time::frameTime();
    SceneObject* newest = r.room->babylists.back().get();
    std::vector<SceneObject*> got;
    while (got.empty() && Time::frameTime() - born < 2.0) {
        // Asks before stepping, so the first attempt falls on the frame of the birth itself and
        // the one that succeeds is timed to the frame.
        if (SceneObject* p = r.room->PlayerCollectPet())
            got.push_back(p);
        else
            ASSERT_EQ(r.room->curBabyNum, 3) << "a refusal changes nothing";
        if (got.empty()) Step();
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], newest) << "the newest is the one offered";
    // 1.2 is not exact in binary, hence the small tolerance. The first frame at or past it is the
    // 77th, at 1.203125 s, inside the one-frame window checked next.
    EXPECT_GE(Time::frameTime() - born, 1.2 - 1e-9);
    EXPECT_LT(Time::frameTime() - born, 1.2 + kDt + 1e-9);
    EXPECT_FALSE(newest->GetComponent<AIPet>()->AUTO()) << "its idle behaviour stops";
    EXPECT_EQ(r.room->curBabyNum, 2);
    EXPECT_EQ(PlayerPrefs::GetInt("崽子数量c"), 2);
    // The older ones come next, newest first.
    SceneObject* second = r.room->babylists.back().get();
    // No frame has passed since the last collect: the wait belongs to the newborn alone, and the
    // restored babies behind it are long free.
    EXPECT_EQ(r.room->PlayerCollectPet(), second);
    EXPECT_NE(r.room->PlayerCollectPet(), nullptr);
    EXPECT_EQ(r.room->PlayerCollectPet(), nullptr) << "empty";
    EXPECT_FALSE(r.room->HaveBaby());
    EXPECT_EQ(PlayerPrefs::GetInt("崽子数量c"), 0);
}

// A baby destroyed by something else leaves the count, so a full room can breed again.
TEST_F(PetRoomTest, ADestroyedNewestBabyLeavesTheCount) {
    StoreChosen("z", 2);
    RoomParts r = MakeRoom();
    r.room->Init("z");
    RunFor(1.5f);
    // The list runs from oldest to newest, so front is the one that must survive and back the one
    // destroyed.
    SceneObject* older = r.room->babylists.front().get();
    scene->Destroy(r.room->babylists.back().get());
    Step();
    // This call meets the destroyed entry, removes it and writes the corrected count, but returns
    // null. The older baby is handed out only by the next call.
    EXPECT_EQ(r.room->PlayerCollectPet(), nullptr);
    EXPECT_EQ(r.room->curBabyNum, 1);
    EXPECT_EQ(PlayerPrefs::GetInt("崽子数量z"), 1);
    EXPECT_EQ(r.room->PlayerCollectPet(), older);
}

TEST_F(PetRoomTest, RestoresParentsAndBabiesFromTheStore) {
    StoreChosen("d", 3);
    RoomParts r = MakeRoom();
    r.room->Init("d");
    EXPECT_EQ(r.room->state, PetRoom::State::LOVE);
    // The countdown itself is not restored: a new run always begins with a full loveTime.
    EXPECT_EQ(r.room->curLovetime, 5.0f);
    EXPECT_TRUE(r.love->activeSelf());
    EXPECT_TRUE(r.father->activeSelf());
    EXPECT_TRUE(r.mother->activeSelf());
    EXPECT_EQ(r.room->sk1->material().mainTexture, coats[0]);
    EXPECT_EQ(r.room->sk2->material().mainTexture, coats[1]);
    EXPECT_EQ(r.room->curBabyNum, 3);
    ASSERT_EQ(r.room->babylists.size(), 3u);
    // Restoring must not count the babies on top of the stored number, which would turn 3 into 6
    // and grow with each run.
    EXPECT_EQ(PlayerPrefs::GetInt("崽子数量d"), 3) << "the stored count ends where it was";
    for (const auto& b : r.room->babylists) {
        ASSERT_TRUE(b);
        EXPECT_EQ(b->transform().parent(), &r.pool->transform());
        EXPECT_EQ(b->GetComponent<AIPet>()->babygen, "12");
    }
    EXPECT_EQ(Errors(), 0);
}

// Covers both sides of each bound: a negative count becomes 0, kMaxRestoredBabies passes silently,
// and one more is cut back with an error.
TEST_F(PetRoomTest, ADamagedCubCountIsBoundedAndLogged) {
    struct Case {
        int32_t stored;
        int32_t babies;
        // The bounded value has to be written back, so the next run reads a valid count.
        int32_t storedAfter;
        // Whether one error naming the key is expected; a count inside the range must log nothing.
        bool logged;
    };
    const Case cases[] = {
        {-4, 0, 0, true},
        {0, 0, 0, false},
        {PetRoom::kMaxRestoredBabies, PetRoom::kMaxRestoredBabies, PetRoom::kMaxRestoredBabies, false},
        {PetRoom::kMaxRestoredBabies + 1, PetRoom::kMaxRestoredBabies, PetRoom::kMaxRestoredBabies, true},
        {2000000000, PetRoom::kMaxRestoredBabies, PetRoom::kMaxRestoredBabies, true},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "stored " << c.stored);
        Log::ClearRecent();
        // A separate zone name for each case keeps one case's stored values out of the next.
        const std::string s = "dmg" + std::to_string(i++);
        StoreChosen(s, c.stored);
        RoomParts r = MakeRoom();
        r.room->Init(s);
        EXPECT_EQ(r.room->curBabyNum, c.babies);
        EXPECT_EQ(int(r.room->babylists.size()), c.babies);
        EXPECT_EQ(PlayerPrefs::GetInt("崽子数量" + s), c.storedAfter);
        EXPECT_EQ(Logged("崽子数量" + s), c.logged);
        EXPECT_EQ(Errors(), c.logged ? 1 : 0);
        // Removes the room with its babies before the next case, as the largest cases leave
        // kMaxRestoredBabies of them in the scene.
        scene->Destroy(&r.room->sceneObject());
        Step();
    }
}

TEST_F(PetRoomTest, ThePanelMovesTheCameraToTheViewingPointEachTimeItOpens) {
    RoomParts r = MakeRoom();
    r.room->Init("p");
    SceneObject* cam = scene->CreateObject("Main Camera");
    SceneObject* joystick = scene->CreateObject("xuni");
    const glm::vec3 home(-1, 11.5f, -6.2f);
    cam->transform().SetPosition(home);
    cam->transform().SetEulerAngles({52, 0, 0});
    r.room->HidePanel();
    EXPECT_TRUE(joystick->activeSelf()) << "closing before any opening does nothing";

    const glm::vec3 look = r.look->transform().position();
    const glm::quat lookRot = r.look->transform().rotation();
    ASSERT_NEAR(glm::distance(look, glm::vec3(10, 7, -0.6f)), 0.0f, 1e-5f);
    // The second round shows that an opening starts a new move from wherever the camera is, and
    // does not count it as already there.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        r.room->ShowPanel(cam, joystick);
        EXPECT_FALSE(joystick->activeSelf());
        // 26 frames, about half of the 0.8 s move, so the camera must be well away from both ends.
        RunFor(0.4f);
        const glm::vec3 mid = cam->transform().position();
        EXPECT_GT(glm::distance(mid, home), 0.5f);
        EXPECT_GT(glm::distance(mid, look), 0.5f) << "a move over 0.8 s, not a jump";
        // Another 29 frames make 55 in all, 0.859 s, just past the end of the move.
        RunFor(0.45f);
        EXPECT_LT(glm::distance(cam->transform().position(), look), 1e-4f);
        // A quaternion and its negative are the same rotation, so the dot product may be near 1 or
        // -1.
        EXPECT_GT(std::abs(glm::dot(cam->transform().rotation(), lookRot)), 1.0f - 1e-6f);
        r.room->HidePanel();
        EXPECT_TRUE(joystick->activeSelf());
        EXPECT_LT(glm::distance(cam->transform().position(), look), 1e-4f) << "closing does not move it back";
        // The camera rig took it home meanwhile.
        cam->transform().SetPosition(home);
        cam->transform().SetEulerAngles({52, 0, 0});
        r.room->HidePanel();
        EXPECT_TRUE(joystick->activeSelf()) << "a later exit shows it again";
    }
}

// A room just paid for pops in from scale 0 around the player, whose entry opens the panel at once: the
// camera goes to the viewing point of the room at full size, not to the shrunken one.
TEST_F(PetRoomTest, ThePanelOpenedWhileTheRoomStillGrowsAimsAtTheRoomAtFullSize) {
    RoomParts r = MakeRoom();
    r.room->Init("p");
    // Read while the room is still at full size; this is the target the camera must reach.
    const glm::vec3 full = r.look->transform().position();
    SceneObject* shop = scene->CreateObject("Shop");
    shop->transform().SetPosition({0, 0, 2});
    // The true keeps the room where it stands in the world, so full stays valid under the new
    // parent.
    r.room->transform().SetParent(&shop->transform(), true);
    // At scale 0 the viewing point collapses onto the room's origin, (10, 0, 4) instead of (10, 7,
    // -0.6); a target read naively now would send the camera to the floor.
    r.room->transform().SetLocalScale(glm::vec3(0.0f));
    SceneObject* cam = scene->CreateObject("Main Camera");
    // Also shows that the panel can be opened without a joystick to hide.
    r.room->ShowPanel(cam, nullptr);
    r.room->transform().SetLocalScale(glm::vec3(1.0f));  // the pop-in ends meanwhile
    RunFor(0.85f);
    EXPECT_LT(glm::distance(cam->transform().position(), full), 1e-4f);
}

TEST_F(PetRoomTest, TheParentModelsShowAndHideByPosition) {
    RoomParts r = MakeRoom();
    r.room->Init("m");
    r.room->ShowRealModel(coats[2], 0);
    EXPECT_TRUE(r.father->activeSelf());
    EXPECT_FALSE(r.mother->activeSelf());
    EXPECT_EQ(r.room->sk1->material().mainTexture, coats[2]);
    r.room->ShowRealModel(coats[1], 7);  // any position but 0 is the mother
    EXPECT_TRUE(r.mother->activeSelf());
    EXPECT_EQ(r.room->sk2->material().mainTexture, coats[1]);
    // A null texture has to replace the coat set just before; keeping the old one would show a
    // wrong parent.
    r.room->ShowRealModel(nullptr, 1);  // an unknown combination: unpainted
    EXPECT_EQ(r.room->sk2->material().mainTexture, nullptr);
    // Hiding one parent must leave the other as it is.
    r.room->HideShowModel(0);
    EXPECT_FALSE(r.father->activeSelf());
    EXPECT_TRUE(r.mother->activeSelf());
    r.room->HideShowModel(1);
    EXPECT_FALSE(r.mother->activeSelf());
}

TEST_F(PetRoomTest, AnUnknownBabyCodeStillBreedsWithoutACoat) {
    RoomParts r = MakeRoom();
    r.room->Init("u");
    // No coat is registered for 1202, so babyTex ends up null, yet the code itself is still stored
    // and passed to the babies as babygen.
    r.room->OnSave("12", "02", "1202");
    EXPECT_EQ(r.room->babyTex, nullptr);
    // Long enough for the first birth, at 5 + 1/64 s, and too short for a second.
    RunFor(5.0f + 2 * kDt);
    ASSERT_EQ(r.room->curBabyNum, 1);
    auto* ai = r.room->babylists.back()->GetComponent<AIPet>();
    EXPECT_EQ(ai->babygen, "1202");
    EXPECT_EQ(ai->ren->material().mainTexture, nullptr);
}

}  // namespace
}  // namespace cattery
