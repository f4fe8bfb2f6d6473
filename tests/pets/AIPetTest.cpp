// The pets' idle behaviour driven frame by frame: start-up timing, headings, bounds, the action
// parameters, stopping and restarting, and painting the coat.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pets/AIPet.h"
#include "platform/random/Random.h"
#include "platform/render/Material.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

// The frame length unless a test passes its own. Times are reached in whole frames of it: 1.15 s
// is the end of frame 23 and 1.2 s the end of frame 24.
constexpr float kDt = 0.05f;

::testing::AssertionResult Near(const glm::vec3& a, const glm::vec3& b, float tol = 1e-5f) {
    // Each component is compared by itself, so the tolerance is a box around b and not a distance.
    if (glm::all(glm::lessThanEqual(glm::abs(a - b), glm::vec3(tol)))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

// Heading about the vertical axis in (-180, 180].
float Yaw(const Transform& t) {
    // An angle can read back between 0 and 360: a heading of -90 comes as 270 and is turned back
    // into -90, so that it can be held against a range.
    const float y = t.localEulerAngles().y;
    return y > 180.0f ? y - 360.0f : y;
}

// The action parameters "1".."9" (and beyond, for a larger animType) that are true.
std::vector<int> TrueActions(const Animator& a, int upTo = 12) {
    // Counting starts at 1, so "0" is never in the result and is tested separately. Parameters
    // above upTo would be missed, which is why the action test passes its animType.
    std::vector<int> out;
    for (int i = 1; i <= upTo; ++i)
        if (a.GetBool(std::to_string(i))) out.push_back(i);
    return out;
}

// Holds one scene with an anchor under which the pets are made. With no search path set, a test
// that needs a coat adds it itself.
class AIPetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed seed gives the same actions, headings, speeds and countdowns in each run, so a
        // failure can be repeated.
        Random::InitState(20240611);
        Resources::SetSearchPaths({});
        RegisterTextureLoader();  // a coat that is not there is a quiet miss, not a missing loader
        scene = std::make_unique<Scene>();
        anchor = scene->CreateObject("catpos");
    }
    void TearDown() override { scene.reset(); }

    // A pet model as a template lays it out, brought to life the way Instantiate does.
    AIPet* MakePet(const glm::vec3& local = glm::vec3(0.0f), int animType = 9) {
        // The object is made with false as the last argument and goes live only at the end, so ren
        // and animType are in place before the pet's start-up can read them.
        SceneObject* o = scene->CreateObject("pet", &anchor->transform(), false);
        o->transform().SetLocalPosition(local);
        o->AddComponent<Animator>();
        auto* ren = o->AddComponent<SkinnedMeshRenderer>();
        auto* pet = o->AddComponent<AIPet>();
        pet->ren = ren;
        pet->animType = animType;
        scene->GoLive({o});
        return pet;
    }
    void Frame(float dt = kDt) { scene->RunFrame(dt); }
    void RunFor(float seconds) {
        // Rounds to the nearest whole frame. Cutting off instead could turn a quotient just under
        // 23 into 22 and end a wait one frame early.
        const int n = static_cast<int>(std::lround(seconds / kDt));
        for (int i = 0; i < n; ++i)
            Frame();
    }
    // Past the first action's start and its 0.2 s turn.
    void RunUntilIdling() { RunFor(1.5f); }
    static Animator& AnimOf(AIPet* p) { return *p->GetComponent<Animator>(); }

    // Declared before the scene, so it is built first and destroyed last.
    test::TestWorld world;
    std::unique_ptr<Scene> scene;
    SceneObject* anchor = nullptr;
};

// Goes through the start-up in order: creation, the wait of 1.2 s, the first action and the
// countdown to the second. The countdown is drawn at creation but stands still until idling
// begins, so the second action is due at 1.2 + d0.
TEST_F(AIPetTest, StartsIdling1point2SecondsAfterCreationThenEveryDealtime) {
    AIPet* pet = MakePet();
    Animator& anim = AnimOf(pet);
    EXPECT_EQ(pet->anim.get(), &anim);
    EXPECT_TRUE(anim.GetBool("0"));
    EXPECT_TRUE(TrueActions(anim).empty());
    EXPECT_FALSE(pet->AUTO());
    EXPECT_GE(pet->dealtime, 3.0f);
    EXPECT_LE(pet->dealtime, 4.0f);
    EXPECT_GE(pet->movespeed, 0.4f);
    EXPECT_LE(pet->movespeed, 1.2f);
    const float d0 = pet->dealtime;

    RunFor(1.15f);
    EXPECT_FALSE(pet->AUTO()) << "a baby refuses collection until 1.2 s";
    EXPECT_EQ(pet->dealtime, d0) << "the countdown only runs while idling";
    Frame();
    ASSERT_TRUE(pet->AUTO());
    ASSERT_GE(pet->curType, 1);
    ASSERT_LE(pet->curType, 9);
    EXPECT_EQ(TrueActions(anim), std::vector<int>{pet->curType}) << "the first action starts at once";
    EXPECT_TRUE(anim.GetBool("0")) << "a new action clears only the previous action's parameter";

    // The second action comes when the countdown set at creation has run out.
    double second = -1.0;
    // The countdown falls while the pet idles, so a frame that leaves it higher than before has
    // drawn a new one and begun an action. 120 frames are 6 s, longer than the longest countdown
    // of 4 s.
    for (int i = 0; i < 120 && second < 0.0; ++i) {
        const float before = pet->dealtime;
        Frame();
        if (pet->dealtime > before) second = Time::frameTime();
    }
    ASSERT_GT(second, 0.0);
    // The action comes on the first frame at or after 1.2 + d0, hence a window one frame wide.
    // With d0 = 3.52 it is due at 4.72 and comes on the frame at 4.75.
    EXPECT_GE(second, 1.2 + d0 - 1e-4);
    EXPECT_LT(second, 1.2 + d0 + kDt + 1e-4);
    // The new countdown may already have lost this frame's 0.05 s, so the lower bound gives way by
    // one frame.
    EXPECT_GE(pet->dealtime, 3.0f - kDt);
    EXPECT_LE(pet->dealtime, 4.0f);
}

class AIPetActions : public AIPetTest, public ::testing::WithParamInterface<int> {};

// Watches one pet for 300 s. With at most 4 s between actions that makes about 75 actions or more,
// enough to expect both ends of the range among them.
TEST_P(AIPetActions, OneActionParameterAtATimeAndOnlySomeWalk) {
    const int animType = GetParam();
    AIPet* pet = MakePet({0, 0, -0.5f}, animType);
    Animator& anim = AnimOf(pet);
    RunUntilIdling();
    std::set<int> seen;
    std::set<bool> walked;
    for (int i = 0; i < static_cast<int>(300 / kDt); ++i) {
        Frame();
        ASSERT_EQ(TrueActions(anim, animType), std::vector<int>{pet->curType}) << "at " << Time::frameTime();
        const int c = pet->curType;
        // Actions 1, 2, 4 and 7 walk whatever the animType is; 10 to 12, which only the larger
        // model has, stand still.
        ASSERT_EQ(pet->forward, c == 1 || c == 2 || c == 4 || c == 7) << "action " << c;
        seen.insert(c);
        walked.insert(pet->forward);
        // The room's bounds, give or take one frame's walking step.
        const glm::vec3 p = pet->transform().localPosition();
        // The pet is held to the bounds before it takes its step, so it can be seen one step
        // outside them. At the top speed of 1.2 that is 1.2 x 0.05 = 0.06, which lets x reach
        // 1.36.
        const float step = 1.2f * kDt + 1e-5f;
        ASSERT_GE(p.x, -1.3f - step);
        ASSERT_LE(p.x, 1.3f + step);
        ASSERT_GE(p.z, -1.2f - step);
        ASSERT_LE(p.z, 0.2f + step);
        ASSERT_EQ(p.y, 0.0f);
    }
    // The set is ordered, so its first and last elements are the lowest and highest action seen.
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(*seen.rbegin(), animType) << "actions are drawn from 1 to animType inclusive";
    EXPECT_EQ(walked.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(AIPet, AIPetActions, ::testing::Values(9, 12),
                         [](const auto& info) { return "animType" + std::to_string(info.param); });

// A starting place, and the range of yaw in degrees in which the first turn has to end. A yaw of 0
// faces +z, 90 faces +x and -90 faces -x.
struct HeadingCase {
    const char* name;
    bool inbed;
    float x, z;
    float min, max;
};

// The bed is split at z = 0, and the split itself has its own rows because the two halves treat it
// differently: on the left, z = 0 gets the range of the front, on the right that of the back.
const HeadingCase kHeadings[] = {
    {"BedBackLeft", true, -0.5f, 0.5f, 90, 145},
    {"BedFrontLeft", true, -0.5f, -0.5f, 20, 90},
    {"BedLeftOnTheSplit", true, -0.5f, 0.0f, 20, 90},
    {"BedFrontRight", true, 0.5f, -0.5f, -140, -90},
    {"BedBackRight", true, 0.5f, 0.5f, -90, -20},
    {"BedRightOnTheSplit", true, 0.5f, 0.0f, -90, -20},
    {"RoomLeftAboveTheSplit", false, -1.0f, -0.3f, 90, 145},
    {"RoomLeftOnTheSplit", false, -1.0f, -0.4f, -90, -20},
    {"RoomLeftBelowTheSplit", false, -1.0f, -0.9f, 20, 90},
    {"RoomRightBelowTheSplit", false, 1.0f, -0.9f, -140, -90},
    {"RoomRightOnTheSplit", false, 1.0f, -0.4f, -90, -20},
    {"RoomMiddle", false, 0.0f, 0.0f, -90, -20},
};

class AIPetHeadings : public AIPetTest, public ::testing::WithParamInterface<HeadingCase> {};

// Each heading is a random draw from its range, so four pets in the same place give four samples
// per row.
TEST_P(AIPetHeadings, TurnsBackTowardsTheMiddle) {
    const HeadingCase& c = GetParam();
    std::vector<AIPet*> pets;
    for (int i = 0; i < 4; ++i) {
        AIPet* p = MakePet({c.x, 0, c.z});
        // Bed mode is switched on before any frame runs, so the very first turn already uses the
        // bed's ranges.
        if (c.inbed) p->SetInBedAndPaint(nullptr, "018");
        pets.push_back(p);
    }
    // 1.2 s until the first action, 0.2 s for its turn and one frame to spare, so the yaw read
    // below is that of a finished turn.
    RunFor(1.2f + 0.25f);
    for (AIPet* p : pets) {
        const float yaw = Yaw(p->transform());
        EXPECT_GE(yaw, c.min - 1e-3f);
        EXPECT_LE(yaw, c.max + 1e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(AIPet, AIPetHeadings, ::testing::ValuesIn(kHeadings),
                         [](const auto& info) { return std::string(info.param.name); });

// Both positions are local to the anchor and lie one frame apart.
struct ClampCase {
    const char* name;
    bool inbed;
    bool forward;
    float anchorScale;
    glm::vec3 start;
    glm::vec3 expected;
};

// Facing +x at movespeed 1, a 0.05 s frame's step is 0.05 in world units.
const ClampCase kClamps[] = {
    {"BedStanding", true, false, 1, {1.0f, 0.3f, 0.2f}, {0.7f, 0, 0.2f}},
    {"BedWalkingStepsPastTheBound", true, true, 1, {1.0f, 0.3f, 0.2f}, {0.75f, 0, 0.2f}},
    {"RoomStanding", false, false, 1, {-2.0f, 0.5f, 1.0f}, {-1.3f, 0, 0.2f}},
    {"RoomWalking", false, true, 1, {-2.0f, 0.5f, 1.0f}, {-1.25f, 0, 0.2f}},
    {"RoomWalkingInside", false, true, 1, {0, 0, -0.5f}, {0.05f, 0, -0.5f}},
    {"WalkingUnderAScaledAnchor", false, true, 2, {0, 0, -0.5f}, {0.025f, 0, -0.5f}},
};

class AIPetClamp : public AIPetTest, public ::testing::WithParamInterface<ClampCase> {};

// Pins down the order within a frame: first the clamp, then the step. A walking pet on the bed
// goes from x = 1.0 to the bound at 0.7 and then on to 0.75; stepping first would have ended at
// 0.7. Under an anchor of scale 2, a step of 0.05 in the world is 0.025 in local units.
TEST_P(AIPetClamp, ClampsToThePlaceBeforeTheWalkingStep) {
    const ClampCase& c = GetParam();
    anchor->transform().SetLocalScale(glm::vec3(c.anchorScale));
    AIPet* pet = MakePet({0, 0, -0.5f});
    if (c.inbed) pet->SetInBedAndPaint(nullptr, "018");
    RunUntilIdling();
    pet->dealtime = 100.0f;  // no new action during the frame under test
    pet->forward = c.forward;
    pet->movespeed = 1.0f;
    // Heading and position are written only now, when the first action's turn is over and can no
    // longer overwrite the heading.
    pet->transform().SetLocalEulerAngles({0, 90, 0});
    pet->transform().SetLocalPosition(c.start);
    Frame();
    EXPECT_TRUE(Near(pet->transform().localPosition(), c.expected));
}

INSTANTIATE_TEST_SUITE_P(AIPet, AIPetClamp, ::testing::ValuesIn(kClamps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AIPetTest, SoldWithinHalfASecondOfLandingNeverRestarts) {
    AIPet* pet = MakePet();
    Animator& anim = AnimOf(pet);
    RunUntilIdling();
    pet->HideAuto();  // collected from the room
    EXPECT_TRUE(TrueActions(anim).empty());
    EXPECT_FALSE(pet->AUTO());
    pet->BackToBed();  // landed on a bed
    RunFor(0.3f);
    EXPECT_FALSE(pet->AUTO());
    pet->HideAuto();  // sold
    // Far outside the bounds of both room and bed, so a clamp that was still running would pull
    // the pet back and show up in the last check.
    pet->transform().SetLocalPosition({5, 1, 5});
    RunFor(5.0f);
    EXPECT_FALSE(pet->AUTO());
    EXPECT_FALSE(pet->inbed) << "BackRealAnim never ran";
    EXPECT_TRUE(TrueActions(anim).empty());
    EXPECT_EQ(pet->transform().localPosition(), glm::vec3(5, 1, 5)) << "nothing moves a stopped pet";
}

// The restart only sets the idling going again. The action number and the countdown stay as
// HideAuto left them, and no action parameter is on until that countdown runs out.
TEST_F(AIPetTest, LandingOnABedResumesInBedModeHalfASecondLaterWithoutANewAction) {
    AIPet* pet = MakePet();
    Animator& anim = AnimOf(pet);
    RunUntilIdling();
    pet->HideAuto();
    const int before = pet->curType;
    const float countdown = pet->dealtime;
    pet->BackToBed();
    RunFor(0.45f);
    EXPECT_FALSE(pet->AUTO());
    Frame();
    EXPECT_TRUE(pet->AUTO());
    EXPECT_TRUE(pet->inbed);
    EXPECT_EQ(pet->curType, before);
    EXPECT_TRUE(TrueActions(anim).empty()) << "the next action waits for the countdown";
    // Idling is already under way here, so the kept countdown alone decides when the action comes;
    // the two extra frames cover the rounding to whole frames.
    RunFor(countdown + 2 * kDt);
    EXPECT_EQ(TrueActions(anim).size(), 1u);
}

// At 0.5 s the first action is still pending, due at 1.2 s, and HideAuto has to cancel it. That
// curType is still 0 shows that no action was ever drawn.
TEST_F(AIPetTest, CollectedBeforeItsFirstActionNeverStarts) {
    AIPet* pet = MakePet();
    Animator& anim = AnimOf(pet);
    RunFor(0.5f);
    pet->HideAuto();
    EXPECT_FALSE(anim.GetBool("0")) << "only a HideAuto before the first action clears \"0\"";
    RunFor(3.0f);
    EXPECT_FALSE(pet->AUTO());
    EXPECT_EQ(pet->curType, 0);
    EXPECT_TRUE(TrueActions(anim).empty());
}

// The turn is spread over several frames, so ending the countdown is not enough: a turn left
// running would go on rotating a pet that is meant to be stopped.
TEST_F(AIPetTest, HideAutoStopsTheTurnItStarted) {
    AIPet* pet = MakePet({-0.5f, 0, 0.1f});
    RunFor(1.25f);  // the first action started one frame ago; its 0.2 s turn is under way
    ASSERT_TRUE(pet->AUTO());
    pet->HideAuto();
    const glm::quat held = pet->transform().localRotation();
    RunFor(0.5f);
    EXPECT_EQ(pet->transform().localRotation(), held);
}

// Two pets are given the same authored material, so paint that went into the shared one would show
// on the second pet as well.
TEST_F(AIPetTest, PaintsItsOwnMaterialWithTheCoatOfItsGene) {
    auto coat = std::make_shared<Texture>(4, 4);
    Resources::Add<Texture>("PetTexures/cat_018", coat);
    auto shared = std::make_shared<Material>();
    AIPet* a = MakePet();
    AIPet* b = MakePet();
    a->ren->sharedMaterial = shared;
    b->ren->sharedMaterial = shared;

    EXPECT_EQ(AIPet::CoatTexture("018"), coat);
    a->PaintTexture(AIPet::CoatTexture("018"), "018");
    EXPECT_EQ(a->babygen, "018");
    EXPECT_EQ(a->ren->drawnMaterial()->mainTexture, coat);
    EXPECT_EQ(shared->mainTexture, nullptr) << "the authored material stays as it was";
    EXPECT_EQ(b->ren->drawnMaterial()->mainTexture, nullptr);
    EXPECT_FALSE(a->inbed);

    // An unknown combination has no coat: the model is painted with none, the gene is kept.
    EXPECT_EQ(AIPet::CoatTexture("0128"), nullptr);
    // Unlike PaintTexture, which left the first pet out of bed mode, this call both paints and
    // switches bed mode on.
    b->SetInBedAndPaint(AIPet::CoatTexture("0128"), "0128");
    EXPECT_EQ(b->babygen, "0128");
    EXPECT_EQ(b->ren->drawnMaterial()->mainTexture, nullptr);
    EXPECT_TRUE(b->inbed);
    // Gene codes come from the save file: a path that would leave the assets is refused, not loaded.
    EXPECT_EQ(AIPet::CoatTexture("../../etc/passwd"), nullptr);
}

}  // namespace
}  // namespace cattery
