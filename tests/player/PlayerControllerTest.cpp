// PlayerController: both steering modes, the walking threshold, the wall at x = −10.5, the saved pose and
// the walk animation parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "PlayerTestSupport.h"
#include "platform/core/Log.h"

namespace cattery::test {
namespace {

// Each test stages a player on a flat floor, hands the controller a stick vector, runs 0.02 s
// frames and reads back position, velocity, animator flags or stored preferences. At speed 5 a
// full stick covers 5 × 0.02 = 0.1 a step, the figure behind most expected distances. The stick
// given to Move stays in force until it is replaced or cleared, so one call can drive a long run.
// The pose tests rely on the preference store outliving the scene: NewScene rebuilds world and
// scene but keeps the store.
constexpr float kStartHeading = 30.0f;

// Yaw 0 faces +z and yaw 90 faces +x, so 30° gives (0.5, 0, 0.866). The result has unit length and
// can go straight into a dot product.
glm::vec3 Heading(float degrees) {
    return {std::sin(glm::radians(degrees)), 0.0f, std::cos(glm::radians(degrees))};
}

struct MoveCase {
    const char* name;
    bool cameraFacing;
    glm::vec2 stick;
    glm::vec3 expectDelta;   // after one step at speed 5
    glm::vec3 expectFacing;  // direction, any length
    bool walking;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// its type. Without it a failing row would be printed as raw bytes.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class Steering : public PlayerTest, public ::testing::WithParamInterface<MoveCase> {};

// The camera looks down 40° with a yaw of 90°: its flattened forward is world +x, its right world −z.
TEST_P(Steering, OneStep) {
    const MoveCase& c = GetParam();
    // The camera exists for the world-axes rows too, so those rows show that the cameraFacing flag
    // decides the axes, not the mere presence of a camera.
    MainCamera(40, 90);
    // No moving row expects a 30° heading, so each of them passes only if the player really
    // turned; the released rows expect the 30° to survive.
    PlayerRig p = StagePlayer({2, 0, 3}, kStartHeading, c.cameraFacing);
    const glm::vec3 start = p.object->transform().position();
    p.controller->Move(c.stick);
    Steps(1);
    const glm::vec3 d = p.object->transform().position() - start;
    EXPECT_NEAR(d.x, c.expectDelta.x, 1e-4f);
    EXPECT_NEAR(d.z, c.expectDelta.z, 1e-4f);
    EXPECT_NEAR(d.y, 0.0f, 1e-3f);
    // The dot product of two unit vectors reaches 1 only when they point the same way; the
    // tolerance of 1e-4 allows about 0.8° of error. Normalizing lets the table give a direction
    // such as {1, 0, 1}.
    EXPECT_NEAR(glm::dot(p.object->transform().forward(), glm::normalize(c.expectFacing)), 1.0f, 1e-4f);
    EXPECT_EQ(p.anim->GetBool("Walk"), c.walking);
    EXPECT_FALSE(p.anim->GetBool("HoldWalk"));
    EXPECT_FALSE(p.anim->GetBool("Hold"));
}

// One full step of 0.1 split evenly over two axes, about 0.0707 each. Camera mode normalizes the
// stick, so even {0.005, 0.005} travels this far, while on the world axes it moves only 0.005 × 5
// × 0.02 = 5e-4 per axis.
const float kDiag = 0.1f / std::sqrt(2.0f);

// World-axes rows scale with the stick: 0.5 gives 0.05, and {-0.6, 0.8} has length 1 and so covers
// 0.1. Camera rows do not: 0.3 still gives 0.1. The lambda turns the row's name into part of the
// test name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Steering,
    ::testing::Values(
        MoveCase{"WorldAxesFullRight", false, {1, 0}, {0.1f, 0, 0}, {1, 0, 0}, true},
        MoveCase{"WorldAxesHalfForwardIsHalfSpeed", false, {0, 0.5f}, {0, 0, 0.05f}, {0, 0, 1}, true},
        MoveCase{"WorldAxesDiagonal", false, {-0.6f, 0.8f}, {-0.06f, 0, 0.08f}, {-0.6f, 0, 0.8f}, true},
        MoveCase{"WorldAxesTinyStickMovesButIsNotWalking",
                 false,
                 {0.005f, 0.005f},
                 {5e-4f, 0, 5e-4f},
                 {1, 0, 1},
                 false},
        MoveCase{"WorldAxesReleasedKeepsTheHeading", false, {0, 0}, {}, Heading(kStartHeading), false},
        MoveCase{"CameraForward", true, {0, 1}, {0.1f, 0, 0}, {1, 0, 0}, true},
        MoveCase{"CameraAnyDeflectionIsFullSpeed", true, {0, 0.3f}, {0.1f, 0, 0}, {1, 0, 0}, true},
        MoveCase{"CameraRight", true, {1, 0}, {0, 0, -0.1f}, {0, 0, -1}, true},
        MoveCase{"CameraTinyStickIsFullSpeedButNotWalking",
                 true,
                 {0.005f, 0.005f},
                 {kDiag, 0, -kDiag},
                 {1, 0, -1},
                 false},
        MoveCase{"CameraReleasedKeepsTheHeading", true, {0, 0}, {}, Heading(kStartHeading), false}),
    [](const ::testing::TestParamInfo<MoveCase>& i) { return std::string(i.param.name); });

// No camera is created here although the flag is on. Stick up must then lead along world +z by
// 0.1, where the camera used in the Steering rows would have sent it along +x.
TEST_F(PlayerTest, CameraModeWithoutAMainCameraFallsBackToTheWorldAxes) {
    PlayerRig p = StagePlayer({0, 0, 0}, 0, true);
    p.controller->Move({0, 1});
    Steps(1);
    EXPECT_NEAR(p.object->transform().position().z, 0.1f, 1e-4f);
}

struct ThresholdCase {
    const char* name;
    glm::vec2 stick;
    // Serves as the expected value of "Walk" as well, since the same threshold decides both.
    bool keepsVelocity;
};

void PrintTo(const ThresholdCase& c, std::ostream* os) {
    *os << c.name;
}

class WalkThreshold : public PlayerTest, public ::testing::WithParamInterface<ThresholdCase> {};

// A push of 2 m/s along z: kept while walking, dropped (after the step's move) when not.
TEST_P(WalkThreshold, VelocityIsZeroedWhenNotWalking) {
    const ThresholdCase& c = GetParam();
    PlayerRig p = StagePlayer({0, 0, 0}, 0);
    // This step must come before the push: it runs with the stick at rest, and a step without
    // walking would wipe the velocity out.
    Steps(1);
    p.body->SetVelocity({0, 0, 2});
    p.controller->Move(c.stick);
    const glm::vec3 start = p.object->transform().position();
    Steps(1);
    const glm::vec3 moved = p.object->transform().position() - start;
    EXPECT_NEAR(moved.x, c.stick.x * kSpeed * kStep, 1e-4f) << "the stick's move happens either way";
    if (c.keepsVelocity) {
        // The bounds leave room for some loss in the physics step: an undiminished push keeps 2
        // m/s and slides 2 × 0.02 = 0.04 along z.
        EXPECT_GT(p.body->velocity().z, 1.5f);
        EXPECT_GT(moved.z, 0.03f);
    } else {
        EXPECT_NEAR(p.body->velocity().z, 0.0f, 1e-3f);
        // For the tiny stick this is 0.005 × 5 × 0.02 = 0.0005, far below the 0.04 the push would
        // have added, so the tolerance of 1e-4 tells the two apart.
        EXPECT_NEAR(moved.z, c.stick.y * kSpeed * kStep, 1e-4f) << "no slide";
    }
    EXPECT_EQ(p.anim->GetBool("Walk"), c.keepsVelocity);
}

// The limit is exclusive: a deflection of exactly 0.01 does not count as walking, 0.011 does. One
// axis above it is enough, as the rows with a zero y show.
INSTANTIATE_TEST_SUITE_P(Cases, WalkThreshold,
                         ::testing::Values(ThresholdCase{"Released", {0, 0}, false},
                                           ThresholdCase{"TinyOnBothAxes", {0.005f, 0.005f}, false},
                                           ThresholdCase{"AtTheThreshold", {0.01f, 0}, false},
                                           ThresholdCase{"JustAboveOnOneAxis", {0.011f, 0}, true},
                                           ThresholdCase{"Walking", {0.5f, 0}, true}),
                         [](const ::testing::TestParamInfo<ThresholdCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(PlayerTest, WalkingLeftStopsAtTheWall) {
    PlayerRig p = StagePlayer({-10, 0, 0}, 0);
    p.controller->Move({-1, 0});
    // The wall is 0.5 away, which takes five steps of 0.1; the other fifteen keep pressing against
    // it. Checking after each step catches an overshoot that a later step would have corrected.
    for (int i = 0; i < 20; ++i) {
        Steps(1);
        ASSERT_GE(p.object->transform().position().x, PlayerController::kMinX - 1e-5f) << "step " << i;
    }
    EXPECT_NEAR(p.object->transform().position().x, PlayerController::kMinX, 1e-5f);
}

struct PastTheWallCase {
    const char* name;
    glm::vec2 stick;
};

void PrintTo(const PastTheWallCase& c, std::ostream* os) {
    *os << c.name;
}

class PastTheWall : public PlayerTest, public ::testing::WithParamInterface<PastTheWallCase> {};

// Pushed or placed beyond the wall (and off the floor), the player is put back on the line at height 0,
// and that placement wins over the step's walk.
TEST_P(PastTheWall, PutBackOnTheLineAtHeightZero) {
    PlayerRig p = StagePlayer({0, 0, 0}, 0);
    // Moved only after going live, so start-up sees an ordinary pose and it is the next step that
    // has to bring the player back from 0.5 past the wall and 2 up.
    p.object->transform().SetPosition({-11, 2, 3});
    p.controller->Move(GetParam().stick);
    Steps(1);
    const glm::vec3 pos = p.object->transform().position();
    EXPECT_NEAR(pos.x, PlayerController::kMinX, 1e-5f);
    EXPECT_NEAR(pos.y, 0.0f, 1e-3f);
    // Depth is left where it was placed. The row walking further left would have added 0.7 × 0.1 =
    // 0.07 here, and the row walking back would have added 0.1 to x, so the tight tolerances show
    // that the walk was discarded.
    EXPECT_NEAR(pos.z, 3.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Cases, PastTheWall,
                         ::testing::Values(PastTheWallCase{"Standing", {0, 0}},
                                           PastTheWallCase{"WalkingFurtherLeft", {-0.7f, 0.7f}},
                                           PastTheWallCase{"WalkingBack", {1, 0}}),
                         [](const ::testing::TestParamInfo<PastTheWallCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(PlayerTest, PoseIsSavedEverySecondAndRestoredAtTheNextStart) {
    PlayerRig p = StagePlayer({1, 0.4f, 2}, kStartHeading);
    EXPECT_EQ(PlayerController::instance.get(), p.controller);
    // First run: the authored pose is written at creation.
    EXPECT_TRUE(PlayerPrefs::HasKey("posx"));
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("posx"), 1.0f);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("posz"), 2.0f);
    EXPECT_NEAR(PlayerPrefs::GetFloat("roty"), kStartHeading, 1e-3f);

    p.controller->Move({1, 0});
    // Each pair is a number of frames to run and the posx expected afterwards. A second is 50
    // frames: after 49 the store still holds the old value, and the 50th writes 1 + 50 × 0.1 = 6,
    // its own move included. The next second brings 11.
    const std::vector<std::pair<int, float>> savedX = {{49, 1.0f}, {1, 6.0f}, {49, 6.0f}, {1, 11.0f}};
    for (auto [frames, x] : savedX) {
        Steps(frames);
        EXPECT_NEAR(PlayerPrefs::GetFloat("posx"), x, 1e-3f) << "at t = " << Time::frameTime();
    }
    EXPECT_NEAR(PlayerPrefs::GetFloat("roty"), 90.0f, 1e-3f);
    EXPECT_NEAR(PlayerPrefs::GetFloat("posz"), 2.0f, 1e-3f);

    // Destroys the first scene, so the pointers in p must not be used from here on.
    NewScene();
    // Differs from the stored pose in x, z and heading, so the authored values cannot pass for
    // restored ones. No frame runs before the checks: restoring happens while the player goes
    // live, which is also why the height can be compared exactly.
    PlayerRig q = StagePlayer({-4, 3, 7}, 200);
    const glm::vec3 pos = q.object->transform().position();
    EXPECT_NEAR(pos.x, 11.0f, 1e-3f);
    EXPECT_EQ(pos.y, 0.0f) << "the height is not saved";
    EXPECT_NEAR(pos.z, 2.0f, 1e-3f);
    EXPECT_NEAR(glm::dot(q.object->transform().forward(), glm::vec3(1, 0, 0)), 1.0f, 1e-5f);
    EXPECT_NEAR(q.object->transform().up().y, 1.0f, 1e-5f) << "no tilt";
}

struct SavedPoseCase {
    const char* name;
    // What the store holds for posx, posz, roty; absent keys are not written.
    std::optional<float> x, z, heading;
    // "posz" written as text instead of a float.
    bool zAsText = false;
};

void PrintTo(const SavedPoseCase& c, std::ostream* os) {
    *os << c.name;
}

class UnusableSavedPose : public PlayerTest, public ::testing::WithParamInterface<SavedPoseCase> {};

// A pose that is no place in the shop is not restored (a blank screen on every start, saved back every
// second): the player starts at the authored pose, the error is logged, and the store is mended.
TEST_P(UnusableSavedPose, StartsAtTheAuthoredPoseAndSavesIt) {
    const SavedPoseCase& c = GetParam();
    // The store has to be filled before the player is staged, because the pose is read at that
    // moment; the log capture must be in place by then too.
    if (c.x) PlayerPrefs::SetFloat("posx", *c.x);
    // Rows that set this flag leave z empty, otherwise the float written next would replace the
    // text.
    if (c.zAsText) PlayerPrefs::SetString("posz", "3");
    if (c.z) PlayerPrefs::SetFloat("posz", *c.z);
    if (c.heading) PlayerPrefs::SetFloat("roty", *c.heading);
    LogCapture log;
    PlayerRig p = StagePlayer({1, 0, 2}, kStartHeading);
    const glm::vec3 pos = p.object->transform().position();
    EXPECT_NEAR(pos.x, 1.0f, 1e-5f);
    EXPECT_NEAR(pos.z, 2.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(p.object->transform().forward(), Heading(kStartHeading)), 1.0f, 1e-5f);
    EXPECT_TRUE(log.Contains("the player's pose", LogLevel::Error)) << log.All();
    // Still no frame has run, so the store was mended at start-up and not by the periodic save.
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("posx"), 1.0f);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("posz"), 2.0f);
    EXPECT_NEAR(PlayerPrefs::GetFloat("roty"), kStartHeading, 1e-3f);
    // 60 frames are 1.2 s, enough for one periodic save, which must not bring a non-finite number
    // back.
    Steps(60);
    EXPECT_TRUE(std::isfinite(PlayerPrefs::GetFloat("posx")) && std::isfinite(PlayerPrefs::GetFloat("posz")));
}

// Comparisons with NaN are false, so a range check written as "x > limit" alone would let it
// through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A single bad value discards the whole pose: in each row the remaining values are usable, yet the
// player starts at the authored place. -1000.5 lies just outside the range whose ends the next
// test accepts.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableSavedPose,
    ::testing::Values(SavedPoseCase{"NaNPosition", kNaN, 3.0f, 0.0f},
                      SavedPoseCase{"NaNDepth", 3.0f, kNaN, 0.0f},
                      SavedPoseCase{"InfinitePosition", kInf, 3.0f, 0.0f},
                      SavedPoseCase{"NegativeInfiniteDepth", 3.0f, -kInf, 0.0f},
                      SavedPoseCase{"NaNHeading", 3.0f, 3.0f, kNaN},
                      SavedPoseCase{"InfiniteHeading", 3.0f, 3.0f, kInf},
                      SavedPoseCase{"FarOutsideTheShop", 1e7f, 3.0f, 0.0f},
                      SavedPoseCase{"JustPastTheBound", 3.0f, -1000.5f, 0.0f},
                      SavedPoseCase{"DepthMissing", 3.0f, std::nullopt, 0.0f},
                      SavedPoseCase{"DepthOfAnotherKind", 3.0f, std::nullopt, 0.0f, true}),
    [](const ::testing::TestParamInfo<SavedPoseCase>& i) { return std::string(i.param.name); });

// The bound of 1000 is inclusive and applies to either sign. A heading of two full turns is
// accepted as well, so only the position is held to that range.
TEST_F(PlayerTest, ASavedPoseAtTheBoundIsRestored) {
    PlayerPrefs::SetFloat("posx", -1000.0f);
    PlayerPrefs::SetFloat("posz", 1000.0f);
    PlayerPrefs::SetFloat("roty", 720.0f);
    LogCapture log;
    PlayerRig p = StagePlayer({1, 0, 2}, kStartHeading);
    // Exact equality works because no step is run; the first one would move the player back to the
    // wall, as x is far below kMinX.
    EXPECT_EQ(p.object->transform().position(), glm::vec3(-1000.0f, 0.0f, 1000.0f));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u) << log.All();
}

// One scripted walk; each row is one step with the carrying flag and the stick, then the parameters.
struct AnimStep {
    bool hold;
    glm::vec2 stick;
    bool expectHold, expectWalk, expectHoldWalk;
};

// The rows form one sequence on one player, so their order matters. "Hold" follows the flag at
// each step, while the stick updates only "HoldWalk" when carrying and only "Walk" when not; the
// other keeps whatever an earlier row left in it.
TEST_F(PlayerTest, WalkParametersWithAndWithoutCarrying) {
    PlayerRig p = StagePlayer({0, 0, 0}, 0);
    const AnimStep script[] = {
        {false, {0, 1}, false, true, false},  // walking empty-handed
        {true, {0, 1}, true, true, true},     // picks up the first pet: "Walk" keeps its last value
        {true, {0, 0}, true, true, false},    // stops while carrying
        {true, {1, 0}, true, true, true},
        {false, {1, 0}, false, true, true},   // puts the last one down while walking
        {false, {0, 0}, false, false, true},  // stops empty-handed: "HoldWalk" keeps its value
    };
    for (size_t i = 0; i < std::size(script); ++i) {
        const AnimStep& s = script[i];
        p.pick->hold = s.hold;
        p.controller->Move(s.stick);
        Steps(1);
        EXPECT_EQ(p.anim->GetBool("Hold"), s.expectHold) << "row " << i;
        EXPECT_EQ(p.anim->GetBool("Walk"), s.expectWalk) << "row " << i;
        EXPECT_EQ(p.anim->GetBool("HoldWalk"), s.expectHoldWalk) << "row " << i;
    }
}

TEST_F(PlayerTest, StopMoveClearsTheStickAndTheStickPersistsUntilThen) {
    PlayerRig p = StagePlayer({0, 0, 0}, 0);
    p.controller->Move({0.25f, -0.5f});
    // Three steps on a single Move: each adds 0.25 × 5 × 0.02 = 0.025, so x ends at 0.075.
    Steps(3);
    EXPECT_EQ(p.controller->_horizontalMovement, 0.25f);
    EXPECT_EQ(p.controller->_verticalMovement, -0.5f);
    EXPECT_NEAR(p.object->transform().position().x, 3 * 0.25f * kSpeed * kStep, 1e-4f);
    p.controller->StopMove();
    EXPECT_EQ(p.controller->_horizontalMovement, 0.0f);
    EXPECT_EQ(p.controller->_verticalMovement, 0.0f);
    // Taken after StopMove and before further steps, so leftover speed would show up as drift.
    const glm::vec3 stopped = p.object->transform().position();
    Steps(3);
    EXPECT_NEAR(glm::length(p.object->transform().position() - stopped), 0.0f, 1e-3f);
}

}  // namespace
}  // namespace cattery::test
