// CameraFollow (smoothed, per frame) and CamFellow (per physics step).
#include <gtest/gtest.h>

#include <string>

#include "platform/scene/Scene.h"
#include "player/CamFellow.h"
#include "player/CameraFollow.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

// Runs two followers frame by frame with chosen frame lengths and compares the positions they
// reach. CameraFollow takes its x and z offset from the target on its first frame and then closes
// part of the remaining gap each frame, keeping its own height. CamFellow has no offset or
// smoothing: it takes over the position when a physics step runs, with or without the height. Both
// stay where they are once their target is destroyed.
struct FollowCase {
    const char* name;
    float frame;     // seconds
    float fraction;  // of the gap closed in that frame
};

// GoogleTest finds this overload through the type's namespace and prints the name instead of the
// raw bytes.
void PrintTo(const FollowCase& c, std::ostream* os) {
    *os << c.name;
}

class CameraFollowing : public ::testing::TestWithParam<FollowCase> {
protected:
    // Declared before scene, so it is built first and destroyed last.
    test::TestWorld world;
    Scene scene;
};

// Captured before the first frame: offset (1, −5) from the target. Then the target moves (height too),
// and one frame of the case's length follows.
TEST_P(CameraFollowing, ClosesTheGapByTwentyTimesTheFrameTime) {
    const FollowCase& c = GetParam();
    SceneObject* target = scene.CreateObject("Player");
    SceneObject* rig = scene.CreateObject("CameraRig");
    rig->transform().SetPosition({1, 10, -5});
    auto* follow = rig->AddComponent<CameraFollow>();
    follow->target = target;
    // The offset is taken during this frame, while the target is still at the origin, so it has to
    // run before the target moves.
    scene.RunFrame(0.01f);
    EXPECT_FLOAT_EQ(follow->XOffset, 1.0f);
    EXPECT_FLOAT_EQ(follow->ZOffset, -5.0f);
    ASSERT_EQ(rig->transform().position(), glm::vec3(1, 10, -5)) << "already on its goal";

    target->transform().SetPosition({4, 3, 2});
    scene.RunFrame(c.frame);
    const glm::vec3 from(1, 10, -5);
    // Target x and z (4, 2) plus the offset (1, -5), with y left at the rig's own 10. A frame of
    // 0.01 s closes 0.2 of the gap, so the rig ends at x = 1 + 4 * 0.2 = 1.8 and z = -5 + 2 * 0.2
    // = -4.6.
    const glm::vec3 goal(5, 10, -3);
    const glm::vec3 expect = from + (goal - from) * c.fraction;
    const glm::vec3 p = rig->transform().position();
    EXPECT_NEAR(p.x, expect.x, 1e-5f);
    EXPECT_EQ(p.y, 10.0f) << "keeps its own height";
    EXPECT_NEAR(p.z, expect.z, 1e-5f);
    if (c.fraction == 1.0f) {
        EXPECT_EQ(p, goal) << "snaps exactly";
    }
}

// The fraction is 20 times the frame time, capped at 1: 0.045 s gives 0.9, 0.05 s just reaches 1,
// and 0.2 s would give 4 and overshoot without the cap.
INSTANTIATE_TEST_SUITE_P(Cases, CameraFollowing,
                         ::testing::Values(FollowCase{"ShortFrame", 0.01f, 0.2f},
                                           FollowCase{"Frame120Hz", 1.0f / 120.0f, 20.0f / 120.0f},
                                           FollowCase{"AlmostASnap", 0.045f, 0.9f},
                                           FollowCase{"SnapsAtFiftyMilliseconds", 0.05f, 1.0f},
                                           FollowCase{"LongFrameDoesNotOvershoot", 0.2f, 1.0f}),
                         [](const ::testing::TestParamInfo<FollowCase>& i) {
                             // This becomes part of the test's name, so the names must be unique
                             // within the list and made of letters, digits and underscores.
                             return std::string(i.param.name);
                         });

TEST(CameraFollow, WithoutATargetStaysPut) {
    test::TestWorld world;
    Scene scene;
    SceneObject* target = scene.CreateObject("Player");
    SceneObject* rig = scene.CreateObject("CameraRig");
    rig->transform().SetPosition({1, 2, 3});
    rig->AddComponent<CameraFollow>()->target = target;
    scene.RunFrame(0.02f);
    scene.Destroy(target);
    scene.RunFrame(0.02f);
    scene.RunFrame(0.02f);
    EXPECT_EQ(rig->transform().position(), glm::vec3(1, 2, 3));
    // Sits beside the first follower, whose target is gone, so the next frame runs both.
    rig->AddComponent<CameraFollow>();  // never had one
    scene.RunFrame(0.02f);
    EXPECT_EQ(rig->transform().position(), glm::vec3(1, 2, 3));
}

struct FellowCase {
    const char* name;
    bool followHeight;
    glm::vec3 expect;
};

void PrintTo(const FellowCase& c, std::ostream* os) {
    *os << c.name;
}

class Fellow : public ::testing::TestWithParam<FellowCase> {};

TEST_P(Fellow, CopiesThePositionEachPhysicsStep) {
    test::TestWorld world;
    Scene scene;
    SceneObject* followed = scene.CreateObject("Player");
    followed->transform().SetPosition({3, 4, 5});
    SceneObject* self = scene.CreateObject("Target");
    self->transform().SetPosition({0, 1, 0});
    self->transform().SetEulerAngles({0, 45, 0});
    auto* f = self->AddComponent<CamFellow>();
    // When false, y stays at the object's own 1 while x and z are copied, giving (3, 1, 5).
    f->跟随高度 = GetParam().followHeight;
    f->fellowed = followed;
    // 0.005 s is too short for a physics step; the next frame brings the total to 0.025 s, and by
    // then a step has run.
    scene.RunFrame(0.005f);
    EXPECT_EQ(self->transform().position(), glm::vec3(0, 1, 0)) << "no physics step in this frame yet";
    scene.RunFrame(0.02f);
    EXPECT_EQ(self->transform().position(), GetParam().expect);
    EXPECT_NEAR(self->transform().eulerAngles().y, 45.0f, 1e-3f) << "rotation untouched";

    scene.Destroy(followed);
    scene.RunFrame(0.02f);
    scene.RunFrame(0.02f);
    EXPECT_EQ(self->transform().position(), GetParam().expect) << "a vanished target leaves it where it is";
}

INSTANTIATE_TEST_SUITE_P(Cases, Fellow,
                         ::testing::Values(FellowCase{"WithHeight", true, {3, 4, 5}},
                                           FellowCase{"KeepsItsOwnHeight", false, {3, 1, 5}}),
                         [](const ::testing::TestParamInfo<FellowCase>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
}  // namespace cattery
