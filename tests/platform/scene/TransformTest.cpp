/*
 * Drives a Transform through its public calls and compares the results with poses worked out by
 * hand: Euler angles and axes, parenting, LookAt and point conversions. Each test builds its own
 * Scene, changes the transforms of the objects it creates and reads world or local values back. No
 * frame is run in between, so a value must be right as soon as the setter returns. Angles are in
 * degrees.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "platform/scene/Scene.h"

namespace cattery {
namespace {

// Compares component by component within eps. It uses EXPECT, so a test goes on after a mismatch;
// Euler angles are compared with a wider eps of 1e-3.
void ExpectVec(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_TRUE(glm::all(glm::epsilonEqual(a, b, eps)))
        << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
}

struct EulerCase {
    glm::vec3 euler;
    glm::vec3 forward;
};

TEST(Transform, EulerAnglesRoundTripAndAxes) {
    // Yaw turns forward towards +x; pitch down is positive x.
    const EulerCase cases[] = {
        {{0, 0, 0}, {0, 0, 1}},
        {{0, 90, 0}, {1, 0, 0}},
        {{0, 180, 0}, {0, 0, -1}},
        {{0, 270, 0}, {-1, 0, 0}},
        {{90, 0, 0}, {0, -1, 0}},
        {{30, 45, 0}, {0.612372f, -0.5f, 0.612372f}},
        {{10, 200, 30}, {-0.336824f, -0.173648f, -0.925417f}},
    };
    Scene scene;
    Transform& t = scene.CreateObject("t")->transform();
    for (const auto& c : cases) {
        // Forward is (cos pitch * sin yaw, -sin pitch, cos pitch * cos yaw): pitch 30 and yaw 45
        // give 0.866 * 0.707 = 0.612 for x and z, and -0.5 for y. Roll turns about forward itself,
        // so the 30 in the last case does not show.
        t.SetEulerAngles(c.euler);
        ExpectVec(t.forward(), c.forward);
        ExpectVec(t.eulerAngles(), c.euler, 1e-3f);
    }
    t.SetEulerAngles({0, -90, 0});
    ExpectVec(t.eulerAngles(), {0, 270, 0}, 1e-3f);  // normalised to [0, 360)
    ExpectVec(t.right(), {0, 0, 1});
}

TEST(Transform, SetParentKeepsOrKeepsNotTheWorldPlacement) {
    Scene scene;
    Transform& parent = scene.CreateObject("p")->transform();
    parent.SetPosition({10, 0, 0});
    parent.SetEulerAngles({0, 90, 0});
    parent.SetLocalScale({2, 2, 2});
    Transform& a = scene.CreateObject("a")->transform();
    a.SetPosition({10, 0, 2});
    a.SetParent(&parent, true);
    ExpectVec(a.position(), {10, 0, 2});
    ExpectVec(a.localPosition(), {-1, 0, 0});  // 2 m along world z is 1 local unit along -x after the yaw
    // World scale 1 under a parent scaled by 2 means that the kept placement needs a local scale
    // of 0.5.
    ExpectVec(a.lossyScale(), {1, 1, 1});
    ExpectVec(a.eulerAngles(), {0, 0, 0}, 1e-3f);

    Transform& b = scene.CreateObject("b")->transform();
    b.SetLocalPosition({1, 0, 0});
    // Without keepWorld the local values stay and the world ones follow: (1, 0, 0) is doubled by
    // the scale, turned to -z by the yaw and shifted by 10 along x.
    b.SetParent(&parent, false);
    ExpectVec(b.localPosition(), {1, 0, 0});
    ExpectVec(b.position(), {10, 0, -2});

    // Moving the parent moves the children; detaching with keepWorld leaves them where they are.
    parent.SetPosition({0, 0, 0});
    ExpectVec(b.position(), {0, 0, -2});
    b.SetParent(nullptr, true);
    ExpectVec(b.position(), {0, 0, -2});
    // The parent's scale of 2 moves into the local scale, as no parent is left to supply it.
    ExpectVec(b.localScale(), {2, 2, 2});
    EXPECT_EQ(parent.childCount(), 1u);
    EXPECT_TRUE(a.IsChildOf(parent));
}

// A child placed in world space again and again while its ancestors change in between: every change of
// an ancestor (or of the parent itself) must reach the world-to-local conversion it is placed through.
TEST(Transform, WorldPlacementFollowsEveryChangeAboveIt) {
    struct Step {
        const char* what;
        void (*change)(Transform& grand, Transform& parent, Transform& other);
    };
    const Step steps[] = {
        {"nothing", [](Transform&, Transform&, Transform&) {}},
        {"parent moves",
         [](Transform&, Transform& p, Transform&) {
             p.SetLocalPosition({3, 1, -2});
         }},
        {"parent turns",
         [](Transform&, Transform& p, Transform&) {
             p.SetLocalEulerAngles({0, 70, 10});
         }},
        {"parent scales",
         [](Transform&, Transform& p, Transform&) {
             p.SetLocalScale({2, 0.5f, 3});
         }},
        {"grandparent moves",
         [](Transform& g, Transform&, Transform&) {
             g.SetPosition({-4, 0, 6});
         }},
        {"grandparent turns",
         [](Transform& g, Transform&, Transform&) {
             g.SetEulerAngles({20, 0, 0});
         }},
        {"parent changes parent", [](Transform&, Transform& p, Transform& o) { p.SetParent(&o, false); }},
    };
    Scene scene;
    Transform& grand = scene.CreateObject("g")->transform();
    Transform& other = scene.CreateObject("o")->transform();
    other.SetPosition({7, 2, 7});
    other.SetEulerAngles({0, 200, 0});
    Transform& parent = scene.CreateObject("p", &grand)->transform();
    Transform& child = scene.CreateObject("c", &parent)->transform();
    const glm::vec3 want{1.5f, 0.25f, -3.0f};
    // The changes pile up: each step runs on the hierarchy that the steps before it left.
    for (const Step& s : steps) {
        child.SetPosition({0, 9, 0});  // through the conversion as it stands before the change
        s.change(grand, parent, other);
        child.SetPosition(want);
        ExpectVec(child.position(), want);
        ExpectVec(parent.InverseTransformPoint(want), child.localPosition());
        // Stops at the first step that went wrong and names it, since later steps build on its
        // state.
        if (::testing::Test::HasFailure()) FAIL() << "after: " << s.what;
    }
}

TEST(Transform, CannotBecomeItsOwnDescendant) {
    Scene scene;
    Transform& a = scene.CreateObject("a")->transform();
    Transform& b = scene.CreateObject("b", &a)->transform();
    // b already hangs under a, so this would close a loop; both links must stay as they were.
    a.SetParent(&b);
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(b.parent(), &a);
}

TEST(Transform, LookAtFacesThePointAndSurvivesDegenerateCases) {
    Scene scene;
    Transform& t = scene.CreateObject("t")->transform();
    t.SetPosition({1, 0, 1});
    t.LookAt(glm::vec3(4, 0, 5));
    ExpectVec(t.forward(), glm::normalize(glm::vec3(3, 0, 4)));
    ExpectVec(t.up(), {0, 1, 0});
    t.LookAt(glm::vec3(1, 5, 1));  // straight up along the up hint
    ExpectVec(t.forward(), {0, 1, 0});
    const glm::quat before = t.rotation();
    t.LookAt(t.position());  // no direction: unchanged
    // Compared exactly: the rotation must be left alone, not computed anew to nearly the same
    // value.
    EXPECT_EQ(t.rotation(), before);
}

TEST(Transform, WorldAndLocalPointConversions) {
    Scene scene;
    Transform& p = scene.CreateObject("p")->transform();
    p.SetPosition({0, 1, 0});
    p.SetEulerAngles({0, 180, 0});
    Transform& c = scene.CreateObject("c", &p)->transform();
    c.SetLocalPosition({0, 0, 2});
    ExpectVec(c.position(), {0, 1, -2});
    ExpectVec(p.InverseTransformPoint({0, 1, -2}), {0, 0, 2});
    // Yaw 180 turns local +x to world -x, then the parent's height of 1 is added.
    ExpectVec(p.TransformPoint({1, 0, 0}), {-1, 1, 0});
    EXPECT_EQ(p.Find("c"), &c);
    EXPECT_EQ(p.Find("x"), nullptr);
}

}  // namespace
}  // namespace cattery
