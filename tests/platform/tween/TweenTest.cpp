// The tween engine driven through scene frames: end values, easing, timing, sequences, kills and the
// binding of tweens to their objects.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

// Default allowance per component in Near, in scene units; tests that expect an exact end value
// use EXPECT_EQ instead.
constexpr float kTol = 1e-4f;

// Takes the absolute dot product because q and -q are the same orientation. The dot is the cosine
// of half the angle between the two, so the limit of 1 - 1e-5 lets through a difference of about
// half a degree.
bool SameRotation(const glm::quat& a, const glm::quat& b) {
    return std::abs(glm::dot(glm::normalize(a), glm::normalize(b))) > 1.0f - 1e-5f;
}

::testing::AssertionResult Near(const glm::vec3& a, const glm::vec3& b, float tol = kTol) {
    // The limit applies to each component, not to the distance. A NaN component fails too, since
    // its comparison is false.
    if (glm::all(glm::lessThanEqual(glm::abs(a - b), glm::vec3(tol)))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

// Heading in degrees from the forward vector. atan2 gives -180 to 180, so a yaw of 350 reads as
// -10; a test that may cross that seam has to compare through std::remainder.
float Yaw(const Transform& t) {
    const glm::vec3 f = t.forward();
    return glm::degrees(std::atan2(f.x, f.z));  // 0 looks along +z, 90 along +x
}

// Gives each test a fresh scene and steps it by hand. The default step of 0.25 s is exact in
// binary, so frame times add up to exactly 0.5, 1.0 and so on, and tests can compare times and end
// values without a tolerance. Callbacks of the sequence tests write to the shared log, whose order
// is then checked.
class TweenTest : public ::testing::Test {
protected:
    void SetUp() override { scene = std::make_unique<Scene>(); }
    // Drops the scene while the log and the test world still exist, so tweens that are still
    // pending go before the things their callbacks refer to.
    void TearDown() override { scene.reset(); }

    SceneObject& Obj(const char* name, Transform* parent = nullptr) {
        return *scene->CreateObject(name, parent);
    }
    Transform& T(const char* name, Transform* parent = nullptr) { return Obj(name, parent).transform(); }
    void Frame(float dt = 0.25f) { scene->RunFrame(dt); }
    void Frames(int n, float dt = 0.25f) {
        for (int i = 0; i < n; ++i)
            Frame(dt);
    }
    // Looked up through the current scene on each call, so no reference to the manager is kept
    // past the scene's end.
    TweenManager& tweens() { return TweenManager::Of(*scene); }

    test::TestWorld world;
    std::unique_ptr<Scene> scene;
    std::vector<std::string> log;
};

// ---- easing ---------------------------------------------------------------------------------------

class TweenEaseTest : public ::testing::TestWithParam<int> {};

// Runs once per ease value. Progress below 0 or above 1 must give exactly 0 or 1, so an update
// that lands past the end does not extrapolate the curve, even for eases that overshoot on the
// way.
TEST_P(TweenEaseTest, EndpointsAreExactAndTheCurveIsContinuousThere) {
    const Ease e = static_cast<Ease>(GetParam());
    EXPECT_EQ(Evaluate(e, 0.0f), 0.0f);
    EXPECT_EQ(Evaluate(e, 1.0f), 1.0f);
    EXPECT_EQ(Evaluate(e, -0.5f), 0.0f);
    EXPECT_EQ(Evaluate(e, 1.5f), 1.0f);
    // Near the ends the formula itself (not the guard) must already be close to the endpoint.
    EXPECT_NEAR(Evaluate(e, 1e-5f), 0.0f, 1e-2f);
    // At 1e-5 from the end, an error of 1e-2 still allows a slope of up to 1000, so steep curves
    // pass while a jump at the end does not.
    EXPECT_NEAR(Evaluate(e, 1.0f - 1e-5f), 1.0f, 1e-2f);
}

// Range leaves out its upper bound, so the values are 0 to kEaseCount - 1. The ease name becomes
// part of the test name, so it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(TweenEases, TweenEaseTest, ::testing::Range(0, kEaseCount),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return EaseName(static_cast<Ease>(i.param));
                         });

TEST(TweenEase, MidpointValues) {
    struct Case {
        Ease e;
        float mid;
    };
    // Worked out by hand at half way: OutCubic is 1 - 0.5^3 = 0.875, and OutBack is 1 + 0.425395 -
    // 0.337698, about 1.0877, already past its target.
    const Case cases[] = {
        {Ease::Linear, 0.5f},     {Ease::InQuad, 0.25f},
        {Ease::OutQuad, 0.75f},   {Ease::InOutQuad, 0.5f},
        {Ease::OutCubic, 0.875f}, {Ease::InOutSine, 0.5f},
        {Ease::InCubic, 0.125f},  {Ease::OutBack, 1.0f + 0.25f * 1.70158f - 0.125f * 2.70158f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EaseName(c.e));
        EXPECT_NEAR(Evaluate(c.e, 0.5f), c.mid, 1e-6f);
    }
    // OutBack overshoots before settling.
    EXPECT_GT(Evaluate(Ease::OutBack, 0.8f), 1.0f);
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndLinearOnRequest) {
    Transform& a = T("a");
    Transform& b = T("b");
    tween::LocalMoveX(a, 10.0f, 1.0f);
    // The ease is set after the tween is made but before a frame has run, so it holds from the
    // first update. At half time Linear gives 0.5 * 10 = 5, while the default gives 0.75 * 10 =
    // 7.5.
    tween::LocalMoveX(b, 10.0f, 1.0f).SetEase(Ease::Linear);
    Frames(2);  // made before the first frame, at time 0
    EXPECT_FLOAT_EQ(a.localPosition().x, 7.5f);
    EXPECT_FLOAT_EQ(b.localPosition().x, 5.0f);
}

// ---- end values -----------------------------------------------------------------------------------

TEST_F(TweenTest, EachKindEndsExactlyOnItsTargetUnderARotatedScaledParent) {
    // Turned, moved and scaled differently on each axis, so mixing up world and local space
    // anywhere would show in the end values.
    Transform& parent = T("parent");
    parent.SetLocalPosition({1, 2, 3});
    parent.SetLocalRotation(EulerToQuat({30, 90, 0}));
    parent.SetLocalScale({2, 3, 0.5f});

    const glm::vec3 p{4, -2, 7};
    const glm::quat q = EulerToQuat({10, 200, 45});
    // One row per tween kind: start makes a one-second tween, and check compares the final pose
    // with the target and, for single-axis moves, with the pose from before the start.
    struct Case {
        const char* name;
        std::function<TweenHandle(Transform&)> start;
        std::function<void(const Transform& t, const glm::vec3& world0, const glm::vec3& local0)> check;
    };
    const std::vector<Case> cases = {
        {"Move", [&](Transform& t) { return tween::Move(t, p, 1.0f); },
         [&](const Transform& t, auto, auto) { EXPECT_TRUE(Near(t.position(), p)); }},
        {"LocalMove", [&](Transform& t) { return tween::LocalMove(t, p, 1.0f); },
         [&](const Transform& t, auto, auto) { EXPECT_EQ(t.localPosition(), p); }},
        {"MoveX", [&](Transform& t) { return tween::MoveX(t, 5.0f, 1.0f); },
         [&](const Transform& t, glm::vec3 w, auto) {
             // A move along world x changes several local components under this parent, so the
             // world y and z must be seen to hold. World results pass through the parent's matrix
             // and are compared with Near.
             EXPECT_TRUE(Near(t.position(), {5.0f, w.y, w.z}));
         }},
        {"MoveY", [&](Transform& t) { return tween::MoveY(t, 5.0f, 1.0f); },
         [&](const Transform& t, glm::vec3 w, auto) {
             EXPECT_TRUE(Near(t.position(), {w.x, 5.0f, w.z}));
         }},
        {"MoveZ", [&](Transform& t) { return tween::MoveZ(t, 5.0f, 1.0f); },
         [&](const Transform& t, glm::vec3 w, auto) {
             EXPECT_TRUE(Near(t.position(), {w.x, w.y, 5.0f}));
         }},
        {"LocalMoveX", [&](Transform& t) { return tween::LocalMoveX(t, 5.0f, 1.0f); },
         [&](const Transform& t, auto, glm::vec3 l) {
             // Local values are written straight to the transform, so the end must match to the
             // last bit.
             EXPECT_EQ(t.localPosition(), glm::vec3(5.0f, l.y, l.z));
         }},
        {"LocalMoveY", [&](Transform& t) { return tween::LocalMoveY(t, 5.0f, 1.0f); },
         [&](const Transform& t, auto, glm::vec3 l) {
             EXPECT_EQ(t.localPosition(), glm::vec3(l.x, 5.0f, l.z));
         }},
        {"LocalMoveZ", [&](Transform& t) { return tween::LocalMoveZ(t, 5.0f, 1.0f); },
         [&](const Transform& t, auto, glm::vec3 l) {
             EXPECT_EQ(t.localPosition(), glm::vec3(l.x, l.y, 5.0f));
         }},
        {"Rotate",
         [&](Transform& t) {
             return tween::Rotate(t, {10, 200, 45}, 1.0f);
         },
         [&](const Transform& t, auto, auto) { EXPECT_TRUE(SameRotation(t.rotation(), q)); }},
        {"LocalRotate",
         [&](Transform& t) {
             return tween::LocalRotate(t, {10, 200, 45}, 1.0f);
         },
         [&](const Transform& t, auto, auto) { EXPECT_TRUE(SameRotation(t.localRotation(), q)); }},
        {"RotateQuaternion", [&](Transform& t) { return tween::RotateQuaternion(t, q, 1.0f); },
         [&](const Transform& t, auto, auto) { EXPECT_TRUE(SameRotation(t.rotation(), q)); }},
        {"LocalRotateQuaternion", [&](Transform& t) { return tween::LocalRotateQuaternion(t, q, 1.0f); },
         [&](const Transform& t, auto, auto) { EXPECT_TRUE(SameRotation(t.localRotation(), q)); }},
        {"Scale", [&](Transform& t) { return tween::Scale(t, glm::vec3(2, 3, 4), 1.0f); },
         [&](const Transform& t, auto, auto) { EXPECT_EQ(t.localScale(), glm::vec3(2, 3, 4)); }},
        {"ScaleUniform", [&](Transform& t) { return tween::Scale(t, 1.8f, 1.0f); },
         [&](const Transform& t, auto, auto) { EXPECT_EQ(t.localScale(), glm::vec3(1.8f)); }},
        {"LookAt", [&](Transform& t) { return tween::LookAt(t, p, 1.0f); },
         [&](const Transform& t, auto, auto) {
             // The direction is measured from where the target stands, which a LookAt tween does
             // not change.
             EXPECT_TRUE(Near(t.forward(), glm::normalize(p - t.position())));
             EXPECT_GT(t.up().y, 0.0f);  // no roll from the up hint
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform& t = T(c.name, &parent);
        t.SetLocalPosition({1, -1, 2});
        t.SetLocalRotation(EulerToQuat({0, 20, 0}));
        // Read before the tween is made, as the checks need the axes that the tween should not
        // have touched.
        const glm::vec3 world0 = t.position(), local0 = t.localPosition();
        int completes = 0;
        TweenHandle h = c.start(t).OnComplete([&] { ++completes; });
        // Three frames reach 0.75 s of the one second, so the tween must still be alive and
        // OnComplete must not have run.
        Frames(3);
        EXPECT_TRUE(h.IsActive());
        EXPECT_EQ(completes, 0);
        Frame();  // t = 1: made at 0 (before the first frame), so it ends here
        EXPECT_FALSE(h.IsActive());
        EXPECT_EQ(completes, 1);
        c.check(t, world0, local0);
        // One frame past the end shows that OnComplete is not called a second time.
        Frame();
        EXPECT_EQ(completes, 1);
    }
    EXPECT_EQ(tweens().active(), 0u);
}

TEST_F(TweenTest, WorldMovesGoStraightInWorldSpaceLocalMovesInParentSpace) {
    Transform& parent = T("parent");
    parent.SetLocalRotation(EulerToQuat({0, 90, 0}));
    parent.SetLocalScale(glm::vec3(2.0f));
    Transform& w = T("w", &parent);
    Transform& l = T("l", &parent);
    const glm::vec3 w0 = w.position();
    tween::Move(w, {4, 0, 0}, 1.0f).SetEase(Ease::Linear);
    tween::LocalMove(l, {4, 0, 0}, 1.0f).SetEase(Ease::Linear);
    Frames(2);
    // Half way in world space is (2, 0, 0), on the straight line whatever the parent's yaw and
    // scale are.
    EXPECT_TRUE(Near(w.position(), glm::mix(w0, glm::vec3(4, 0, 0), 0.5f)));
    EXPECT_TRUE(Near(l.localPosition(), {2, 0, 0}));
    EXPECT_TRUE(Near(l.position(), {0, 0, -4}));  // yaw 90 turns local +x to world -z, scaled by 2
}

// World moves and turns work out their ends in the parent's space once and keep them while nothing above
// the target moves; whatever moves it (the parent, a new parent, other code) must still leave the target
// on the straight world path, frame by frame.
TEST_F(TweenTest, WorldMovesAndTurnsStayOnTheirWorldPathWhateverMovesAboveThem) {
    // One way of disturbing the target between frames. The expected path is the same for all rows,
    // so a row passes only if the tween makes up for the disturbance in the very next update.
    struct Case {
        const char* name;
        // Called before each frame f (1 to 4) with the target, its parent and a second parent.
        std::function<void(int f, Transform& t, Transform& parent, Transform& other)> disturb;
    };
    const std::vector<Case> cases = {
        {"StillParent", [](int, Transform&, Transform&, Transform&) {}},
        {"ParentMovesTurnsAndScalesEveryFrame",
         [](int f, Transform&, Transform& parent, Transform&) {
             if (f < 2) return;  // from the second frame: the first one reads the start
             // Position, rotation and scale change together on frames 2 to 4; at f = 2 the parent
             // stands at (1.4, -0.6, 2.2) with yaw 76 and scale (1.4, 2, 0.7).
             parent.SetLocalPosition({f * 0.7f, -f * 0.3f, f * 1.1f});
             parent.SetLocalRotation(EulerToQuat({f * 7.0f, 30.0f + f * 23.0f, f * 5.0f}));
             parent.SetLocalScale({1.0f + f * 0.2f, 2.0f, 0.5f + f * 0.1f});
         }},
        {"GrandparentMovesOnce",
         [](int f, Transform&, Transform& parent, Transform&) {
             // The parent's own local values stay as they are here; the change comes from one
             // level higher and must still be noticed.
             if (f == 2) parent.parent()->SetLocalPosition({0, 5, -3});
         }},
        {"ReparentedKeepingLocalValues",
         [](int f, Transform& t, Transform&, Transform& other) {
             // Keeping the local values makes the target jump in world space when it changes
             // parent; the next update has to bring it back onto the path.
             if (f == 2) t.SetParent(&other, false);
         }},
        {"ReparentedToTheRoot",
         [](int f, Transform& t, Transform&, Transform&) {
             // From here on local and world space are the same, so the ends held for the old
             // parent no longer apply.
             if (f == 3) t.SetParent(nullptr, false);
         }},
        {"OtherCodeSetsTheLocalPlacement",
         [](int f, Transform& t, Transform&, Transform&) {
             if (f == 2) {
                 // The next update must write over this placement, not go on from it as if it were
                 // a new start.
                 t.SetLocalPosition({9, 9, 9});
                 t.SetLocalRotation(EulerToQuat({0, 45, 0}));
             }
         }},
    };
    const glm::vec3 target{4, -2, 7};
    const glm::quat turn = EulerToQuat({10, 200, 45});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform& grand = T("grand");
        Transform& parent = T("parent", &grand);
        parent.SetLocalPosition({1, 2, 3});
        parent.SetLocalRotation(EulerToQuat({30, 90, 0}));
        parent.SetLocalScale({2, 3, 0.5f});
        Transform& other = T("other");
        other.SetLocalRotation(EulerToQuat({0, -60, 20}));
        other.SetLocalPosition({-3, 1, 0});
        Transform& t = T("t", &parent);
        t.SetLocalPosition({1, -1, 2});
        t.SetLocalRotation(EulerToQuat({0, 20, 0}));
        // World start pose, taken before the tweens exist; all expected points are interpolated
        // from it.
        const glm::vec3 p0 = t.position();
        const glm::quat q0 = t.rotation();
        tween::Move(t, target, 1.0f).SetEase(Ease::Linear);
        tween::Rotate(t, {10, 200, 45}, 1.0f).SetEase(Ease::Linear);
        for (int f = 1; f <= 4; ++f) {
            SCOPED_TRACE(f);
            // Runs before the frame, so the update in that frame is the one that has to cope with
            // it.
            c.disturb(f, t, parent, other);
            Frame();
            const float e = 0.25f * static_cast<float>(f);
            // With linear easing the progress equals the time, so frame 2 expects the exact
            // middle. The tolerance is twice the default, as the position goes into the parent's
            // space and back.
            EXPECT_TRUE(Near(t.position(), glm::mix(p0, target, e), 2e-4f));
            EXPECT_TRUE(SameRotation(t.rotation(), glm::slerp(q0, turn, e)));
        }
        EXPECT_EQ(tweens().active(), 0u);
    }
}

// Turns work out their angle once when they start; each update must still land where glm::slerp would,
// for the curves that overshoot, for ends a hair apart and for ends on opposite quaternion signs.
TEST_F(TweenTest, TurnsFollowTheSlerpOfTheirEndsAtEveryUpdate) {
    // Ends and easing of one turn. The rows cover a wide turn, progress above 1, ends that are
    // equal or nearly so, an end with the opposite sign and an angle just under 180 degrees.
    struct Case {
        const char* name;
        glm::quat from, to;
        Ease ease;
    };
    const glm::quat a = EulerToQuat({10, 30, 5});
    // Slerp weights are divided by the sine of the angle between the ends. That sine is 0 for
    // "Same" and tiny for "AHairApart", so a plain division would give NaN or noise there.
    const Case cases[] = {
        {"Wide", a, EulerToQuat({80, 250, -40}), Ease::Linear},
        {"Overshoots", a, EulerToQuat({0, 120, 0}), Ease::OutBack},
        {"Springs", a, EulerToQuat({0, 120, 0}), Ease::OutElastic},
        {"AHairApart", a, glm::normalize(a * glm::angleAxis(1e-4f, glm::vec3(0, 1, 0))), Ease::OutQuad},
        {"Same", a, a, Ease::OutQuad},
        {"OtherSign", a, -EulerToQuat({5, 60, 0}), Ease::InOutSine},
        {"NearlyAHalfTurn", a, a * glm::angleAxis(glm::radians(179.9f), glm::vec3(0, 1, 0)), Ease::Linear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform& t = T(c.name);
        t.SetLocalRotation(c.from);
        tween::LocalRotateQuaternion(t, c.to, 1.0f).SetEase(c.ease);
        // Covers the three updates before the end; the fourth is checked apart because it must
        // give the requested end itself.
        for (int f = 1; f < 4; ++f) {
            SCOPED_TRACE(f);
            Frame();
            const glm::quat want =
                glm::normalize(glm::slerp(c.from, c.to, Evaluate(c.ease, 0.25f * float(f))));
            // The dot is taken without abs, unlike in SameRotation, so a result with the flipped
            // sign fails.
            EXPECT_GT(glm::dot(t.localRotation(), want), 1.0f - 1e-6f);  // same sign, same orientation
        }
        Frame();
        // Tighter than the checks on the way: the limit leaves room for about one float step of
        // rounding. For "OtherSign" the result must also take the sign of the requested end,
        // although slerp gets there on the other side.
        EXPECT_GT(glm::dot(t.localRotation(), glm::normalize(c.to)), 1.0f - 1e-7f);  // the end as asked
    }
}

TEST_F(TweenTest, SingleAxisMoveLeavesOtherAxesToWhoeverElseMovesThem) {
    Transform& t = T("t");
    tween::LocalMoveY(t, 4.0f, 1.0f);
    Frame();
    // Other code writes x and z after the first update and passes y through. Each later update
    // must read the current x and z before it writes, or these values would be lost.
    t.SetLocalPosition({3, t.localPosition().y, -2});
    Frames(3);
    EXPECT_EQ(t.localPosition(), glm::vec3(3, 4, -2));
}

TEST_F(TweenTest, FloatFeedsItsCallbackAndEndsOnTheExactEndValue) {
    SceneObject& o = Obj("o");
    std::vector<float> seen;
    tween::Float(o, 2.0f, 6.0f, 1.0f, [&](float v) { seen.push_back(v); }).SetEase(Ease::Linear);
    Frames(5);
    // Five frames give four calls, at 0.25, 0.5, 0.75 and 1 s, with 3, 4, 5 and 6; the fifth frame
    // finds the tween gone. ASSERT stops the test here, as the lines below index into the vector.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_FLOAT_EQ(seen[0], 3.0f);
    EXPECT_FLOAT_EQ(seen[1], 4.0f);
    EXPECT_EQ(seen[3], 6.0f);
}

// ---- rotation -------------------------------------------------------------------------------------

TEST_F(TweenTest, RotationTakesTheShortestWay) {
    // The yaws expected after one and two of the four frames. From 350 to 10 is 20 degrees the
    // short way, so each frame adds 5: 355, which is -5, and then 360, which is 0.
    struct Case {
        const char* name;
        float fromYaw, toYaw;
        bool negateStart;  // the same orientation with the other quaternion sign
        float quarter, mid;
    };
    const Case cases[] = {
        {"350to10", 350, 10, false, -5, 0},
        {"350to10_negatedStart", 350, 10, true, -5, 0},
        {"10to350", 10, 350, false, 5, 0},
        {"170to190", 170, 190, false, 175, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform& t = T(c.name);
        const glm::quat q0 = EulerToQuat({0, c.fromYaw, 0});
        // Both signs stand for the same start, but plain interpolation from the negated one would
        // go the long way round.
        t.SetLocalRotation(c.negateStart ? -q0 : q0);
        tween::LocalRotate(t, {0, c.toYaw, 0}, 1.0f).SetEase(Ease::Linear);
        Frame();
        // remainder folds the difference into -180 to 180, so a reading of -170 matches an
        // expected 190.
        EXPECT_NEAR(std::remainder(Yaw(t) - c.quarter, 360.0f), 0.0f, 1e-3f);
        Frame();
        EXPECT_NEAR(std::remainder(Yaw(t) - c.mid, 360.0f), 0.0f, 1e-3f);
        Frames(2);
        EXPECT_NEAR(std::remainder(Yaw(t) - c.toYaw, 360.0f), 0.0f, 1e-3f);
    }
}

TEST_F(TweenTest, LookAtTurnsTheShortWayTowardsThePoint) {
    Transform& t = T("t");
    t.SetLocalPosition({1, 0, 1});
    t.SetLocalRotation(EulerToQuat({0, 80, 0}));
    // Seen from (1, 0, 1) the point lies in direction (0, 0, -6).
    tween::LookAt(t, {1, 0, -5}, 1.0f).SetEase(Ease::Linear);  // faces yaw 180 at the end
    Frames(2);
    EXPECT_NEAR(Yaw(t), 130.0f, 1e-3f);  // 80 -> 180 through 130, not through 0
    Frames(2);
    EXPECT_TRUE(Near(t.forward(), {0, 0, -1}));
}

// ---- timing ---------------------------------------------------------------------------------------

TEST_F(TweenTest, EndsInTheFirstUpdateAtOrAfterStartPlusDuration) {
    // frames is the smallest count whose summed dt reaches the duration: at 0.3 s per frame one
    // second takes 4, since 3 reach only 0.9. A duration of 0 still needs one update. In the rows
    // with 0.1, 1/60 and 1/120 the sum is rounded, and that must not cost an extra frame.
    struct Case {
        float duration, dt;
        int frames;
    };
    const Case cases[] = {
        {1.0f, 0.25f, 4}, {1.0f, 0.3f, 4},          {0.0f, 0.25f, 1},
        {0.3f, 0.1f, 3},  {0.5f, 1.0f / 60.0f, 30}, {0.15f, 1.0f / 120.0f, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " s at dt " << c.dt);
        Transform& t = T("t");
        int frames = 0;
        bool done = false;
        tween::LocalMoveX(t, 3.0f, c.duration).OnComplete([&] { done = true; });
        // The cap turns a tween that never ends into a failed count instead of a hang.
        while (!done && frames < 1000) {
            Frame(c.dt);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(t.localPosition().x, 3.0f);
    }
}

TEST_F(TweenTest, DelayedTweenReadsItsStartValueWhenItStarts) {
    Transform& t = T("t");
    TweenHandle h = tween::LocalMoveX(t, 10.0f, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f);
    Frame();
    // In the delay a tween is active but not playing; the two states are told apart here and after
    // the delay.
    EXPECT_FALSE(h.IsPlaying());
    EXPECT_TRUE(h.IsActive());
    t.SetLocalPosition({4, 0, 0});  // moved during the delay: the tween starts from here
    Frame();
    EXPECT_TRUE(h.IsPlaying());
    // The delay ends exactly at this frame, so the tween has run for 0 s and shows its start
    // value.
    EXPECT_FLOAT_EQ(t.localPosition().x, 4.0f);
    Frames(2);
    // Half a second in, half of the way from 4 to 10 is done: 4 + 0.5 * 6 = 7. Had the start been
    // read when the tween was made, this would be 5.
    EXPECT_FLOAT_EQ(t.localPosition().x, 7.0f);
    Frames(2);
    EXPECT_EQ(t.localPosition().x, 10.0f);
    EXPECT_FALSE(h.IsActive());
}

TEST_F(TweenTest, TweensMadeInsideCallbacksStartFromTheNextUpdate) {
    Transform& a = T("a");
    Transform& b = T("b");
    // Declared ahead of the callback, which captures them by reference; victim gets its tween only
    // after the callback has been built.
    TweenHandle second, victim;
    int victimUpdates = 0, secondUpdates = 0;
    tween::LocalMoveX(a, 1.0f, 0.5f).OnComplete([&] {
        // b's tween comes later in this update: killed here, it must be skipped at once.
        victim.Kill();
        second = tween::LocalMoveY(a, 1.0f, 0.5f).SetEase(Ease::Linear).OnUpdate([&] { ++secondUpdates; });
    });
    victim = tween::LocalMoveX(b, 10.0f, 2.0f).OnUpdate([&] { ++victimUpdates; });
    Frames(2);  // the first tween ends at t = 0.5
    // The victim was updated at 0.25 and killed at 0.5 before its turn came, so the count stays at
    // 1.
    EXPECT_EQ(victimUpdates, 1);
    EXPECT_EQ(secondUpdates, 0);
    EXPECT_TRUE(second.IsActive());
    Frame();  // made at frame time 0.5: a quarter second in
    EXPECT_EQ(secondUpdates, 1);
    EXPECT_FLOAT_EQ(a.localPosition().y, 0.5f);
    Frame();
    EXPECT_EQ(a.localPosition().y, 1.0f);
    EXPECT_EQ(tweens().active(), 0u);
}

// ---- sequences ------------------------------------------------------------------------------------

TEST_F(TweenTest, SequenceAppendJoinIntervalAndCallbackTiming) {
    SceneObject& o = Obj("o");
    Transform& t = o.transform();
    // Builds a callback that logs its label with the current frame time. Only the pointer is
    // captured, which is fine for string literals. to_string prints six decimals, hence the form
    // of the expected entries.
    auto at = [&](const char* what) {
        return [this, what] { log.push_back(std::string(what) + "@" + std::to_string(Time::frameTime())); };
    };
    // Append starts a step where the sequence ends so far, and Join starts one together with the
    // step before it. So x runs from 0 to 1, scale from 0 to 0.5, the interval reaches 1.5, the
    // callback fires there and y runs from 1.5 to 2.
    tween::Sequence(o)
        .Append(tween::LocalMoveX(t, 1.0f, 1.0f).OnComplete(at("x")))
        .Join(tween::Scale(t, 2.0f, 0.5f).OnComplete(at("scale")))
        .AppendInterval(0.5f)
        .AppendCallback(at("callback"))
        .Append(tween::LocalMoveY(t, 1.0f, 0.5f).OnComplete(at("y")))
        .OnComplete(at("sequence"));
    // Ten frames reach 2.5 s, half a second past the end, so an entry logged twice would show.
    Frames(10);
    // At time 2 the last step reports before the sequence that holds it.
    const std::vector<std::string> want = {"scale@0.500000", "x@1.000000", "callback@1.500000", "y@2.000000",
                                           "sequence@2.000000"};
    EXPECT_EQ(log, want);
    EXPECT_EQ(t.localPosition(), glm::vec3(1, 1, 0));
    EXPECT_EQ(t.localScale(), glm::vec3(2));
}

TEST_F(TweenTest, SequenceLeftoverTimeCarriesIntoTheNextStep) {
    SceneObject& o = Obj("o");
    Transform& t = o.transform();
    tween::Sequence(o)
        .Append(tween::LocalMoveX(t, 1.0f, 0.3f).SetEase(Ease::Linear))
        .Append(tween::LocalMoveX(t, 2.0f, 1.0f).SetEase(Ease::Linear));
    Frames(2);  // t = 0.5: step one ended at 0.3, step two is 0.2 s in and started from step one's end
    // The second step goes from 1 to 2 in one second: after 0.2 s it is at 1.2. Without the
    // carried time it would still be at 1.
    EXPECT_FLOAT_EQ(t.localPosition().x, 1.2f);
    Frames(3);  // t = 1.25
    // 1.25 - 0.3 = 0.95 s into the second step, hence 1.95. The sequence ends at 1.3, so the next
    // frame, at 1.5, writes the end value.
    EXPECT_FLOAT_EQ(t.localPosition().x, 1.95f);
    Frame();
    EXPECT_EQ(t.localPosition().x, 2.0f);
}

TEST_F(TweenTest, OneLongFrameRunsEverySequenceStepInOrder) {
    SceneObject& o = Obj("o");
    Transform& t = o.transform();
    auto mark = [this](const char* what) { return [this, what] { log.push_back(what); }; };
    tween::Sequence(o)
        .Append(tween::LocalMoveX(t, 1.0f, 0.1f).OnComplete(mark("a")))
        .Append(tween::LocalMoveX(t, 3.0f, 0.1f).OnComplete(mark("b")))  // starts from 1, not 0
        .Append(tween::Float(o, 0, 1, 0.1f,
                             [&](float) { log.push_back("x=" + std::to_string(t.localPosition().x)); }))
        .AppendCallback(mark("c"))
        .OnComplete(mark("done"));
    // One second covers all three steps of 0.1 s. Each must write its end and report before the
    // next one starts.
    Frame(1.0f);
    // The Float step is called once, with its end value, and reads x = 3, so the step before it
    // was already written.
    const std::vector<std::string> want = {"a", "b", "x=3.000000", "c", "done"};
    EXPECT_EQ(log, want);
    EXPECT_EQ(tweens().active(), 0u);
}

TEST_F(TweenTest, InsertPlacesAStepAtAnAbsoluteTime) {
    SceneObject& o = Obj("o");
    auto at = [&](const char* what) {
        return [this, what] { log.push_back(std::string(what) + "@" + std::to_string(Time::frameTime())); };
    };
    // Insert times count from the start of the sequence and do not move its end: the scale runs
    // from 0.25 to 0.5 beside the long move, and the sequence still ends at 1.
    tween::Sequence(o)
        .Append(tween::LocalMoveX(o.transform(), 1.0f, 1.0f).OnComplete(at("long")))
        .Insert(0.25f, tween::Scale(o.transform(), 3.0f, 0.25f).OnComplete(at("inserted")))
        .InsertCallback(0.75f, at("cb"))
        .OnComplete(at("sequence"));
    Frames(5);
    const std::vector<std::string> want = {"inserted@0.500000", "cb@0.750000", "long@1.000000",
                                           "sequence@1.000000"};
    EXPECT_EQ(log, want);
}

TEST_F(TweenTest, SequenceDelayAndNestedSequence) {
    SceneObject& o = Obj("o");
    Transform& t = o.transform();
    // Takes 0.5 s on its own. Once appended it runs as a step of outer, from 0.5 to 1 after the
    // delay, and the z move follows from 1 to 1.5.
    SequenceHandle inner = tween::Sequence(o)
                               .Append(tween::LocalMoveX(t, 1.0f, 0.25f))
                               .Append(tween::LocalMoveY(t, 1.0f, 0.25f));
    bool done = false;
    SequenceHandle outer = tween::Sequence(o)
                               .SetDelay(0.5f)
                               .Append(inner)
                               .Append(tween::LocalMoveZ(t, 1.0f, 0.5f))
                               .OnComplete([&] { done = true; });
    Frame();
    EXPECT_FALSE(outer.IsPlaying());
    EXPECT_TRUE(outer.IsActive());
    Frame();  // t = 0.5: the delay is over, the first step is at its start
    EXPECT_TRUE(outer.IsPlaying());
    EXPECT_EQ(t.localPosition(), glm::vec3(0));
    Frames(2);  // t = 1: the inner sequence is over
    EXPECT_EQ(t.localPosition(), glm::vec3(1, 1, 0));
    // The inner handle goes inactive when its step is over, while outer is still running.
    EXPECT_FALSE(inner.IsActive());
    Frames(2);
    EXPECT_TRUE(done);
    EXPECT_EQ(t.localPosition(), glm::vec3(1, 1, 1));
}

TEST_F(TweenTest, StartedSequenceOrStartedTweenCannotBeRebuilt) {
    SceneObject& o = Obj("o");
    Transform& t = o.transform();
    TweenHandle running = tween::LocalMoveX(t, 1.0f, 1.0f);
    SequenceHandle seq = tween::Sequence(o).Append(tween::LocalMoveY(t, 1.0f, 1.0f));
    // One frame starts both the single tween and the sequence; from then on neither can be
    // rearranged.
    Frame();
    seq.Append(tween::LocalMoveZ(t, 1.0f, 0.25f));             // refused: runs on its own instead
    SequenceHandle late = tween::Sequence(o).Append(running);  // refused: already running
    Frames(4);
    // The refused z move was made at 0.25 and lasts 0.25 s; it finishes by itself, as do the x
    // move and the sequence. Nothing is lost by the refusal.
    EXPECT_EQ(t.localPosition(), glm::vec3(1, 1, 1));
    // With its only step refused, this sequence has nothing to run and ends.
    EXPECT_FALSE(late.IsActive());
}

TEST_F(TweenTest, KillCompleteRunsTheRemainingStepsInOrder) {
    SceneObject& o = Obj("o");
    Transform& t = o.transform();
    auto mark = [this](const char* what) { return [this, what] { log.push_back(what); }; };
    SequenceHandle seq = tween::Sequence(o)
                             .Append(tween::LocalMoveX(t, 1.0f, 1.0f).OnComplete(mark("x")))
                             .AppendCallback(mark("cb"))
                             .Append(tween::LocalMoveY(t, 2.0f, 1.0f).OnComplete(mark("y")))
                             .OnComplete(mark("seq"));
    Frame();
    // Finishes the sequence inside the call: the half-done x move and the later steps are taken to
    // their ends, with their callbacks, and the sequence reports last.
    seq.Kill(true);
    const std::vector<std::string> want = {"x", "cb", "y", "seq"};
    EXPECT_EQ(log, want);
    EXPECT_EQ(t.localPosition(), glm::vec3(1, 2, 0));
    EXPECT_EQ(tweens().active(), 0u);
    // Two more seconds, the full length of the sequence, show that no step runs again later.
    Frames(8);
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(TweenTest, KillsFromInsideOwnCallbacksCompleteOnce) {
    SceneObject& o = Obj("o");
    int values = 0, completes = 0;
    TweenHandle h;
    // The handle is declared first and assigned here, so that both callbacks can reach their own
    // tween through it.
    h = tween::Float(o, 0.0f, 1.0f, 1.0f, [&](float v) {
            ++values;
            if (v > 0.2f) h.Kill(true);  // re-enters through the end write: must not recurse
        }).OnComplete([&] {
        ++completes;
        h.Kill(true);
    });
    // In the first update the default ease gives 1 - 0.75^2 = 0.4375, which is above 0.2. The kill
    // writes the end value 1, which calls the same callback again; that second kill and the one in
    // OnComplete must do nothing.
    Frames(4);
    EXPECT_EQ(values, 2);  // the eased value, then the end value from the completing kill
    EXPECT_EQ(completes, 1);

    // A step that kills its own sequence: later steps and the sequence's OnComplete never run.
    Transform& t = o.transform();
    SequenceHandle seq;
    // Kill without an argument does not complete: x has reached its end, but y never moves and
    // completes stays at 1.
    seq = tween::Sequence(o)
              .Append(tween::LocalMoveX(t, 1.0f, 0.25f).OnComplete([&] { seq.Kill(); }))
              .Append(tween::LocalMoveY(t, 1.0f, 0.25f))
              .OnComplete([&] { ++completes; });
    Frames(4);
    EXPECT_EQ(t.localPosition(), glm::vec3(1, 0, 0));
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(tweens().active(), 0u);
}

TEST_F(TweenTest, DelayedTweenFromAnEarlierFrameCanStillJoinASequence) {
    SceneObject& o = Obj("o");
    Transform& t = o.transform();
    int updates = 0;
    TweenHandle late = tween::LocalMoveX(t, 1.0f, 0.5f).SetDelay(0.5f).OnUpdate([&] { ++updates; });
    Frame();  // t = 0.25: still in its delay, already in the running list
    EXPECT_FALSE(late.IsPlaying());
    // Appending takes the delayed tween out of independent running. The sequence is made at 0.25,
    // so y runs to 0.5, the delay of `late` lasts until 1 and its move until 1.5.
    SequenceHandle seq = tween::Sequence(o).Append(tween::LocalMoveY(t, 1.0f, 0.25f)).Append(late);
    Frames(3);  // t = 1: the sequence started at 0.25; `late` follows the first step after its own delay
    // The first update comes at t = 1, with 0 s elapsed. Running on its own, the tween would have
    // started at 0.5 and been counted more often.
    EXPECT_EQ(updates, 1);
    Frames(2);
    EXPECT_EQ(updates, 3);  // once per frame: it runs only as a step, not also on its own
    EXPECT_EQ(t.localPosition(), glm::vec3(1, 1, 0));
    EXPECT_FALSE(seq.IsActive());
    Frames(2);
    EXPECT_EQ(updates, 3);
}

// ---- binding to objects ---------------------------------------------------------------------------

TEST_F(TweenTest, DestroyedTargetEndsItsTweensQuietly) {
    SceneObject& o = Obj("o");
    Transform& keep = T("keep");
    int updates = 0, completes = 0, values = 0;
    tween::LocalMove(o.transform(), {10, 0, 0}, 1.0f).OnUpdate([&] { ++updates; }).OnComplete([&] {
        ++completes;
    });
    tween::Float(o, 0, 1, 1.0f, [&](float) { ++values; }).OnComplete([&] { ++completes; });
    // Bound to another object, this tween must run to its end whatever happens to `o`.
    tween::LocalMoveX(keep, 1.0f, 1.0f);
    Frame();
    EXPECT_EQ(tweens().active(), 3u);
    scene->Destroy(&o);  // takes effect at the end of the next frame; until then the tweens still run
    Frame();
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(values, 2);
    Frames(4);
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(values, 2);
    // Losing the target is not a completion, so neither OnComplete runs.
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(tweens().active(), 0u);
    EXPECT_EQ(keep.localPosition().x, 1.0f);
}

TEST_F(TweenTest, SequenceEndsWithItsOwnerAndSkipsStepsWhoseTargetDied) {
    SceneObject& owner = Obj("owner");
    SceneObject& other = Obj("other");
    SceneObject& doomed = Obj("doomed");
    Transform& ot = other.transform();
    int completes = 0;
    // Shared by the owner's sequence and the doomed step; neither gets to its end, so the count
    // must stay 0.
    auto count = [&] { ++completes; };
    // Owned by `owner`, moving `other`: the owner's death stops the moves of `other` too.
    tween::Sequence(owner).Append(tween::LocalMoveX(ot, 4.0f, 1.0f).SetEase(Ease::Linear)).OnComplete(count);
    // A step whose own target dies is dropped; the sequence goes on.
    bool otherSeqDone = false;
    tween::Sequence(other)
        .Append(tween::LocalMoveX(doomed.transform(), 1.0f, 1.0f).OnComplete(count))
        .Append(tween::LocalMoveY(ot, 1.0f, 0.5f))
        .OnComplete([&] { otherSeqDone = true; });
    Frame();
    scene->Destroy(&owner);
    scene->Destroy(&doomed);
    Frame();  // both die at the end of this frame
    // After two frames the linear move is half done, at 2. The value is kept to show that x stays
    // frozen once the owner is gone.
    const float x = ot.localPosition().x;
    EXPECT_FLOAT_EQ(x, 2.0f);
    // Six more frames reach t = 2, past the 1.5 s that the two steps of the other sequence add up
    // to.
    Frames(6);
    EXPECT_EQ(ot.localPosition().x, x);
    EXPECT_EQ(ot.localPosition().y, 1.0f);
    EXPECT_TRUE(otherSeqDone);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(tweens().active(), 0u);
}

TEST_F(TweenTest, KillOnATargetEndsAllItsTweensAndReportsHowMany) {
    SceneObject& o = Obj("o");
    Transform& t = o.transform();
    Transform& other = T("other");
    int completes = 0;
    tween::LocalMoveX(t, 5.0f, 1.0f).OnComplete([&] { ++completes; });
    tween::Scale(t, 3.0f, 1.0f);
    tween::Float(o, 0, 1, 1.0f, [](float) {});
    tween::Sequence(o).Append(tween::LocalMoveX(other, 1.0f, 1.0f));
    tween::LocalMoveY(other, 1.0f, 1.0f);
    Frame();
    const glm::vec3 frozen = t.localPosition();
    // `other` is moved in x by the sequence that `o` owns and in y by its own tween, so the kill
    // must freeze one axis and leave the other going.
    const float otherX = other.localPosition().x;
    EXPECT_EQ(tween::Kill(t), 4);  // the three tweens and the sequence it owns, with its step on `other`
    // The object and its transform name the same target, so nothing is left to kill.
    EXPECT_EQ(tween::Kill(o), 0);
    EXPECT_EQ(tweens().active(), 1u);
    Frames(4);
    EXPECT_EQ(t.localPosition(), frozen);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(other.localPosition(), glm::vec3(otherX, 1, 0));

    tween::LocalMoveX(t, 5.0f, 1.0f).OnComplete([&] { ++completes; });
    tween::Scale(t, 3.0f, 1.0f);
    Frame();
    // Killing with completion writes both end values at once and still counts two tweens, though
    // only the move has an OnComplete to call.
    EXPECT_EQ(tween::Kill(o, true), 2);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(t.localPosition().x, 5.0f);
    EXPECT_EQ(t.localScale(), glm::vec3(3));
}

TEST_F(TweenTest, StaleHandleIsHarmless) {
    Transform& t = T("t");
    TweenHandle old = tween::LocalMoveX(t, 1.0f, 0.25f);
    Frame();
    EXPECT_FALSE(old.IsActive());
    Frame();  // recycled after the update that ended it
    bool done = false;
    TweenHandle fresh = tween::LocalMoveY(t, 2.0f, 0.5f).OnComplete([&] { done = true; });
    // The rest only means something if the slot was really reused, so a different index stops the
    // test here.
    ASSERT_EQ(fresh.id().index, old.id().index);  // same slot, new generation
    EXPECT_NE(fresh.id().gen, old.id().gen);
    // The old handle points at the slot that `fresh` now uses. If the generation were not
    // compared, this would finish the new tween at once, and the calls below would change its
    // ease, delay and callback.
    old.Kill(true);
    old.SetEase(Ease::InBack).SetDelay(5.0f).OnComplete([] { FAIL(); });
    EXPECT_FALSE(old.IsActive());
    EXPECT_FALSE(old.IsPlaying());
    // A handle that was never given a tween answers the same way as a stale one.
    EXPECT_FALSE(TweenHandle().IsActive());
    TweenHandle().Kill();
    // Half a second is just enough for `fresh`; a delay of 5 s let through from the old handle
    // would leave it unfinished.
    Frames(2);
    EXPECT_TRUE(done);
    EXPECT_EQ(t.localPosition(), glm::vec3(1, 2, 0));
}

TEST_F(TweenTest, CallbacksReleaseTheirCapturesAndSceneShutdownRunsNone) {
    auto token = std::make_shared<int>(0);
    SceneObject& o = Obj("o");
    tween::LocalMoveX(o.transform(), 1.0f, 0.25f).OnComplete([token] { ++*token; });
    tween::LocalMoveY(o.transform(), 1.0f, 5.0f).OnComplete([token] { ++*token; });
    // One owner is the local variable, and the two others are the copies held in the stored
    // callbacks.
    EXPECT_EQ(token.use_count(), 3);
    Frames(2);
    EXPECT_EQ(*token, 1);
    // The first tween ended at 0.25 and its callback was let go with it, so only the local
    // variable and the five-second tween still hold the token.
    EXPECT_EQ(token.use_count(), 2);
    // Ends the scene with a tween still pending: its callback must be destroyed without being
    // called, so the value stays 1 and the count falls to 1.
    scene.reset();
    EXPECT_EQ(*token, 1);
    EXPECT_EQ(token.use_count(), 1);
}

TEST_F(TweenTest, ReserveKeepsThePoolFromGrowing) {
    tweens().Reserve(1000);
    const size_t cap = tweens().capacity();
    // Reserve may round up, so the capacity is compared with its own earlier value below and not
    // with 1000.
    EXPECT_GE(cap, 1000u);
    SceneObject& o = Obj("o");
    // All of them scale the same object; tweens on one target do not replace each other, so 1000
    // slots are really in use at once.
    for (int i = 0; i < 1000; ++i)
        tween::Scale(o.transform(), 2.0f, 1.0f);
    EXPECT_EQ(tweens().active(), 1000u);
    EXPECT_EQ(tweens().capacity(), cap);
    Frames(4);
    EXPECT_EQ(tweens().active(), 0u);
}

}  // namespace
}  // namespace cattery
