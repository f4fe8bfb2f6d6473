// Local avoidance in whole scenes: crowds that swap places, pass each other in a corridor, walk round
// agents that stand or are locked, stay on the walkable area, and do the same thing twice.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/nav/NavMesh.h"
#include "platform/nav/RVOController.h"
#include "platform/nav/RVOScenario.h"
#include "platform/nav/RVOSimulator.h"
#include "platform/scene/Scene.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

using test::Scenario;
using test::ScenarioFigures;

// What every scenario must show.
void ExpectGoals(const ScenarioFigures& f, int agents) {
    EXPECT_EQ(f.arrived, agents) << "everyone arrives";
    EXPECT_LE(f.longestStill, 2.0f) << "nobody stands stuck for more than 2 s";
    EXPECT_LE(f.deepestOverlap, 0.2f) << "no two agents overlap by more than 20% of a radius";
}

// 20 agents on a circle of radius 6 each walk to the opposite point: everyone meets in the middle.
void CircleSwap(Scenario& s, int count = 20, float circle = 6.0f) {
    for (int i = 0; i < count; ++i) {
        const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(count);
        const glm::vec3 p{circle * std::cos(a), 0.0f, circle * std::sin(a)};
        s.Add(p, -p, 1.5f, 2.0f);
    }
}

TEST(RVOScenarioTest, CircleSwap) {
    struct Case {
        const char* what;
        bool floor;
    } cases[] = {{"circle swap without a navmesh", false}, {"circle swap on a floor", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestWorld world;
        Scene scene;
        Scenario s(scene);
        if (c.floor) s.Box("Floor", {0, -0.1f, 0}, {20, 0.2f, 20});
        CircleSwap(s);
        const ScenarioFigures f = s.Run(30.0f);
        f.Print(c.what);
        ExpectGoals(f, 20);
        if (c.floor) {
            EXPECT_LT(f.furthestOffMesh, 0.05f);
        }
    }
}

// A corridor 4 m wide between two walls, 24 m long, closed at both ends; a crowd of six at each end walks
// to the other end.
TEST(RVOScenarioTest, CrowdsCrossInACorridor) {
    test::TestWorld world;
    Scene scene;
    Scenario s(scene);
    s.Box("Floor", {0, -0.1f, 0}, {26, 0.2f, 8});
    s.Box("WallN", {0, 1, 2.2f}, {26, 2, 0.4f});
    s.Box("WallS", {0, 1, -2.2f}, {26, 2, 0.4f});
    s.Box("EndW", {-12.2f, 1, 0}, {0.4f, 2, 4});
    s.Box("EndE", {12.2f, 1, 0}, {0.4f, 2, 4});
    const float lanes[] = {-1.2f, 0.0f, 1.2f};
    for (int row = 0; row < 2; ++row) {
        for (float z : lanes) {
            const float x = 9.0f + 1.2f * static_cast<float>(row);
            s.Add({-x, 0, z}, {x, 0, z});
            s.Add({x, 0, z}, {-x, 0, -z});
        }
    }
    const ScenarioFigures f = s.Run(40.0f);
    f.Print("crowds crossing in a corridor");
    ExpectGoals(f, 12);
    EXPECT_LT(f.furthestOffMesh, 0.05f) << "nobody leaves the corridor";
    // Inside the corridor's walls with the navmesh margin, every frame.
    for (const glm::vec3& p : f.trace)
        ASSERT_LT(std::abs(p.z), 2.0f - 0.35f + 0.05f);
}

// One agent stands (its own goal where it is), one locked; another walks straight through where each
// of them is. The walker goes round; the standing one may step aside but comes back, the locked one does
// not move at all.
TEST(RVOScenarioTest, WalksRoundStandingAndLockedAgents) {
    struct Case {
        const char* what;
        bool locked;
        float maxDisplacement;  // of the agent in the way, at any time
    } cases[] = {{"an agent at rest is passed", false, 0.8f}, {"a locked agent is walked round", true, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestWorld world;
        Scene scene;
        Scenario s(scene);
        s.Box("Floor", {0, -0.1f, 0}, {20, 0.2f, 20});
        RVOController& still = s.Add({0, 0, 0}, {0, 0, 0}, 1.5f, 2.0f);
        still.locked = c.locked;
        s.Add({-5, 0, 0}, {5, 0, 0}, 1.5f, 2.0f);
        const ScenarioFigures f = s.Run(15.0f, 2.0f);
        f.Print(c.what);
        ExpectGoals(f, 2);
        float displaced = 0.0f;
        for (size_t i = 0; i < f.trace.size(); i += 2)
            displaced = std::max(displaced, Scenario::Flat(f.trace[i]));
        EXPECT_LE(displaced, c.maxDisplacement + 1e-6f);
        // Back on its spot after the walker has gone.
        EXPECT_LT(Scenario::Flat(still.transform().position()), Scenario::kArrive);
    }
}

// Two agents head on: the one of lower priority steps further out of the way; alike, they share it.
TEST(RVOScenarioTest, LowerPriorityGivesWayMore) {
    struct Case {
        const char* what;
        float first, second;       // priorities
        float minRatio, maxRatio;  // the first's sideways step over the second's
    } cases[] = {
        {"alike", 0.5f, 0.5f, 0.9f, 1.1f},
        {"the first lower", 0.1f, 0.9f, 1.4f, 100.0f},
        {"the first higher", 0.9f, 0.1f, 0.0f, 0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestWorld world;
        Scene scene;
        Scenario s(scene);
        s.Add({-5, 0, 0}, {5, 0, 0}).priority = c.first;
        s.Add({5, 0, 0}, {-5, 0, 0}).priority = c.second;
        const ScenarioFigures f = s.Run(12.0f);
        ExpectGoals(f, 2);
        float side[2] = {0, 0};
        for (size_t i = 0; i < f.trace.size(); ++i)
            side[i % 2] = std::max(side[i % 2], std::abs(f.trace[i].z));
        std::printf("[figure] priorities %.1f and %.1f: sideways steps %.2f m and %.2f m\n", c.first,
                    c.second, side[0], side[1]);
        ASSERT_GT(side[1], 0.05f);
        EXPECT_GE(side[0] / side[1], c.minRatio);
        EXPECT_LE(side[0] / side[1], c.maxRatio);
    }
}

TEST(RVOScenarioTest, SameStartsGiveTheSameWalk) {
    auto once = [] {
        test::TestWorld world;
        Scene scene;
        Scenario s(scene);
        s.Box("Floor", {0, -0.1f, 0}, {20, 0.2f, 20});
        s.Box("Pillar", {1, 1, 1}, {1, 2, 1});
        CircleSwap(s, 12, 5.0f);
        return s.Run(6.0f).trace;
    };
    const std::vector<glm::vec3> a = once(), b = once();
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 12u * 300u);
    size_t differ = 0;
    for (size_t i = 0; i < a.size(); ++i)
        differ += a[i] == b[i] ? 0 : 1;
    EXPECT_EQ(differ, 0u);
    // And it is a walk, not standing still.
    EXPECT_GT(Scenario::Flat(a.back() - a[a.size() - 12 * 300]), 0.5f);
}

// A wall box across the floor, 16 m long: an agent sent straight at a goal behind it stops at the wall
// instead of walking through; one sent at an angle slides along it to a goal it can reach; one aimed past
// the wall's end slides round the corner; none ever stands in the wall or off the floor.
TEST(RVOScenarioTest, AgentsStayOnTheWalkableArea) {
    struct Case {
        const char* what;
        glm::vec3 from, goal;
        bool arrives;
    } cases[] = {
        {"into the wall", {0, 0, -4}, {0, 0, 4}, false},
        {"slanting along the wall", {-6, 0, -3}, {6, 0, -1}, true},
        {"round the wall's end", {5, 0, -2}, {9, 0, 3}, true},
        {"off the floor's edge", {0, 0, -4}, {0, 0, -20}, false},
    };
    const float margin = 0.35f - 0.05f;  // the navmesh's agent radius, less a cell's rounding
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestWorld world;
        Scene scene;
        Scenario s(scene);
        s.Box("Floor", {0, -0.1f, 0}, {20, 0.2f, 20});
        s.Box("Wall", {0, 1, 0}, {16, 2, 0.4f});
        s.Add(c.from, c.goal, 2.0f, 2.0f);
        const ScenarioFigures f = s.Run(8.0f);
        f.Print(c.what);
        EXPECT_EQ(f.arrived, c.arrives ? 1 : 0);
        EXPECT_LT(f.furthestOffMesh, 0.05f);
        for (const glm::vec3& p : f.trace) {
            const float fromWall = glm::length(
                glm::vec2(std::max(std::abs(p.x) - 8.0f, 0.0f), std::max(std::abs(p.z) - 0.2f, 0.0f)));
            ASSERT_GE(fromWall, margin) << "in the wall at " << p.x << ", " << p.z;
            ASSERT_TRUE(std::abs(p.x) < 10.0f - margin && std::abs(p.z) < 10.0f - margin)
                << "off the floor at " << p.x << ", " << p.z;
        }
        if (!c.arrives) {
            // It walked up to the edge and stays there, not somewhere on the way.
            EXPECT_GT(Scenario::Flat(f.trace.back() - c.from), 3.0f);
        }
    }
}

// Joining and leaving: only enabled controllers are simulated, in creation order whatever the order of
// enabling, and one that left neither moves nor is avoided.
TEST(RVOSimulatorTest, EnabledControllersTakePartInCreationOrder) {
    test::TestWorld world;
    Scene scene;
    Scenario s(scene);
    RVOController& a = s.Add({0, 0, 0}, {4, 0, 0});
    RVOController& b = s.Add({4, 0, 0}, {0, 0, 0});
    RVOController& c = s.Add({0, 0, 4}, {0, 0, 0});
    RVOSimulator& sim = RVOSimulator::Of(scene);
    ASSERT_EQ(sim.agentCount(), 3u);
    EXPECT_EQ(a.CalculateMovementDelta(Scenario::kDt), glm::vec3(0.0f)) << "nothing before the first step";

    a.SetEnabled(false);
    EXPECT_EQ(a.slot_, -1);
    EXPECT_EQ(sim.agentCount(), 2u);
    a.SetEnabled(true);
    ASSERT_EQ(sim.agentCount(), 3u);
    EXPECT_EQ(sim.agent(0), &a);
    EXPECT_EQ(sim.agent(1), &b);
    EXPECT_EQ(sim.agent(2), &c);

    // b switched off: a walks straight at b's spot at full wanted speed, unhindered.
    b.SetEnabled(false);
    a.SetTarget({4, 0, 0}, 1.5f, 2.0f);
    sim.Step(Scenario::kDt);
    EXPECT_NEAR(a.velocity().x, 1.5f, 1e-4f);
    EXPECT_NEAR(a.velocity().z, 0.0f, 1e-4f);
    EXPECT_EQ(b.CalculateMovementDelta(Scenario::kDt), glm::vec3(0.0f));

    // Destroyed: gone from the simulation at the end of the frame.
    scene.Destroy(&c.sceneObject());
    scene.RunFrame(Scenario::kDt);
    EXPECT_EQ(sim.agentCount(), 1u);
    EXPECT_EQ(sim.agent(0), &a);
}

// The stage runs after the navmesh's, so walls come from a mesh rebuilt in the same frame, whole or a few
// tiles at a time; and they are gathered again when the agent has moved far enough.
TEST(RVOSimulatorTest, WallsFollowTheMeshAndTheAgent) {
    test::TestWorld world;
    Scene scene;
    Scenario s(scene);
    s.Box("Floor", {0, -0.1f, 0}, {20, 0.2f, 20});
    RVOController& a = s.Add({8.5f, 0, 0}, {5, 0, 0});  // 1.15 m from the floor's edge
    RVOSimulator& sim = RVOSimulator::Of(scene);
    NavMesh& nav = NavMesh::Of(scene);
    // A rebuild marked now happens at the navmesh stage; the walls the simulation gathers in the same
    // frame already come from the new mesh.
    scene.RunFrame(Scenario::kDt);
    ASSERT_FALSE(a.walls_.empty()) << "the floor's edge is within range";
    const uint32_t before = nav.revision();
    nav.MarkDirty();
    scene.RunFrame(Scenario::kDt);
    EXPECT_GT(nav.revision(), before) << "the whole rebuild changed the mesh";
    EXPECT_EQ(a.wallRevision_, nav.revision()) << "walls from the mesh as the frame left it";
    EXPECT_FALSE(a.walls_.empty());
    EXPECT_EQ(sim.agentCount(), 1u);

    // Tiles rebuilt over several frames: after each, the walls are those of the mesh as it then is.
    nav.MarkArea({-10, -0.2f, -10}, {10, 0, 10});
    ASSERT_GT(nav.pendingTiles(), static_cast<size_t>(nav.settings.tilesPerFrame)) << "takes frames";
    int frames = 0;
    while (nav.pendingTiles() > 0 && frames < 100) {
        const uint32_t old = nav.revision();
        scene.RunFrame(Scenario::kDt);
        ++frames;
        EXPECT_GT(nav.revision(), old);
        EXPECT_EQ(a.wallRevision_, nav.revision());
    }
    EXPECT_EQ(nav.pendingTiles(), 0u);
    EXPECT_GT(frames, 1);
    EXPECT_FALSE(a.walls_.empty());

    // Walls are gathered again only once the agent is a quarter of their range from where they were.
    const glm::vec2 gathered = a.wallCentre_;
    const float quarter = 0.25f * a.wallRange_;
    a.transform().SetPosition({8.5f - 0.8f * quarter, 0, 0});
    scene.RunFrame(Scenario::kDt);
    EXPECT_EQ(a.wallCentre_, gathered);
    a.transform().SetPosition({8.5f - 1.2f * quarter, 0, 0});
    scene.RunFrame(Scenario::kDt);
    EXPECT_EQ(a.wallCentre_, glm::vec2(8.5f - 1.2f * quarter, 0));
}

// An agent its owner does not move (a customer standing at its spot asks for no movement) is a fixed
// obstacle: one sent onto its place, alone or with others, comes up to it and stops beside it, neither
// pressing into it nor circling it. Cases: the stander exactly on the walker's goal, and a little off it.
TEST(RVOSimulatorTest, AnAgentSentOntoOneStandingStillStopsBesideIt) {
    const struct {
        const char* what;
        glm::vec3 stander;
    } cases[] = {{"on the goal", {0, 0, 0}}, {"beside the goal", {0.3f, 0, 0.2f}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestWorld world;
        Scene scene;
        Scenario s(scene);
        s.Box("Floor", {0, -0.1f, 0}, {20, 0.2f, 20});
        SceneObject* o = scene.CreateObject("Stander");
        o->transform().SetPosition(c.stander);
        auto* stander = o->AddComponent<RVOController>();
        RVOController& walker = s.Add({-4, 0, 0.05f}, {0, 0, 0}, 2.0f, 2.0f);
        std::vector<glm::vec3> last;
        float deepest = 0.0f;
        for (int f = 0; f < 600; ++f) {
            stander->SetTarget(c.stander, 0.0f, 2.0f);
            walker.SetTarget({0, 0, 0}, 2.0f, 2.0f);
            walker.transform().SetPosition(walker.transform().position() +
                                           walker.CalculateMovementDelta(Scenario::kDt));
            scene.RunFrame(Scenario::kDt);
            const float d = Scenario::Flat(walker.transform().position() - c.stander);
            deepest = std::max(deepest, (stander->radius + walker.radius - d) / walker.radius);
            if (f >= 480) last.push_back(walker.transform().position());
        }
        EXPECT_LE(deepest, 0.2f) << "pressed into the stander";
        float wander = 0.0f;
        for (const glm::vec3& p : last)
            wander = std::max(wander, Scenario::Flat(p - last.front()));
        EXPECT_LT(wander, 0.05f) << "still circling in the last two seconds";
        EXPECT_LT(Scenario::Flat(walker.transform().position() - c.stander), 1.0f) << "came up to it";
        EXPECT_EQ(o->transform().position(), c.stander);
    }
}

}  // namespace
}  // namespace cattery
