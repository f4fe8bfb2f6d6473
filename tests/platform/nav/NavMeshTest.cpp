// The navmesh built from a scene's colliders, its queries and the Seeker's queued answers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <recastnavigation/DetourNavMesh.h>

#include "app/CommandLine.h"
#include "app/Registration.h"
#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/Seeker.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

// A 20 × 20 floor with its top at y = 0.
class NavFixture : public ::testing::Test {
protected:
    // Declared before the scene, so it exists before the scene is built and outlasts it.
    test::TestWorld world;
    Scene scene;

    // The box is centred at y = -0.1 and is 0.2 thick, which puts its top at 0.
    NavFixture() { Box("Floor", {0, -0.1f, 0}, {20, 0.2f, 20}); }

    // The position is the box's centre and size its full extents, as the wall shows: centre x = -2
    // and length 16 reach from -10 to 6. The returned collider is also the tests' way to the
    // object.
    BoxCollider* Box(const std::string& name, glm::vec3 at, glm::vec3 size) {
        SceneObject* o = scene.CreateObject(name);
        o->transform().SetPosition(at);
        auto* c = o->AddComponent<BoxCollider>();
        c->size = size;
        return c;
    }
    // A wall across z = 0 from x = -10 to x = 6: the way from one side to the other is round its end.
    BoxCollider* Wall() { return Box("Wall", {-2, 1, 0}, {16, 2, 0.4f}); }

    // Asks the mesh directly, without a Seeker or its queue, so the answer is there on return. The
    // first such query also builds the mesh if none exists yet.
    NavPath Path(glm::vec3 a, glm::vec3 b) {
        NavPath p;
        NavMesh::Of(scene).ComputePath(a, b, p);
        return p;
    }
};

// True when some segment of the path crosses z = 0 left of x = xMax.
bool CrossesWall(const NavPath& p, float xMax) {
    // Looks at pairs of neighbouring points. An empty path or a single point gives false, so a
    // caller has to check error first or a failed path would pass as one that goes round.
    for (size_t i = 1; i < p.vectorPath.size(); ++i) {
        const glm::vec3 a = p.vectorPath[i - 1], b = p.vectorPath[i];
        // Both ends on the same side means no crossing; a point exactly on z = 0 counts with the
        // positive side. Past this line a.z and b.z differ, so the division below cannot be by
        // zero.
        if ((a.z < 0) == (b.z < 0)) continue;
        // The fraction of the segment at which z is 0. From (-5, -5) to (-5, 5) it is -5 / -10 =
        // 0.5, and x there is -5, which is left of 6 and so counts as through the wall.
        const float t = a.z / (a.z - b.z);
        if (a.x + (b.x - a.x) * t < xMax) return true;
    }
    return false;
}

TEST_F(NavFixture, PathGoesRoundAWall) {
    Wall();
    // Both ends are at x = -5, so the straight way between them runs right through the wall.
    const glm::vec3 a{-5, 0, -5}, b{-5, 0, 5};
    const NavPath p = Path(a, b);
    ASSERT_FALSE(p.error);
    EXPECT_FALSE(p.partial);
    // Two ends and at least one corner; a path of just two points would be the straight line.
    ASSERT_GE(p.vectorPath.size(), 3u);
    EXPECT_LT(glm::distance(p.vectorPath.front(), a), 0.2f);
    EXPECT_LT(glm::distance(p.vectorPath.back(), b), 0.2f);
    EXPECT_NEAR(glm::distance(p.startPoint, a), 0.0f, 0.2f);
    // Round the end of the wall with the agent's radius to spare, never through it.
    EXPECT_FALSE(CrossesWall(p, 6.0f + 0.3f));
    // The reported length has to equal the sum of the segments, so it is added up here on its own.
    float len = 0;
    for (size_t i = 1; i < p.vectorPath.size(); ++i)
        len += glm::distance(p.vectorPath[i - 1], p.vectorPath[i]);
    EXPECT_NEAR(p.length, len, 1e-3f);
    // Round the end is at least twice the hypotenuse to (6, 0).
    EXPECT_GT(p.length, 2.0f * glm::distance(glm::vec2(-5, -5), glm::vec2(6, 0)) - 0.5f);
}

TEST_F(NavFixture, NearestPointKeepsTheAgentRadiusFromObstacles) {
    Wall();
    glm::vec3 q;
    // The point asked for is inside the wall, whose half thickness is 0.2. The answer has to be at
    // least 0.2 + 0.35 - 0.12 = 0.43 from the wall's middle.
    ASSERT_TRUE(NavMesh::Of(scene).NearestPoint({-5, 0, 0.05f}, q));
    EXPECT_GE(std::abs(q.z), 0.2f + 0.35f - 0.12f);  // half the wall plus the radius, less a cell
    EXPECT_NEAR(q.y, 0.0f, 0.15f);
    // Thirty units above the floor is beyond the search's reach, so the query says no instead of
    // snapping down.
    EXPECT_FALSE(NavMesh::Of(scene).NearestPoint({-5, 30, 0}, q));
}

// A closed pen round (5, 0, 5): its inside is cut off from the rest of the floor.
TEST_F(NavFixture, EndsThatCannotBeReachedAreFlagged) {
    // Each side is 5.4 long and centred on 5, so it runs from 2.3 to 7.7 and overlaps its
    // neighbours at the corners. That closes the pen, whose inside spans 2.7 to 7.3.
    Box("PenN", {5, 1, 7.5f}, {5.4f, 2, 0.4f});
    Box("PenS", {5, 1, 2.5f}, {5.4f, 2, 0.4f});
    Box("PenE", {7.5f, 1, 5}, {0.4f, 2, 5.4f});
    Box("PenW", {2.5f, 1, 5}, {0.4f, 2, 5.4f});
    struct Case {
        const char* what;
        glm::vec3 end;
        // The two flags mean different things: an error has no path at all, while a partial path
        // is usable but ends short of the goal.
        bool error, partial;
    } cases[] = {
        {"open floor", {-5, 0, 5}, false, false},
        {"inside the pen", {5, 0, 5}, false, true},
        {"far above the floor", {-5, 30, 5}, true, false},
        {"off the floor", {40, 0, 0}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NavPath p = Path({-5, 0, -5}, c.end);
        EXPECT_EQ(p.error, c.error);
        EXPECT_EQ(p.partial, c.partial);
        EXPECT_EQ(p.vectorPath.empty(), c.error);
        if (c.partial) {
            // It stops outside the pen, by its wall.
            const glm::vec3 last = p.vectorPath.back();
            EXPECT_FALSE(last.x > 2.7f && last.x < 7.3f && last.z > 2.7f && last.z < 7.3f);
            // The pen's outer face is 2.7 from its centre, and the agent's radius of 0.35 makes it
            // 3.05, so 3.5 leaves some slack for the cells.
            EXPECT_LT(glm::distance(last, c.end), 3.5f);
        }
    }
}

// Only what stays put blocks: triggers and bodies the simulation moves are not obstacles.
TEST_F(NavFixture, WhichCollidersBlock) {
    struct Case {
        const char* what;
        // Applied to a wall that is already in the scene, so a case can add a body, change a flag
        // or switch the object off.
        std::function<void(BoxCollider&)> make;
        bool blocks;
    } cases[] = {
        {"static", [](BoxCollider&) {}, true},
        {"trigger", [](BoxCollider& c) { c.isTrigger = true; }, false},
        {"dynamic body", [](BoxCollider& c) { c.sceneObject().AddComponent<RigidBody>(); }, false},
        {"kinematic body",
         [](BoxCollider& c) { c.sceneObject().AddComponent<RigidBody>()->isKinematic = true; }, true},
        {"switched off", [](BoxCollider& c) { c.sceneObject().SetActive(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene& s = scene;
        BoxCollider* wall = Wall();
        c.make(*wall);
        // Asks for a whole build, which the frame then does, so the result does not depend on
        // tiles being updated by themselves.
        NavMesh::Of(s).MarkDirty();
        s.RunFrame(0.02f);
        const NavPath p = Path({-5, 0, -5}, {-5, 0, 5});
        ASSERT_FALSE(p.error);
        // With the wall in force the way crosses z = 0 beyond x = 6; without it the straight line
        // crosses at x = -5.
        EXPECT_EQ(CrossesWall(p, 6.0f), !c.blocks);
        // Takes this case's wall away, and the frame lets the destruction land, before the next
        // case puts up its own.
        s.Destroy(&wall->sceneObject());
        s.RunFrame(0.02f);
    }
}

TEST_F(NavFixture, SpheresBlockByTheirBounds) {
    SceneObject* o = scene.CreateObject("Ball");
    o->transform().SetPosition({0, 1, 0});
    o->transform().SetLocalScale(glm::vec3(2.0f));
    o->AddComponent<SphereCollider>()->radius = 1.0f;  // 2 across scaled: 4 across
    glm::vec3 q;
    ASSERT_TRUE(NavMesh::Of(scene).NearestPoint({0, 0, 0}, q));
    // The scaled sphere has radius 2, so from its centre the nearest walkable point is at least
    // that far out, plus part of the agent's radius.
    EXPECT_GE(glm::length(glm::vec2(q.x, q.z)), 2.0f + 0.2f) << q.x << " " << q.y << " " << q.z;
}

TEST_F(NavFixture, MarkDirtyRebuildsAtTheNextStage) {
    NavMesh& nav = NavMesh::Of(scene);
    // The first query builds the mesh, hence the count of 1 before any frame has run.
    EXPECT_FALSE(Path({-5, 0, -5}, {-5, 0, 5}).error);
    EXPECT_EQ(nav.buildCount(), 1);
    Wall();
    // Not rebuilt until asked.
    EXPECT_TRUE(CrossesWall(Path({-5, 0, -5}, {-5, 0, 5}), 6.0f));
    // This only leaves a mark; the build happens in the next frame, where the count goes to 2.
    nav.MarkDirty();
    scene.RunFrame(0.02f);
    EXPECT_EQ(nav.buildCount(), 2);
    EXPECT_FALSE(CrossesWall(Path({-5, 0, -5}, {-5, 0, 5}), 6.0f));
    // A second frame shows that the mark was cleared: nothing is built again.
    scene.RunFrame(0.02f);
    EXPECT_EQ(nav.buildCount(), 2);
}

TEST_F(NavFixture, AnEmptySceneGivesErrorsNotCrashes) {
    // A scene of its own, without the fixture's floor, so there is no collider to build a mesh
    // from.
    Scene empty;
    NavPath p;
    NavMesh::Of(empty).ComputePath({0, 0, 0}, {1, 0, 1}, p);
    EXPECT_TRUE(p.error);
    EXPECT_TRUE(p.vectorPath.empty());
}

// ---- Tiles rebuilt after changes --------------------------------------------------------------------

// Runs frames until no marked tile waits. The first frame's stage may come before the change (a
// destruction lands at the end of the frame), so the wait starts from the second.
int Settle(Scene& scene) {
    NavMesh& nav = NavMesh::Of(scene);
    scene.RunFrame(0.02f);
    int frames = 1;
    // The frame runs before the test, so at least two frames pass even when nothing waits. The
    // limit of 200 keeps a queue that never empties from hanging the test.
    do {
        scene.RunFrame(0.02f);
        ++frames;
    } while (nav.pendingTiles() > 0 && frames < 200);
    return frames;
}

// The same as the fixture's Box, for tests that build a fresh scene for each case.
BoxCollider* BoxIn(Scene& scene, const std::string& name, glm::vec3 at, glm::vec3 size) {
    SceneObject* o = scene.CreateObject(name);
    o->transform().SetPosition(at);
    auto* c = o->AddComponent<BoxCollider>();
    c->size = size;
    return c;
}

// The physics world's side: which changes it reports, and as which boxes. No navmesh in this scene, so
// nothing drains them but the test.
TEST(StaticChanges, WhatThePhysicsWorldReports) {
    struct Box {
        glm::vec3 min, max;
    };
    // A unit cube at (2, 0.5, 3), and where it is after the change.
    const Box here{{1.5f, 0, 2.5f}, {2.5f, 1, 3.5f}};
    // The same cube moved 4 along x, from 2 to 6.
    const Box there{{5.5f, 0, 2.5f}, {6.5f, 1, 3.5f}};
    struct Case {
        const char* what;
        std::function<void(BoxCollider&)> before;  // made, before the first report is taken
        std::function<void(Scene&, BoxCollider&)> change;
        // Compared in order: for a move, the place that was left comes before the place that was
        // taken.
        std::vector<Box> reported;
    } cases[] = {
        {"moved",
         nullptr,
         [](Scene&, BoxCollider& c) {
             c.transform().SetPosition({6, 0.5f, 3});
         },
         {here, there}},
        {"switched off", nullptr, [](Scene&, BoxCollider& c) { c.sceneObject().SetActive(false); }, {here}},
        {"switched on",
         [](BoxCollider& c) { c.SetEnabled(false); },
         [](Scene&, BoxCollider& c) { c.SetEnabled(true); },
         {here}},
        {"destroyed", nullptr, [](Scene& s, BoxCollider& c) { s.Destroy(&c.sceneObject()); }, {here}},
        {"made a trigger", nullptr, [](Scene&, BoxCollider& c) { c.isTrigger = true; }, {here}},
        {"a trigger moved",
         [](BoxCollider& c) { c.isTrigger = true; },
         [](Scene&, BoxCollider& c) {
             c.transform().SetPosition({6, 0.5f, 3});
         },
         {}},
        {"a dynamic body moved",
         [](BoxCollider& c) { c.sceneObject().AddComponent<RigidBody>()->useGravity = false; },
         [](Scene&, BoxCollider& c) {
             c.transform().SetPosition({6, 0.5f, 3});
         },
         {}},
        {"a kinematic body moved",
         [](BoxCollider& c) { c.sceneObject().AddComponent<RigidBody>()->isKinematic = true; },
         [](Scene& s, BoxCollider& c) {
             // A kinematic body's MovePosition takes effect in a physics step, so this case runs a
             // frame one fixed step long itself.
             c.sceneObject().GetComponent<RigidBody>()->MovePosition({6, 0.5f, 3});
             s.RunFrame(Time::fixedDeltaTime());
         },
         {here, there}},
        {"a kinematic body destroyed",
         [](BoxCollider& c) { c.sceneObject().AddComponent<RigidBody>()->isKinematic = true; },
         [](Scene& s, BoxCollider& c) { s.Destroy(&c.sceneObject()); },
         {here}},
        {"grown",
         nullptr,
         [](Scene&, BoxCollider& c) {
             // Growth is about the centre at y = 0.5, so a height of 3 reaches from -1 to 2. The
             // old box and the new one are both reported.
             c.size = {1, 3, 1};
         },
         {here, {{1.5f, -1, 2.5f}, {2.5f, 2, 3.5f}}}},
        {"a trigger made solid",
         [](BoxCollider& c) { c.isTrigger = true; },
         [](Scene&, BoxCollider& c) { c.isTrigger = false; },
         {here}},
        {"a trigger grown",
         [](BoxCollider& c) { c.isTrigger = true; },
         [](Scene&, BoxCollider& c) {
             c.size = {1, 3, 1};
         },
         {}},
        {"a dynamic body grown",
         [](BoxCollider& c) { c.sceneObject().AddComponent<RigidBody>()->useGravity = false; },
         [](Scene&, BoxCollider& c) {
             c.size = {1, 3, 1};
         },
         {}},
        {"a dynamic body made kinematic",
         [](BoxCollider& c) { c.sceneObject().AddComponent<RigidBody>()->useGravity = false; },
         [](Scene&, BoxCollider& c) { c.sceneObject().GetComponent<RigidBody>()->isKinematic = true; },
         {here}},
        {"a dynamic body made kinematic and grown",
         [](BoxCollider& c) { c.sceneObject().AddComponent<RigidBody>()->useGravity = false; },
         [](Scene&, BoxCollider& c) {
             // Both changes are made before anything is taken. The small box was never a fixed
             // obstacle, so just the grown one is reported.
             c.sceneObject().GetComponent<RigidBody>()->isKinematic = true;
             c.size = {1, 3, 1};
         },
         {{{1.5f, -1, 2.5f}, {2.5f, 2, 3.5f}}}},
        {"a kinematic body made dynamic",
         [](BoxCollider& c) {
             // Gravity is off so that the cube does not start to fall once it is made dynamic.
             auto* rb = c.sceneObject().AddComponent<RigidBody>();
             rb->isKinematic = true;
             rb->useGravity = false;
         },
         [](Scene&, BoxCollider& c) { c.sceneObject().GetComponent<RigidBody>()->isKinematic = false; },
         {here}},
        {"a kinematic body placed",
         [](BoxCollider& c) { c.sceneObject().AddComponent<RigidBody>()->isKinematic = true; },
         [](Scene&, BoxCollider& c) {
             // Set through the transform rather than MovePosition, so no fixed step is needed
             // before the change is reported.
             c.transform().SetPosition({6, 0.5f, 3});
         },
         {here, there}},
        {"taken off a dynamic body",
         [](BoxCollider& c) {
             // Under this parent the cube's collider belongs to a dynamic body and is no obstacle.
             // Body and cube share a position and the world pose is kept, so taking the cube off
             // leaves it at the same place as a fixed one.
             SceneObject* body = c.sceneObject().scene().CreateObject("Body");
             body->transform().SetPosition({2, 0.5f, 3});
             body->AddComponent<RigidBody>()->useGravity = false;
             c.transform().SetParent(&body->transform(), true);
         },
         [](Scene&, BoxCollider& c) { c.transform().SetParent(nullptr, true); },
         {here}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestWorld world;
        Scene scene;
        BoxCollider* cube = BoxIn(scene, "Cube", {2, 0.5f, 3}, {1, 1, 1});
        // Cases with nothing to prepare give nullptr, and calling an empty std::function would
        // throw.
        if (c.before) c.before(*cube);
        PhysicsWorld& physics = PhysicsWorld::Of(scene);
        std::vector<PhysicsWorld::StaticChange> got;
        // The cube's own arrival, and whatever before did to it, is taken here and thrown away, so
        // the next take shows the change alone.
        physics.TakeStaticChanges(got);
        got.clear();
        c.change(scene, *cube);
        scene.RunFrame(0.0f);  // destruction lands at the end of a frame
        physics.TakeStaticChanges(got);
        // An assertion, not an expectation, because the loop below indexes both lists by the same
        // i.
        ASSERT_EQ(got.size(), c.reported.size());
        for (size_t i = 0; i < got.size(); ++i) {
            // Bullet's bounds carry its collision margin.
            EXPECT_LT(glm::length(got[i].min - c.reported[i].min), 0.1f) << i;
            EXPECT_LT(glm::length(got[i].max - c.reported[i].max), 0.1f) << i;
        }
        got.clear();
        // Taking empties the list: the same change must not come back a second time.
        physics.TakeStaticChanges(got);
        EXPECT_TRUE(got.empty());
    }
}

// Nobody calls MarkDirty: fixed colliders coming, going and moving reach the navmesh by themselves, only
// the tiles they touch are rebuilt, and the path from one side of the wall's line to the other follows.
TEST(NavTiles, FixedGeometryChangesReachThePathsByThemselves) {
    struct Case {
        const char* what;
        bool wallAtStart, kinematic;
        // Takes the pointer by reference because the case that starts without a wall creates it
        // here.
        std::function<void(Scene&, BoxCollider*&)> change;
        bool blocksAfter;
    } cases[] = {
        {"a wall appears", false, false,
         [](Scene& s, BoxCollider*& w) {
             w = BoxIn(s, "Wall", {-2, 1, 0}, {16, 2, 0.4f});
         },
         true},
        {"destroyed", true, false, [](Scene& s, BoxCollider*& w) { s.Destroy(&w->sceneObject()); }, false},
        {"its object switched off", true, false,
         [](Scene&, BoxCollider*& w) { w->sceneObject().SetActive(false); }, false},
        {"switched off and on again", true, false,
         [](Scene& s, BoxCollider*& w) {
             w->sceneObject().SetActive(false);
             // Lets the mesh lose the wall before it comes back. Without this, both changes would
             // fall into the same frame and the case would not show a return.
             Settle(s);
             w->sceneObject().SetActive(true);
         },
         true},
        {"its collider disabled", true, false, [](Scene&, BoxCollider*& w) { w->SetEnabled(false); }, false},
        {"moved past the end of the way", true, false,
         [](Scene&, BoxCollider*& w) {
             // At z = 8 the wall lies beyond the goal at z = 5, so nothing stands between the two
             // ends.
             w->transform().SetPosition({-2, 1, 8});
         },
         false},
        {"turned along the way", true, false,
         [](Scene&, BoxCollider*& w) {
             // A quarter turn lays the 16 long wall along z at x = -2, beside the straight way at
             // x = -5.
             w->transform().SetEulerAngles({0, 90, 0});
         },
         false},
        {"its kinematic body moved", true, true,
         [](Scene&, BoxCollider*& w) {
             // The frames that Settle runs afterwards carry out this move; no step is run here.
             w->sceneObject().GetComponent<RigidBody>()->MovePosition({-2, 1, 8});
         },
         false},
    };
    const glm::vec3 a{-5, 0, -5}, b{-5, 0, 5};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestWorld world;
        Scene scene;
        BoxIn(scene, "Floor", {0, -0.1f, 0}, {20, 0.2f, 20});
        BoxCollider* wall = nullptr;
        if (c.wallAtStart) {
            wall = BoxIn(scene, "Wall", {-2, 1, 0}, {16, 2, 0.4f});
            if (c.kinematic) wall->sceneObject().AddComponent<RigidBody>()->isKinematic = true;
        }
        NavMesh& nav = NavMesh::Of(scene);
        // Works off the changes left by the setup, so the counts taken below start from a quiet
        // mesh.
        Settle(scene);
        NavPath p;
        nav.ComputePath(a, b, p);
        ASSERT_FALSE(p.error);
        // Checks the state before the change, so that a result which was already right beforehand
        // cannot pass for the effect of the change.
        ASSERT_EQ(CrossesWall(p, 6.0f), !c.wallAtStart);
        // Whole builds and single tiles are counted apart. After the change the first must stand
        // still while the second grows, which shows that the tiles alone were redone.
        const int wholeBuilds = nav.buildCount(), tiles = nav.tileRebuildCount();
        const uint32_t revision = nav.revision();

        c.change(scene, wall);
        Settle(scene);
        nav.ComputePath(a, b, p);
        ASSERT_FALSE(p.error);
        EXPECT_EQ(CrossesWall(p, 6.0f), !c.blocksAfter);
        EXPECT_EQ(nav.buildCount(), wholeBuilds);
        EXPECT_GT(nav.tileRebuildCount(), tiles);
        EXPECT_GT(nav.revision(), revision);
    }
}

// Triggers and bodies the simulation moves never touch the mesh, however they come and go.
TEST_F(NavFixture, TriggersAndDynamicBodiesRebuildNothing) {
    NavMesh& nav = NavMesh::Of(scene);
    Wall();
    // The wall's own tiles are finished first, so the two numbers below must not move again in
    // this test.
    Settle(scene);
    const int tiles = nav.tileRebuildCount();
    const uint32_t revision = nav.revision();
    BoxCollider* trigger = Box("Trigger", {-5, 0.5f, 0}, {1, 1, 1});
    // Set before a frame has run, so the mesh never meets this box as a solid one. The crate gets
    // its body just as early.
    trigger->isTrigger = true;
    BoxCollider* crate = Box("Crate", {-5, 2, -3}, {0.5f, 0.5f, 0.5f});
    crate->sceneObject().AddComponent<RigidBody>();
    for (int frame = 0; frame < 30; ++frame) {
        // Goes from x = -5 to -2.1 over the 30 frames, a tenth each, so there is a fresh move for
        // the mesh to ignore every frame after the first.
        trigger->transform().SetPosition({-5 + 0.1f * static_cast<float>(frame), 0.5f, 0});
        scene.RunFrame(0.02f);
        EXPECT_EQ(nav.pendingTiles(), 0u);
    }
    // The crate fell onto the floor meanwhile.
    EXPECT_LT(crate->transform().position().y, 1.0f);
    scene.Destroy(&trigger->sceneObject());
    scene.Destroy(&crate->sceneObject());
    scene.RunFrame(0.02f);
    // The destruction lands at the end of the frame before, so this is the first frame whose stage
    // could notice that the two are gone.
    scene.RunFrame(0.02f);
    EXPECT_EQ(nav.pendingTiles(), 0u);
    EXPECT_EQ(nav.tileRebuildCount(), tiles);
    EXPECT_EQ(nav.revision(), revision);
}

TEST_F(NavFixture, OnlyTheTilesABoxTouchesAreRebuilt) {
    NavMesh& nav = NavMesh::Of(scene);
    // More than the four tiles a post can touch here, so a case is not held up by the budget.
    nav.settings.tilesPerFrame = 16;
    Settle(scene);
    // The width of a tile in world units: cells along a side times the size of a cell. The cases
    // are placed in multiples of it.
    const float tw = static_cast<float>(nav.settings.tileCells) * nav.settings.cellSize;
    // A post well inside a tile, with room for the agent's radius and the border on every side.
    struct Case {
        const char* what;
        // Floor coordinates: the second component is the world's z, not its height.
        glm::vec2 at;
        // Counted for one change. A post centred on a tile edge reaches 0.15 to either side and so
        // touches both neighbours, and on a corner it touches four.
        int tiles;
    } cases[] = {
        {"inside one tile", {1.5f * tw, 1.5f * tw}, 1},
        {"across the edge of two", {tw, 1.5f * tw}, 2},
        {"on the corner of four", {tw, tw}, 4},
        {"on a corner on the far side of the origin", {-tw, -tw}, 4},
    };
    ASSERT_GT(tw, 2.5f);  // the post plus its border fits in one tile
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dtNavMesh* mesh = nav.detourMesh();
        ASSERT_NE(mesh, nullptr);
        // A tile far from the post stays the very same tile.
        const auto far = mesh->getTileRefAt(-2, 2, 0);
        // Zero means that there is no tile at that place. Detour changes a tile's reference when
        // the tile is removed and added again, so an equal reference later shows that it was left
        // alone.
        ASSERT_NE(far, 0u);
        const int before = nav.tileRebuildCount();
        BoxCollider* post = Box("Post", {c.at.x, 0.5f, c.at.y}, {0.3f, 1, 0.3f});
        Settle(scene);
        EXPECT_EQ(nav.tileRebuildCount() - before, c.tiles);
        glm::vec3 q;
        // Asks at the post's own centre. The answer must be at least 0.15 + 0.35 - 0.12 = 0.38
        // away: half the post plus the agent's radius, less a cell.
        ASSERT_TRUE(nav.NearestPoint({c.at.x, 0, c.at.y}, q));
        EXPECT_GE(glm::distance(glm::vec2(q.x, q.z), c.at), 0.15f + 0.35f - 0.12f);
        scene.Destroy(&post->sceneObject());
        Settle(scene);
        // Taking the post away redoes the same tiles once more, so the count since before doubles:
        // a corner gives 4 and then 8.
        EXPECT_EQ(nav.tileRebuildCount() - before, 2 * c.tiles);
        ASSERT_TRUE(nav.NearestPoint({c.at.x, 0, c.at.y}, q));
        // The hole has closed again, so the nearest point is the place asked for.
        EXPECT_LT(glm::distance(glm::vec2(q.x, q.z), c.at), 0.1f);
        EXPECT_EQ(mesh->getTileRefAt(-2, 2, 0), far);
        // Tiles are swapped inside the one mesh, which is why the pointer taken before the change
        // may still be used after it.
        EXPECT_EQ(nav.detourMesh(), mesh);
    }
}

// Colliders far out or absurdly large are the data's fault: loud, and the shop's tiles still work.
TEST_F(NavFixture, ABoxTooLargeForTheTilesIsLoudAndHarmless) {
    NavMesh& nav = NavMesh::Of(scene);
    Wall();
    Settle(scene);
    const int wholeBuilds = nav.buildCount();
    // Starts after the ordinary setup has settled, so the captured text belongs to the two boxes
    // made next.
    LogCapture log;
    Box("FarAway", {3.0e7f, 0.5f, 0}, {1, 1, 1});
    // Its top is at y = -49.5, far under the floor, so its sheer spread is the trouble and not its
    // place in anyone's way.
    Box("Huge", {0, -50, 0}, {1.0e5f, 1, 1.0e5f});
    Settle(scene);
    EXPECT_TRUE(log.Contains("more than", LogLevel::Error)) << log.All();
    // Marking that many tiles one by one would take forever: it went to a whole build instead.
    EXPECT_EQ(nav.buildCount(), wholeBuilds + 1);
    // The whole build still includes the ordinary wall, so the paths near the origin are as
    // before.
    EXPECT_FALSE(CrossesWall(Path({-5, 0, -5}, {-5, 0, 5}), 6.0f));
}

// A fixed number of tiles a frame, whatever the change costs; the mesh and its query stay the same
// objects while the tiles under them change, and each frame that swaps a tile raises the revision.
TEST_F(NavFixture, TileRebuildsSpreadOverFrames) {
    NavMesh& nav = NavMesh::Of(scene);
    // Small enough that the wall's tiles need several frames.
    nav.settings.tilesPerFrame = 2;
    Settle(scene);
    // Kept to compare after each frame: whoever holds these pointers must not be left with dead
    // ones while tiles change.
    dtNavMesh* mesh = nav.detourMesh();
    dtNavMeshQuery* query = nav.detourQuery();
    ASSERT_TRUE(mesh && query);
    Wall();
    scene.RunFrame(0.02f);
    // The wall runs along a tile edge across most of the floor: many tiles.
    const size_t marked = nav.pendingTiles() + 2;
    // The frame just run has already redone two tiles, which were added back to what still waits.
    // Eight or more means at least four frames of work.
    ASSERT_GE(marked, 8u);
    // Starts at one for the frame above that marked the tiles and redid the first two.
    int frames = 1;
    while (nav.pendingTiles() > 0) {
        const size_t pending = nav.pendingTiles();
        const int rebuilt = nav.tileRebuildCount();
        const uint32_t revision = nav.revision();
        scene.RunFrame(0.02f);
        ++frames;
        // A full budget each frame, except that an odd tile at the end goes alone: with 1 pending,
        // min(2, 1) is 1.
        EXPECT_EQ(static_cast<size_t>(nav.tileRebuildCount() - rebuilt), std::min<size_t>(2, pending));
        EXPECT_EQ(nav.pendingTiles(), pending - std::min<size_t>(2, pending));
        EXPECT_GT(nav.revision(), revision);
        EXPECT_EQ(nav.detourMesh(), mesh);
        EXPECT_EQ(nav.detourQuery(), query);
        // Ends the loop if the number of waiting tiles stops falling.
        ASSERT_LT(frames, 100);
    }
    // Half the marked tiles, rounded up: 8 take 4 frames and 9 take (9 + 1) / 2 = 5.
    EXPECT_EQ(static_cast<size_t>(frames), (marked + 1) / 2);
    EXPECT_FALSE(CrossesWall(Path({-5, 0, -5}, {-5, 0, 5}), 6.0f));
}

// ---- Seeker ----------------------------------------------------------------------------------------

struct Answer {
    // The label passed to Record, so two requests by one Seeker can be told apart.
    std::string who;
    uint64_t frame;
    NavPath path;
};

// Adds Seekers and a log of their answers to the floor. Callbacks made by Record append to answers
// as they are called, so the list shows the order as well as the frame of each.
class SeekerFixture : public NavFixture {
protected:
    std::vector<Answer> answers;

    Seeker* MakeSeeker(const std::string& name) { return scene.CreateObject(name)->AddComponent<Seeker>(); }
    Seeker::Callback Record(const std::string& who) {
        // Copies both the label and the path, so the entry stays valid after the callback returns.
        // The captured this ties the callback to the fixture, which outlives the scene's frames.
        return [this, who](const NavPath& p) { answers.push_back({who, Time::frameCount(), p}); };
    }
};

TEST_F(SeekerFixture, AnswerComesInALaterFrameNeverInsideTheRequest) {
    Wall();
    Seeker* s = MakeSeeker("A");
    scene.RunFrame(0.02f);
    s->StartPath({-5, 0, -5}, {-5, 0, 5}, Record("A"));
    // StartPath must not call back before it returns; a caller may still be setting up its own
    // state.
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(s->IsDone());
    const uint64_t asked = Time::frameCount();
    scene.RunFrame(0.02f);
    ASSERT_EQ(answers.size(), 1u);
    // The request was made between frames, so the very next frame answers it.
    EXPECT_EQ(answers[0].frame, asked + 1);
    EXPECT_FALSE(answers[0].path.error);
    EXPECT_FALSE(CrossesWall(answers[0].path, 6.0f));
    EXPECT_TRUE(s->IsDone());
    // One more frame shows that a request is answered once and not again.
    scene.RunFrame(0.02f);
    EXPECT_EQ(answers.size(), 1u);
}

// A request made during a frame's updates is not answered in that frame's stage either.
struct AsksInUpdate : Component {
    std::function<void()> ask;
    void Update() override {
        // Empties ask before the call, so it runs once even though Update comes every frame. The
        // function being called is a separate temporary, so it may set ask anew.
        if (ask) std::exchange(ask, nullptr)();
    }
    static void Describe(TypeInfo<AsksInUpdate>&) {}
};

TEST_F(SeekerFixture, RequestFromUpdateWaitsForTheNextFrame) {
    Seeker* s = MakeSeeker("A");
    auto* asker = s->sceneObject().AddComponent<AsksInUpdate>();
    uint64_t asked = 0;
    asker->ask = [&] {
        s->StartPath({-5, 0, -5}, {5, 0, 5}, Record("A"));
        // The number of the frame in which the update runs, against which the answer's frame is
        // checked.
        asked = Time::frameCount();
    };
    scene.RunFrame(0.02f);
    // Shows that the update really ran; otherwise the empty list below would prove nothing.
    ASSERT_NE(asked, 0u);
    EXPECT_TRUE(answers.empty());
    scene.RunFrame(0.02f);
    ASSERT_EQ(answers.size(), 1u);
    // Asked during a frame's updates, the request passes over the rest of that frame and is
    // answered in the next.
    EXPECT_EQ(answers[0].frame, asked + 1);
}

TEST_F(SeekerFixture, ANewRequestReplacesTheWaitingOne) {
    Seeker* s = MakeSeeker("A");
    s->StartPath({-5, 0, -5}, {5, 0, 5}, Record("first"));
    // Made before a frame has run, so the first request is still waiting. It is dropped without an
    // answer, not even an error.
    s->StartPath({-5, 0, -5}, {-5, 0, 5}, Record("second"));
    scene.RunFrame(0.02f);
    scene.RunFrame(0.02f);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].who, "second");
    // The goals differ in x, 5 against -5, so the end of the path shows which request was worked
    // out.
    EXPECT_LT(glm::distance(answers[0].path.vectorPath.back(), glm::vec3(-5, 0, 5)), 0.2f);
}

TEST_F(SeekerFixture, DestroyingCancels) {
    struct Case {
        const char* what;
        std::function<void(Scene&, Seeker&)> destroy;
    } cases[] = {
        {"its object", [](Scene& sc, Seeker& s) { sc.Destroy(&s.sceneObject()); }},
        {"the seeker", [](Scene& sc, Seeker& s) { sc.Destroy(&s); }},
        {"its object, in the frame of the answer",
         [](Scene& sc, Seeker& s) {
             // Destroys the object from its own update in the next frame, the one that would
             // answer. The object lives on until that frame ends, so the request has to be dropped
             // as soon as the destruction is asked for.
             auto* a = s.sceneObject().AddComponent<AsksInUpdate>();
             a->ask = [&sc, &s] { sc.Destroy(&s.sceneObject()); };
         }},
        {"cancelled", [](Scene&, Seeker& s) { s.CancelCurrentPathRequest(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answers.clear();
        Seeker* s = MakeSeeker("A");
        // Asks for the same path and is left alone. Its answer shows that requests were being
        // served, so A's silence is due to the cancelling.
        Seeker* other = MakeSeeker("B");
        scene.RunFrame(0.02f);
        s->StartPath({-5, 0, -5}, {5, 0, 5}, Record("A"));
        other->StartPath({-5, 0, -5}, {5, 0, 5}, Record("B"));
        c.destroy(scene, *s);
        scene.RunFrame(0.02f);
        scene.RunFrame(0.02f);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].who, "B");
        scene.Destroy(&other->sceneObject());
        // Destroying just the Seeker, or cancelling, leaves the object behind, while the other
        // cases have already removed it. The next case makes a new A, so the old one must go.
        if (scene.Find("A")) scene.Destroy(scene.Find("A"));
        scene.RunFrame(0.02f);
    }
}

// At most pathsPerFrame answers a frame, in the order asked; a request made by a callback waits behind
// the ones already waiting.
TEST_F(SeekerFixture, PathBudgetSpreadsAnswersOverFramesInOrder) {
    NavMesh::Of(scene).settings.pathsPerFrame = 3;
    std::vector<Seeker*> seekers;
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G"})
        seekers.push_back(MakeSeeker(name));
    scene.RunFrame(0.02f);
    const uint64_t asked = Time::frameCount();
    Seeker* a = seekers[0];
    // A asks again from inside its own callback, while D to G are still waiting.
    a->StartPath({-5, 0, -5}, {5, 0, 5}, [this, a](const NavPath& p) {
        answers.push_back({"A", Time::frameCount(), p});
        a->StartPath({-5, 0, -5}, {5, 0, 4}, Record("A again"));
    });
    // Starts at 1 because A has already asked, with a callback of its own.
    for (size_t i = 1; i < seekers.size(); ++i)
        seekers[i]->StartPath({-5, 0, -5}, {5, 0, 5}, Record(seekers[i]->sceneObject().name));
    // Eight answers at three a frame take three frames; the fourth would show one that came too
    // many.
    for (int i = 0; i < 4; ++i)
        scene.RunFrame(0.02f);
    std::vector<std::pair<std::string, uint64_t>> got;
    for (const Answer& x : answers) {
        // Frames are counted from the request, so the expected list does not depend on how many
        // ran before this test.
        got.emplace_back(x.who, x.frame - asked);
        EXPECT_FALSE(x.path.error) << x.who;
    }
    // The first frame answers A, B and C, and A's new request goes behind G. The second answers D,
    // E and F, and the third G and then A again.
    const std::vector<std::pair<std::string, uint64_t>> want = {{"A", 1}, {"B", 1}, {"C", 1}, {"D", 2},
                                                                {"E", 2}, {"F", 2}, {"G", 3}, {"A again", 3}};
    EXPECT_EQ(got, want);
}

// A switched-off Seeker's request keeps its place and takes no share of the budget; it is answered at
// the first stage that finds the Seeker on again, or dropped if the Seeker goes first.
TEST_F(SeekerFixture, ASwitchedOffSeekerWaitsForItsAnswer) {
    struct Case {
        const char* what;
        std::function<void(Seeker&, bool)> setOn;
        bool destroyWhileOff;
    } cases[] = {
        {"disabled", [](Seeker& s, bool on) { s.SetEnabled(on); }, false},
        {"its object inactive", [](Seeker& s, bool on) { s.sceneObject().SetActive(on); }, false},
        {"destroyed while off", [](Seeker& s, bool on) { s.sceneObject().SetActive(on); }, true},
    };
    // With a single answer a frame, a switched-off Seeker that used up the budget would hold the
    // other one back.
    NavMesh::Of(scene).settings.pathsPerFrame = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answers.clear();
        Seeker* off = MakeSeeker("Off");
        Seeker* on = MakeSeeker("On");
        scene.RunFrame(0.02f);
        // Asks first, so its request stands ahead of the other one in the queue.
        off->StartPath({-5, 0, -5}, {5, 0, 5}, Record("Off"));
        on->StartPath({-5, 0, -5}, {5, 0, 5}, Record("On"));
        c.setOn(*off, false);
        const uint64_t asked = Time::frameCount();
        scene.RunFrame(0.02f);
        scene.RunFrame(0.02f);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].who, "On");
        // Served in the first frame although it asked second: the waiting request before it cost
        // nothing.
        EXPECT_EQ(answers[0].frame, asked + 1);
        // The request is still open, not dropped, so the Seeker does not count as done.
        EXPECT_FALSE(off->IsDone());
        if (c.destroyWhileOff)
            scene.Destroy(&off->sceneObject());
        else
            c.setOn(*off, true);
        scene.RunFrame(0.02f);
        scene.RunFrame(0.02f);
        if (c.destroyWhileOff) {
            EXPECT_EQ(answers.size(), 1u);
        } else {
            ASSERT_EQ(answers.size(), 2u);
            EXPECT_EQ(answers[1].who, "Off");
            // Two frames passed while it was off, and it was switched on before the third, so the
            // answer comes in asked + 3.
            EXPECT_EQ(answers[1].frame, asked + 3);
            EXPECT_FALSE(answers[1].path.error);
        }
        // Holds for the destroyed Seeker too: its request must not stay in the queue after it is
        // gone.
        EXPECT_EQ(NavMesh::Of(scene).queued(), 0u);
        // Where the case destroyed it, Find gives null and there is nothing left to remove.
        if (SceneObject* o = scene.Find("Off")) scene.Destroy(o);
        scene.Destroy(&on->sceneObject());
        scene.RunFrame(0.02f);
    }
}

TEST(SeekerMainScene, DoorToCounter) {
    // Comes before the scene is loaded, so that the components it names are known by then.
    RegisterAllTypes();
    // Preferences are kept in memory, so the test neither reads nor leaves any on disk. Declared
    // before the engine that uses them, they outlast it.
    auto store = PrefsStore::OpenMemory();
    Engine engine(*store);
    engine.LoadScene(MainScenePath());
    Scene& scene = engine.scene();
    SceneObject* counter = scene.Find("Shop/Counter");
    SceneObject* door = scene.Find("Shop/Decor/Doormat");
    // Both positions are read below, so a renamed or moved object has to stop the test here rather
    // than crash it.
    ASSERT_TRUE(counter && door);
    Seeker* s = scene.CreateObject("Walker")->AddComponent<Seeker>();
    std::vector<NavPath> got;
    const glm::vec3 from = door->transform().position();
    // In front of the counter, on the customers' side.
    const glm::vec3 to = counter->transform().position() + glm::vec3(0, -0.5f, -1.5f);
    // Captures got by reference, so the frames that deliver the answer have to run inside this
    // test.
    s->StartPath(from, to, [&](const NavPath& p) { got.push_back(p); });
    engine.RunFrame(1.0f / 60);
    engine.RunFrame(1.0f / 60);
    ASSERT_EQ(got.size(), 1u);
    const NavPath& p = got[0];
    ASSERT_FALSE(p.error);
    EXPECT_FALSE(p.partial);
    EXPECT_LT(glm::distance(p.vectorPath.front(), from), 0.5f);
    EXPECT_LT(glm::distance(p.vectorPath.back(), to), 0.5f);
    // No way can be shorter than the straight line. The half unit allows for ends that were moved
    // onto the mesh.
    EXPECT_GE(p.length, glm::distance(from, to) - 0.5f);
    for (const glm::vec3& w : p.vectorPath)
        EXPECT_NEAR(w.y, 0.0f, 0.3f);
}

}  // namespace
}  // namespace cattery
