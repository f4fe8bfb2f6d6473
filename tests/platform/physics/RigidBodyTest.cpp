// Rigid bodies in a headless scene: moves against walls, falling and sleeping, support changes under a
// sleeping body, forces, frozen rotation, the world's life.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

// A test builds objects with these helpers, changes them through the returned pointers, then
// advances the scene with Steps and checks where things ended up. gtest makes a new fixture for
// each test, so the scene starts empty every time. Objects are given their pose, components and
// flags before the first Steps call, so the first step already sees the finished setup.
class Bodies : public ::testing::Test {
protected:
    // Top face at y = 0.
    SceneObject* Floor() {
        // The box is 1 high and centred at -0.5, so its underside is at y = -1. A body whose
        // centre is below that has gone right through and not merely sunk in.
        SceneObject* o = scene.CreateObject("Floor");
        o->transform().SetPosition({0, -0.5f, 0});
        o->AddComponent<BoxCollider>()->size = {40, 1, 40};
        return o;
    }
    SceneObject* StaticBox(const std::string& name, glm::vec3 pos, glm::vec3 size) {
        SceneObject* o = scene.CreateObject(name);
        o->transform().SetPosition(pos);
        o->AddComponent<BoxCollider>()->size = size;
        return o;
    }
    // An edge of `size` puts the resting centre half of it above the support: 0.25 on the floor
    // for the default 0.5.
    RigidBody* Crate(glm::vec3 pos, float size = 0.5f) {
        SceneObject* o = scene.CreateObject("Crate");
        o->transform().SetPosition(pos);
        auto* rb = o->AddComponent<RigidBody>();
        o->AddComponent<BoxCollider>()->size = glm::vec3(size);
        return rb;
    }
    // Like the player: feet at the origin, upright.
    RigidBody* Walker(glm::vec3 pos) {
        SceneObject* o = scene.CreateObject("Walker");
        o->transform().SetPosition(pos);
        auto* rb = o->AddComponent<RigidBody>();
        // With all three axes frozen, contact with the wall cannot tip the capsule, so the feet
        // stay under it and y = 0 keeps meaning standing on the floor.
        rb->freezeRotationX = rb->freezeRotationY = rb->freezeRotationZ = true;
        auto* cap = o->AddComponent<CapsuleCollider>();
        // The origin is at the feet, so the shape has to be lifted above it. Centred on the
        // origin, the capsule would start half inside the floor.
        cap->center = {0, 1, 0};
        return rb;
    }
    // A frame of 0.02 s carries one physics step, so 50 steps are one second. Expected distances
    // are worked out from this: a speed of 3 gives 0.06 per step.
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            scene.RunFrame(0.02f);
    }
    // Declared before the scene, so it is constructed first and destroyed after it.
    test::TestWorld world;
    Scene scene;
};

// One way of moving the walker and where it should end. A case fills in either `step` with
// `steps`, or `jumpTo` with `steps` at 0.
struct WallCase {
    const char* name;
    bool kinematic;
    bool wallIgnored;
    // MovePosition(position + step) each step, or one MovePosition to `jumpTo`.
    glm::vec3 step;
    // Zero selects the single move to `jumpTo`; `step` is then not read.
    int steps;
    glm::vec3 jumpTo;
    float expectX;
    // A lower bound and not an exact value: -0.01 says no backward drift along the wall, 3.9 says
    // the slide kept nearly all of its 4.0.
    float minZ;
};

// gtest finds this by argument-dependent lookup and prints the case's name in a failure instead of
// its raw bytes.
void PrintTo(const WallCase& c, std::ostream* os) {
    *os << c.name;
}

class WallMoves : public Bodies, public ::testing::WithParamInterface<WallCase> {};

// The wall's face is at x = 2; the walker's radius is 0.5, so it stops with its centre at 1.5.
TEST_P(WallMoves, MovePositionAgainstAStaticWall) {
    const WallCase& c = GetParam();
    Floor();
    // The wall runs from z = -20 to 20, so a slide of 4 cannot reach its end, and its far face is
    // at x = 3.
    SceneObject* wall = StaticBox("Wall", {2.5f, 1.5f, 0}, {1, 3, 40});
    // Only the wall changes layer. The floor stays on the walker's layer, so it still carries the
    // walker and the y check holds in this case too.
    if (c.wallIgnored) {
        wall->layer = 9;
        Physics::IgnoreLayerCollision(0, 9);
    }
    RigidBody* rb = Walker({0, 0, 0});
    rb->isKinematic = c.kinematic;
    Steps(1);
    if (c.steps == 0) {
        rb->MovePosition(c.jumpTo);
        Steps(1);
    }
    for (int i = 0; i < c.steps; ++i) {
        // Each target is measured from where the body really got to. A blocked walker therefore
        // asks for 0.1 more each time and does not build up a distant target behind the wall. With
        // nothing in the way, 40 steps of 0.1 make 4.0, and the face is reached after 15.
        rb->MovePosition(rb->transform().position() + c.step);
        Steps(1);
    }
    const glm::vec3 p = rb->transform().position();
    EXPECT_NEAR(p.x, c.expectX, 0.02f);
    EXPECT_GE(p.z, c.minZ);
    EXPECT_NEAR(p.y, 0.0f, 0.01f) << "it stays on the floor";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WallMoves,
    ::testing::Values(
        WallCase{"WalkingStopsAtTheFace", false, false, {0.1f, 0, 0}, 40, {}, 1.5f, -0.01f},
        WallCase{"OneLongMoveStopsAtTheFace", false, false, {}, 0, {10, 0, 0}, 1.5f, -0.01f},
        WallCase{"WalkingIntoItAtAnAngleSlidesAlong", false, false, {0.1f, 0, 0.1f}, 40, {}, 1.5f, 3.9f},
        WallCase{"KinematicBodyGoesWhereItIsTold", true, false, {}, 0, {10, 0, 0}, 10.0f, -0.01f},
        WallCase{"WallOnAnIgnoredLayerIsNoObstacle", false, true, {0.1f, 0, 0}, 40, {}, 4.0f, -0.01f}),
    [](const ::testing::TestParamInfo<WallCase>& i) { return std::string(i.param.name); });

TEST_F(Bodies, DroppedBoxLandsOnTheFloorAndSleeps) {
    Floor();
    RigidBody* rb = Crate({0, 2.5f, 0});
    // Two seconds: the underside has 2.25 to fall, and the remaining time lets the box settle and
    // go to sleep.
    Steps(100);
    EXPECT_NEAR(rb->transform().position().y, 0.25f, 0.01f);
    EXPECT_TRUE(rb->IsSleeping());
    EXPECT_LT(glm::length(rb->velocity()), 1e-3f);
}

TEST_F(Bodies, BodiesOnIgnoredLayersPassThroughEachOther) {
    Floor();
    RigidBody* rb = Crate({0, 1.0f, 0});
    rb->sceneObject().layer = 8;
    Physics::IgnoreLayerCollision(0, 8);
    Steps(50);
    // Below the floor's underside at -1, so the box has passed through and is not just sunk in the
    // surface.
    EXPECT_LT(rb->transform().position().y, -1.0f);
}

// Whatever happens to the floor under a sleeping box, the box must notice and fall.
struct SupportCase {
    const char* name;
    // Takes the scene as well as the floor because destroying an object goes through the scene.
    std::function<void(Scene&, SceneObject& floor)> change;
};

void PrintTo(const SupportCase& c, std::ostream* os) {
    *os << c.name;
}

class SupportChanges : public Bodies, public ::testing::WithParamInterface<SupportCase> {};

TEST_P(SupportChanges, SleepingBoxWakesAndFalls) {
    SceneObject* floor = Floor();
    RigidBody* rb = Crate({0, 0.25f, 0});
    // The box is placed exactly at its resting height, so these steps are there for it to fall
    // asleep.
    Steps(60);
    // Must hold before the change: a box still awake would fall anyway and prove nothing about
    // waking.
    ASSERT_TRUE(rb->IsSleeping());
    GetParam().change(scene, *floor);
    Steps(30);
    EXPECT_LT(rb->transform().position().y, 0.0f) << "it rested at 0.25";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SupportChanges,
    ::testing::Values(SupportCase{"FloorSwitchedOff", [](Scene&, SceneObject& f) { f.SetActive(false); }},
                      SupportCase{"FloorDestroyed", [](Scene& s, SceneObject& f) { s.Destroy(&f); }},
                      SupportCase{"FloorMovedDown",
                                  [](Scene&, SceneObject& f) {
                                      // The top face goes from 0 to -3, which leaves the box
                                      // hanging in the air.
                                      f.transform().SetPosition({0, -3.5f, 0});
                                  }},
                      SupportCase{
                          "FloorTurnedIntoATrigger",
                          [](Scene&, SceneObject& f) { f.GetComponent<BoxCollider>()->isTrigger = true; }},
                      SupportCase{"FloorScaledThin",
                                  [](Scene&, SceneObject& f) {
                                      // The floor shrinks about its centre at -0.5, so its top
                                      // drops to -0.4995. The box can land on it again, with its
                                      // centre near -0.25, which is still below the 0 that the
                                      // test asks for.
                                      f.transform().SetLocalScale({1, 0.001f, 1});
                                  }}),
    [](const ::testing::TestParamInfo<SupportCase>& i) { return std::string(i.param.name); });

// A body's box growing step by step (cash growing on its way to the player) is solid at each new size:
// the floor holds it up and it lifts what rests on it.
TEST_F(Bodies, ScalingABodyChangesItsSolidSize) {
    Floor();
    RigidBody* bottom = Crate({0, 0.25f, 0});
    RigidBody* top = Crate({0, 0.75f, 0});
    Steps(80);
    ASSERT_NEAR(top->transform().position().y, 0.75f, 0.02f);
    for (int i = 1; i <= 20; ++i) {
        // Scale 1.05 up to 2.0. Each step adds 0.025 to the edge, half of it downwards into the
        // floor and half upwards into the upper box, so the contacts have only a small overlap to
        // push apart at a time.
        bottom->transform().SetLocalScale(glm::vec3(1.0f + 0.05f * float(i)));
        Steps(1);
    }
    Steps(60);
    // At scale 2 the edge is 1.0, so the centre is at 0.5 and the top face at 1.0. The upper box,
    // half height 0.25, then rests at 1.25.
    EXPECT_NEAR(bottom->transform().position().y, 0.5f, 0.03f) << "on the floor at twice its size";
    EXPECT_NEAR(top->transform().position().y, 1.25f, 0.03f) << "lifted by it";
}

TEST_F(Bodies, MovePositionKeepsTheVelocityAndALaterPlacementWins) {
    RigidBody* rb = Crate({0, 0, 0});
    rb->useGravity = false;
    rb->SetVelocity({0, 0, 3});
    Steps(1);
    const glm::vec3 start = rb->transform().position();
    // The target repeats the current z, yet the body also advances by its own velocity in the same
    // step: 3 * 0.02 = 0.06.
    rb->MovePosition(start + glm::vec3(1, 0, 0));
    Steps(1);
    EXPECT_NEAR(rb->transform().position().x, start.x + 1.0f, 1e-4f);
    EXPECT_NEAR(rb->transform().position().z, start.z + 0.06f, 1e-4f);
    EXPECT_NEAR(rb->velocity().z, 3.0f, 1e-4f);
    // Had the move of 1 in 0.02 s been turned into velocity, x would read about 50 here.
    EXPECT_NEAR(rb->velocity().x, 0.0f, 1e-4f);

    // Stopped first, so the placements below are not blurred by drift.
    rb->SetVelocity({0, 0, 0});
    rb->MovePosition({5, 0, 0});
    rb->transform().SetPosition({-2, 0, 0});
    Steps(1);
    EXPECT_NEAR(rb->transform().position().x, -2.0f, 1e-4f) << "the placement after the move wins";

    // A placement seen by the world between the move and the step wins even when the body is put back
    // where the move was asked from: the fixed geometry's report (the navmesh stage, between Update and
    // LateUpdate) sees the world as a query does.
    rb->MovePosition({5, 0, 0});
    rb->transform().SetPosition({-3, 0, 0});
    std::vector<PhysicsWorld::StaticChange> changes;
    // Called for its effect of making the world look at the scene now; the reported changes are
    // not examined.
    PhysicsWorld::Of(scene).TakeStaticChanges(changes);
    // The body is back at the x = -2 it had when the move was asked for. Comparing positions at
    // the step alone would show no placement, and the move to 5 would go ahead.
    rb->transform().SetPosition({-2, 0, 0});
    Steps(1);
    EXPECT_NEAR(rb->transform().position().x, -2.0f, 1e-4f) << "a placement after the move, then back";
}

struct ForceCase {
    const char* name;
    ForceMode mode;
    glm::vec3 force;
    glm::vec3 expectVelocity;  // after one step, mass 2, no gravity
};

void PrintTo(const ForceCase& c, std::ostream* os) {
    *os << c.name;
}

class Forces : public Bodies, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(Forces, OneStepChangesTheVelocityByMode) {
    const ForceCase& c = GetParam();
    RigidBody* rb = Crate({0, 0, 0});
    rb->useGravity = false;
    rb->mass = 2.0f;
    Steps(1);
    // Applied after one plain step, so the velocity read below comes from this call and the single
    // step that follows it.
    rb->AddForce(c.force, c.mode);
    Steps(1);
    const glm::vec3 v = rb->velocity();
    EXPECT_NEAR(v.x, c.expectVelocity.x, 1e-4f);
    EXPECT_NEAR(v.y, c.expectVelocity.y, 1e-4f);
    EXPECT_NEAR(v.z, c.expectVelocity.z, 1e-4f);
}

// With mass 2 and a step of 0.02: Force gives 10 / 2 * 0.02 = 0.1, Acceleration leaves out the
// mass, 10 * 0.02 = 0.2, Impulse leaves out the time, 8 / 2 = 4, and VelocityChange leaves out
// both.
INSTANTIATE_TEST_SUITE_P(
    Cases, Forces,
    ::testing::Values(ForceCase{"Force", ForceMode::Force, {10, 0, 0}, {0.1f, 0, 0}},
                      ForceCase{"Acceleration", ForceMode::Acceleration, {10, 0, 0}, {0.2f, 0, 0}},
                      ForceCase{"Impulse", ForceMode::Impulse, {0, 8, 0}, {0, 4, 0}},
                      ForceCase{"VelocityChange", ForceMode::VelocityChange, {0, 0, 3}, {0, 0, 3}}),
    [](const ::testing::TestParamInfo<ForceCase>& i) { return std::string(i.param.name); });

TEST_F(Bodies, GravitySwitchAndKinematicBodiesIgnoreForces) {
    RigidBody* floating = Crate({0, 0, 0});
    floating->useGravity = false;
    // The three crates are 3 apart with edges of 0.5, so none touches another and each shows its
    // own setting alone.
    RigidBody* kinematic = Crate({3, 0, 0});
    kinematic->isKinematic = true;
    RigidBody* falling = Crate({-3, 0, 0});
    Steps(1);
    kinematic->AddForce({0, 100, 0}, ForceMode::Impulse);
    Steps(25);
    EXPECT_NEAR(floating->transform().position().y, 0.0f, 1e-5f);
    EXPECT_NEAR(kinematic->transform().position().y, 0.0f, 1e-5f);
    EXPECT_LT(falling->transform().position().y, -1.0f);

    floating->useGravity = true;  // picked up at the next step
    // Another half second, the same as the falling crate had, so the same -1 limit applies.
    Steps(25);
    EXPECT_LT(floating->transform().position().y, -1.0f);
}

TEST_F(Bodies, FrozenAxesDoNotTurn) {
    RigidBody* rb = Crate({0, 0, 0});
    rb->useGravity = false;
    // Y is left free on purpose: a body that did not turn at all would pass the checks on x and z
    // without showing that the freeze is per axis.
    rb->freezeRotationX = rb->freezeRotationZ = true;
    rb->SetAngularVelocity({3, 3, 3});
    Steps(10);
    const glm::vec3 up = rb->transform().up();
    EXPECT_NEAR(up.y, 1.0f, 1e-4f) << "only the turn about y is free";
    // Turning at 3 rad/s for 0.2 s is about 0.6 rad, which puts roughly 0.56 into the forward
    // vector's x. The 0.1 limit only asks for a clear turn.
    EXPECT_GT(std::abs(rb->transform().forward().x), 0.1f) << "and that one happened";
    EXPECT_NEAR(rb->angularVelocity().x, 0.0f, 1e-5f);
}

TEST_F(Bodies, KinematicBodyPushesADynamicOne) {
    Floor();
    RigidBody* crate = Crate({0, 0.25f, 0});
    RigidBody* pusher = Crate({-1, 0.25f, 0});
    pusher->isKinematic = true;
    Steps(60);
    // The pusher has to wake the crate as well as move it, so it must be asleep first.
    ASSERT_TRUE(crate->IsSleeping());
    for (int i = 0; i < 30; ++i) {
        // The facing sides start 0.5 apart, so contact comes after about 10 moves. Thirty moves of
        // 0.05 take the pusher from -1 to 0.5, and a crate touching it would be near 1.0.
        pusher->MovePosition(pusher->transform().position() + glm::vec3(0.05f, 0, 0));
        Steps(1);
    }
    EXPECT_GT(crate->transform().position().x, 0.4f);
    // Two half edges make 0.5 between centres at contact; 0.45 allows a slight overlap.
    EXPECT_GE(crate->transform().position().x - pusher->transform().position().x, 0.45f)
        << "pushed, not overlapped";
}

TEST_F(Bodies, TheWorldComesWithTheFirstColliderAndGoesWithTheScene) {
    // Held by pointer so that it can be destroyed in the middle of the test while the fixture's
    // scene lives on.
    auto s = std::make_unique<Scene>();
    SceneObject* plain = s->CreateObject("Plain");
    // Find looks without creating, so an object with no collider or body leaves the scene without
    // a world.
    EXPECT_EQ(PhysicsWorld::Find(*s), nullptr);
    plain->AddComponent<SphereCollider>();
    PhysicsWorld* world = PhysicsWorld::Find(*s);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(&PhysicsWorld::Of(*s), world) << "one world per scene";
    RigidBody* rb = Crate({0, 0, 0});
    EXPECT_NE(PhysicsWorld::Find(scene), world) << "another scene has its own";
    s->CreateObject("Body")->AddComponent<RigidBody>();
    s->RunFrame(0.02f);
    // The object that has just a collider is not counted; the body without a collider is.
    EXPECT_EQ(world->bodyCount(), 1u);
    // Teardown with live bodies and colliders: the sanitizer build checks nothing dangles.
    s.reset();
    // The fixture's scene must go on simulating after the other world is gone: its crate still
    // falls.
    Steps(1);
    EXPECT_LT(rb->transform().position().y, 0.0f);
}

}  // namespace
}  // namespace cattery
