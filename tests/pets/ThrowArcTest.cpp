// The throw arc: the pure point function, and hops in local and world space driven through frames.
#include <gtest/gtest.h>

#include <memory>

#include "pets/ThrowArc.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/tween/Ease.h"
#include "platform/tween/TweenManager.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

::testing::AssertionResult Near(const glm::vec3& a, const glm::vec3& b, float tol = 1e-5f) {
    if (glm::all(glm::lessThanEqual(glm::abs(a - b), glm::vec3(tol)))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

struct ThrowCase {
    const char* name;
    glm::vec3 start, end;
    float height, t;
    glm::vec3 expected;
};

const ThrowCase kThrowCases[] = {
    {"PeakAboveMidpoint", {0, 0, 0}, {1, 0, 0}, 2.5f, 0.5f, {0.5f, 2.5f, 0}},
    {"BumpOnTopOfTheSlope", {0, 1, 0}, {0, 0, 0}, 1.5f, 0.5f, {0, 2.0f, 0}},
    {"QuarterWayIsThreeQuartersUp", {0, 0, 0}, {4, 0, -8}, 2.0f, 0.25f, {1, 1.5f, -2}},
    // An overshooting easing: x and z stay at the nearer end, the bump dips below the line.
    {"PastTheEnd", {0, 0, 0}, {1, 0, 1}, 2.5f, 1.1f, {1, -1.1f, 1}},
    {"BeforeTheStart", {2, 3, 4}, {1, 0, 1}, 2.5f, -0.1f, {2, 3 - 1.1f, 4}},
};

class ThrowPoint : public ::testing::TestWithParam<ThrowCase> {};

TEST_P(ThrowPoint, FollowsTheParabola) {
    const ThrowCase& c = GetParam();
    EXPECT_TRUE(Near(ThrowArc::Throw(c.start, c.end, c.height, c.t), c.expected));
}

INSTANTIATE_TEST_SUITE_P(ThrowArc, ThrowPoint, ::testing::ValuesIn(kThrowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ThrowArc, EndsAreExactWhateverTheHeight) {
    // Values whose differences do not round-trip in floats: start + (end - start) would miss the end.
    const glm::vec3 start(0.1f, 0.7f, -0.3f);
    const glm::vec3 end(0.3f, 0.2f, 1.1f);
    for (float h : {0.0f, 1.5f, 2.5f, 1000.0f}) {
        EXPECT_EQ(ThrowArc::Throw(start, end, h, 0.0f), start) << h;
        EXPECT_EQ(ThrowArc::Throw(start, end, h, 1.0f), end) << h;
    }
}

TEST(ThrowArc, HorizontalMotionIsUniform) {
    const glm::vec3 start(-1, 0, 2), end(3, 0, -2);
    for (float t = 0.0f; t <= 1.0f; t += 0.125f) {
        const glm::vec3 p = ThrowArc::Throw(start, end, 2.5f, t);
        EXPECT_NEAR(p.x, -1 + 4 * t, 1e-5f);
        EXPECT_NEAR(p.z, 2 - 4 * t, 1e-5f);
    }
}

class ThrowAnimTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = std::make_unique<Scene>();
        // An anchor placed, turned and scaled so that local and world positions differ.
        anchor = scene->CreateObject("catpos");
        anchor->transform().SetLocalPosition({5, 0.4f, -3});
        anchor->transform().SetLocalEulerAngles({0, 90, 0});
        anchor->transform().SetLocalScale(glm::vec3(2.0f));
        pet = scene->CreateObject("pet", &anchor->transform());
    }
    // 0.025 s frames land exactly on the quarter points of the hops below.
    void RunFor(float seconds) {
        const int n = static_cast<int>(seconds / kDt + 0.5f);
        for (int i = 0; i < n; ++i)
            scene->RunFrame(kDt);
    }
    static constexpr float kDt = 0.025f;
    test::TestWorld world;
    std::unique_ptr<Scene> scene;
    SceneObject* anchor = nullptr;
    SceneObject* pet = nullptr;
};

struct UserCase {
    const char* name;
    ThrowArc arc;
    float ratet;
    float expectedHeight;
    ThrowSpace expectedSpace;
};

const UserCase kUsers[] = {
    {"Bed", kBedThrowArc, 0.25f, 2.5f, ThrowSpace::Local},
    {"PetRoomBirth", kPetRoomThrowArc, 0.9f * 0.5f, 1.5f, ThrowSpace::Local},  // bornRate 0.5 s
    {"Customer", kCustomerThrowArc, 0.35f, 2.5f, ThrowSpace::World},
};

class ThrowAnimUsers : public ThrowAnimTest, public ::testing::WithParamInterface<UserCase> {};

TEST_P(ThrowAnimUsers, HopsInTheUsersSpaceAndLandsAfterItsDuration) {
    const UserCase& u = GetParam();
    EXPECT_EQ(u.arc.height, u.expectedHeight);
    EXPECT_EQ(u.arc.space, u.expectedSpace);
    const bool world = u.arc.space == ThrowSpace::World;
    Transform& t = pet->transform();
    t.SetLocalPosition({0.3f, 0.5f, -0.2f});
    t.SetLocalScale(glm::vec3(0.55f));
    const glm::vec3 start = world ? t.position() : t.localPosition();
    const glm::vec3 ta = world ? glm::vec3(7, 1, -4) : glm::vec3(-0.4f, 0, 0.6f);
    u.arc.ThrowAnim(*pet, ta, u.ratet);
    auto where = [&] { return world ? t.position() : t.localPosition(); };

    // Halfway (the durations are whole numbers of frames apart from the birth's 0.45 s, run to 0.225).
    RunFor(u.ratet * 0.5f);
    const glm::vec3 mid = (start + ta) * 0.5f;
    EXPECT_TRUE(Near(where(), mid + glm::vec3(0, u.arc.height, 0), 1e-4f));
    EXPECT_LT(t.localScale().x, 1.0f);
    EXPECT_GT(t.localScale().x, 0.55f + 0.45f * 0.5f) << "the growth uses the default easing, not linear";

    RunFor(u.ratet * 0.5f - kDt);
    EXPECT_FALSE(Near(where(), ta, 1e-3f)) << "still in the air one frame before the end";
    RunFor(kDt);
    if (world) {
        EXPECT_TRUE(Near(where(), ta, 1e-5f)) << "world placement goes through the parent's matrix";
    } else {
        EXPECT_EQ(where(), ta);
    }
    EXPECT_EQ(t.localScale(), glm::vec3(1.0f));
    EXPECT_EQ(TweenManager::Of(*scene).active(), 0u) << "both tweens end with the hop";
    EXPECT_EQ(&t.parent()->sceneObject(), anchor) << "a hop never re-parents";
}

INSTANTIATE_TEST_SUITE_P(ThrowArc, ThrowAnimUsers, ::testing::ValuesIn(kUsers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThrowAnimTest, ABabyGrowsFromNothing) {
    pet->transform().SetLocalScale(glm::vec3(0.0f));
    kPetRoomThrowArc.ThrowAnim(*pet, {1, 0, -1}, 0.2f);
    RunFor(0.1f);
    EXPECT_NEAR(pet->transform().localScale().y, Evaluate(kDefaultEase, 0.5f), 1e-4f);
    RunFor(0.1f);
    EXPECT_EQ(pet->transform().localScale(), glm::vec3(1.0f));
}

TEST_F(ThrowAnimTest, ZeroDurationLandsAtOnce) {
    kBedThrowArc.ThrowAnim(*pet, {0.5f, 0, 0.5f}, 0.0f);
    RunFor(kDt);
    EXPECT_EQ(pet->transform().localPosition(), glm::vec3(0.5f, 0, 0.5f));
    EXPECT_EQ(TweenManager::Of(*scene).active(), 0u);
}

TEST_F(ThrowAnimTest, APetDestroyedMidHopStopsItQuietly) {
    // The customer destroys the bought pet 0.35 s after starting its 0.35 s hop; here it goes earlier.
    kCustomerThrowArc.ThrowAnim(*pet, {7, 1, -4}, 0.35f);
    scene->Destroy(pet, 0.1f);
    RunFor(0.2f);
    EXPECT_EQ(TweenManager::Of(*scene).active(), 0u);
    RunFor(0.3f);  // no write through a dangling transform (the sanitizer build checks this)
    EXPECT_EQ(scene->Find("catpos/pet"), nullptr);
}

TEST_F(ThrowAnimTest, ACustomersPetDestroyedAsTheHopEndsIsFine) {
    kCustomerThrowArc.ThrowAnim(*pet, {7, 1, -4}, 0.35f);
    scene->Destroy(pet, 0.35f);
    RunFor(0.5f);
    EXPECT_EQ(TweenManager::Of(*scene).active(), 0u);
    EXPECT_EQ(scene->Find("catpos/pet"), nullptr);
}

TEST_F(ThrowAnimTest, TheTargetIsFixedWhenTheHopStarts) {
    // The customer's hand may move on; the hop goes where the hand was.
    SceneObject* hand = scene->CreateObject("handpos");
    hand->transform().SetPosition({2, 1, 2});
    kCustomerThrowArc.ThrowAnim(*pet, hand->transform().position(), 0.25f);
    RunFor(0.1f);
    hand->transform().SetPosition({9, 9, 9});
    RunFor(0.15f);
    EXPECT_TRUE(Near(pet->transform().position(), {2, 1, 2}, 1e-5f));
}

}  // namespace
}  // namespace cattery
