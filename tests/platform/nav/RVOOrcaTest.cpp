// The avoidance maths: the linear programs, the half-planes agents get from each other and from walls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/nav/Orca.h"

namespace cattery::orca {
namespace {

bool Meets(const HalfPlane& h, glm::vec2 v, float eps = 1e-4f) {
    return glm::dot(v - h.point, h.normal) >= -eps;
}

HalfPlane Plane(glm::vec2 point, glm::vec2 normal) {
    return {point, glm::normalize(normal)};
}

TEST(RVOOrcaTest, SolvePicksTheNearestAllowedVelocity) {
    struct Case {
        const char* what;
        std::vector<HalfPlane> planes;
        size_t hard;
        glm::vec2 preferred;
        bool met;
        glm::vec2 expected;
    } cases[] = {
        {"free, within the speed", {}, 0, {0.5f, 1.0f}, true, {0.5f, 1.0f}},
        {"free, too fast: cut to the top speed", {}, 0, {6.0f, 8.0f}, true, {1.2f, 1.6f}},
        {"one plane in the way: onto its line",
         {Plane({0.5f, 0}, {-1, 0})},
         0,
         {1.0f, 1.0f},
         true,
         {0.5f, 1.0f}},
        {"a wedge: its tip",
         {Plane({0.5f, 0}, {-1, 0}), Plane({0, 0.2f}, {0, -1})},
         0,
         {1.0f, 1.0f},
         true,
         {0.5f, 0.2f}},
        {"a plane the wish already meets changes nothing",
         {Plane({0, -1}, {0, 1})},
         0,
         {0.3f, 0.4f},
         true,
         {0.3f, 0.4f}},
        {"two agents' planes apart: the middle, each broken by as little",
         {Plane({1, 0}, {1, 0}), Plane({-1, 0}, {-1, 0})},
         0,
         {0.5f, 0.0f},
         false,
         {0.0f, 0.0f}},
        {"a wall and an agent's plane apart: the wall holds",
         {Plane({-0.5f, 0}, {-1, 0}), Plane({1, 0}, {1, 0})},
         1,
         {1.0f, 0.0f},
         false,
         {-0.5f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<HalfPlane> scratch(c.planes.size() + 1);
        glm::vec2 v;
        EXPECT_EQ(Solve(c.planes.data(), c.planes.size(), c.hard, 2.0f, c.preferred, scratch.data(), v),
                  c.met);
        EXPECT_NEAR(v.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(v.y, c.expected.y, 1e-3f);
        EXPECT_LE(glm::length(v), 2.0f + 1e-4f);
        for (size_t i = 0; i < c.hard; ++i)
            EXPECT_TRUE(Meets(c.planes[i], v));
    }
}

// The nearest the two discs come over the next seconds, each moving at its velocity.
float Closest(glm::vec2 pa, glm::vec2 va, glm::vec2 pb, glm::vec2 vb, float seconds) {
    const glm::vec2 p = pb - pa, v = vb - va;
    const float vv = glm::dot(v, v);
    const float t = vv > 0.0f ? std::clamp(-glm::dot(p, v) / vv, 0.0f, seconds) : 0.0f;
    return glm::length(p + v * t);
}

// Two agents alike each take half: whatever velocities they then choose inside their half-planes, they do
// not touch within the horizon.
TEST(RVOOrcaTest, ReciprocalHalfPlanesKeepTwoAgentsApart) {
    struct Case {
        const char* what;
        glm::vec2 pa, va, pb, vb;
    } cases[] = {
        {"head on", {0, 0}, {1.5f, 0}, {3, 0}, {-1.5f, 0}},
        {"head on, a hair off", {0, 0}, {1.5f, 0}, {3, 0.01f}, {-1.5f, 0}},
        {"crossing at right angles", {0, 0}, {1.5f, 0}, {2, -2}, {0, 1.5f}},
        {"catching up", {0, 0}, {2, 0}, {1.2f, 0.1f}, {0.5f, 0}},
        {"one standing", {0, 0}, {1.5f, 0}, {2, 0}, {0, 0}},
    };
    const float r = 0.8f, horizon = 2.0f, dt = 1.0f / 60.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LT(Closest(c.pa, c.va, c.pb, c.vb, horizon), r)
            << "the case must be a collision to start with";
        const HalfPlane ha = AgentHalfPlane(c.pb - c.pa, c.va, c.vb, r, horizon, 0.5f, dt);
        const HalfPlane hb = AgentHalfPlane(c.pa - c.pb, c.vb, c.va, r, horizon, 0.5f, dt);
        HalfPlane scratch[1];
        glm::vec2 na, nb;
        ASSERT_TRUE(Solve(&ha, 1, 0, 2.0f, c.va, scratch, na));
        ASSERT_TRUE(Solve(&hb, 1, 0, 2.0f, c.vb, scratch, nb));
        EXPECT_GE(Closest(c.pa, na, c.pb, nb, horizon), r - 1e-3f);
        // The least change: the two new relative velocities differ from the old by no more than needed
        // each side, so neither agent turns away more than the other.
        EXPECT_NEAR(glm::length(na - c.va), glm::length(nb - c.vb), 1e-3f);
    }
}

TEST(RVOOrcaTest, AgentsAlreadyOverlappingArePushedApart) {
    const glm::vec2 pa{0, 0}, pb{0.5f, 0};
    const float r = 0.8f, dt = 1.0f / 60.0f;
    const HalfPlane ha = AgentHalfPlane(pb - pa, {0, 0}, {0, 0}, r, 2.0f, 0.5f, dt);
    const HalfPlane hb = AgentHalfPlane(pa - pb, {0, 0}, {0, 0}, r, 2.0f, 0.5f, dt);
    HalfPlane scratch[1];
    glm::vec2 na, nb;
    Solve(&ha, 1, 0, 20.0f, {0, 0}, scratch, na);
    Solve(&hb, 1, 0, 20.0f, {0, 0}, scratch, nb);
    // Apart by the whole overlap after one step, each doing half.
    EXPECT_NEAR(glm::distance(pa + na * dt, pb + nb * dt), r, 1e-3f);
    EXPECT_NEAR(na.x, -nb.x, 1e-4f);
}

// An agent 1 m from a wall along x = 1 (walkable side x < 1).
TEST(RVOOrcaTest, WallHalfPlanesLetAgentsCloseOnlyWhatTheGapAllows) {
    const glm::vec2 a{1, -5}, b{1, 5}, inward{-1, 0};
    HalfPlane h;
    ASSERT_TRUE(SegmentHalfPlane(a, b, inward, 0.1f, 1.0f, 4.0f, h));
    EXPECT_TRUE(Meets(h, {0, 0})) << "standing still is always allowed";
    EXPECT_TRUE(Meets(h, {0.9f, 3.0f})) << "closing the gap within the horizon, no more";
    EXPECT_FALSE(Meets(h, {0.95f, 0.0f}));
    EXPECT_TRUE(Meets(h, {-2.0f, 0.0f}));
    EXPECT_FALSE(SegmentHalfPlane(a, b, inward, 0.1f, 1.0f, 0.9f, h)) << "out of range";
    EXPECT_FALSE(SegmentHalfPlane(a, b, -inward, 0.1f, 1.0f, 4.0f, h)) << "seen from behind";
}

// The walls round a square obstacle (walkable outside) and round a square room (walkable inside).
std::vector<Wall> Square(bool obstacle) {
    const glm::vec2 c[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    std::vector<Wall> w;
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 a = c[i], b = c[(i + 1) % 4];
        const glm::vec2 out = glm::normalize((a + b) * 0.5f);
        w.push_back({a, b, obstacle ? out : -out});
    }
    LinkCorners(w.data(), w.size());
    return w;
}

TEST(RVOOrcaTest, OnlyCornersJuttingIntoTheWalkableAreaAreLinked) {
    for (const Wall& w : Square(true)) {
        EXPECT_GE(w.cornerA, 0);
        EXPECT_GE(w.cornerB, 0);
        EXPECT_EQ(w.joinA, -1);
        EXPECT_EQ(w.joinB, -1);
    }
    // The room's corners bend towards the walkable side: the edge carries on in the next wall.
    const std::vector<Wall> room = Square(false);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(room[i].cornerA, -1);
        EXPECT_EQ(room[i].cornerB, -1);
        EXPECT_EQ(room[i].joinA, (i + 3) % 4);
        EXPECT_EQ(room[i].joinB, (i + 1) % 4);
    }
}

// One straight edge along y = 0 (walkable above) in the pieces neighbouring tiles leave: the join at x = 0
// is exact, the one at x = 2 a tenth of a millimetre apart (each tile keeps its own copy of the vertex).
// The edge's free ends are joined to nothing.
std::vector<Wall> PiecesOfAStraightEdge() {
    std::vector<Wall> w = {
        {{-4, 0}, {0, 0}, {0, 1}},
        {{0, 0}, {2, 0}, {0, 1}},
        {{2.0001f, 0}, {4, 0}, {0, 1}},
    };
    LinkCorners(w.data(), w.size());
    return w;
}

TEST(RVOOrcaTest, PiecesOfOneEdgeAreJoinedNotCornered) {
    const std::vector<Wall> w = PiecesOfAStraightEdge();
    const int16_t expected[][2] = {{-1, 1}, {0, 2}, {1, -1}};  // joinA, joinB
    for (size_t i = 0; i < w.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w[i].cornerA, -1);
        EXPECT_EQ(w[i].cornerB, -1);
        EXPECT_EQ(w[i].joinA, expected[i][0]);
        EXPECT_EQ(w[i].joinB, expected[i][1]);
    }
}

// Whether the straight path from p to q crosses the wall a..b.
bool Crosses(glm::vec2 p, glm::vec2 q, const Wall& w) {
    auto det = [](glm::vec2 u, glm::vec2 v) { return u.x * v.y - u.y * v.x; };
    const glm::vec2 d = q - p, e = w.b - w.a;
    const float den = det(d, e);
    if (std::abs(den) < 1e-9f) return false;
    const float s = det(w.a - p, e) / den, t = det(w.a - p, d) / den;
    return s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f;
}

// Sliding along an edge in pieces, or along one that bends towards the walkable side, goes at the speed
// the wall leaves, not slowed at the joins; past the edge's end it turns round it freely; and nothing
// walks through it, the join itself included.
TEST(RVOOrcaTest, AgentsSlidePastJoinsAtFullSpeed) {
    std::vector<Wall> bend = {
        {{-4, 0}, {0, 0}, {0, 1}},
        {{0, 0}, {4, 1}, glm::normalize(glm::vec2(-1, 4))},
    };
    LinkCorners(bend.data(), bend.size());
    // A block's corner where its walls bend towards the walkable side below it, and its far face above.
    std::vector<Wall> block = {
        {{-0.5f, -1}, {0, 0}, glm::normalize(glm::vec2(1, -0.5f))},
        {{0, 0}, {2, 0}, {0, -1}},
        {{2, 1.85f}, {-2, 1.85f}, {0, 1}},
    };
    LinkCorners(block.data(), block.size());
    const std::vector<Wall> pieces = PiecesOfAStraightEdge();
    struct Case {
        const char* what;
        const std::vector<Wall>& walls;
        glm::vec2 at, preferred;
        glm::vec2 expected;  // within 0.1 m/s
    } cases[] = {
        {"along the pieces, before an exact join", pieces, {-0.3f, 0.06f}, {1.5f, 0}, {1.5f, 0}},
        {"slanting into the pieces, before an exact join",
         pieces,
         {-0.3f, 0.06f},
         {1.5f, -0.5f},
         {1.5f, -0.01f}},
        {"along the pieces, before a join of copies", pieces, {1.7f, 0.06f}, {1.5f, 0}, {1.5f, 0}},
        {"straight at the join", pieces, {0.0f, 0.06f}, {0, -1.5f}, {0, -0.01f}},
        {"straight at the join of copies", pieces, {2.00005f, 0.06f}, {0, -1.5f}, {0, -0.01f}},
        {"past the edge's end, turning round it", pieces, {4.4f, 0.06f}, {0, -1.5f}, {0, -1.5f}},
        {"along the first piece into the bend", bend, {-0.3f, 0.06f}, {1.5f, 0}, {1.45f, 0.3f}},
        {"along a block's far face, past its bend", block, {1.5f, 1.9f}, {-1.5f, 0}, {-1.5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HalfPlane planes[8], scratch[8];
        const size_t n =
            WallHalfPlanes(c.walls.data(), c.walls.size(), c.at, c.preferred, 0.05f, 1.0f, 3.0f, planes, 8);
        glm::vec2 v;
        ASSERT_TRUE(Solve(planes, n, n, 2.0f, c.preferred, scratch, v));
        EXPECT_NEAR(v.x, c.expected.x, 0.1f);
        EXPECT_NEAR(v.y, c.expected.y, 0.1f);
        for (const Wall& w : c.walls)
            EXPECT_FALSE(Crosses(c.at, c.at + v, w)) << "through the wall from " << w.a.x << ", " << w.a.y;
    }
}

// Just off the obstacle's north-west corner, wanting to go east along its north face: it may, at full
// speed, where the corner's own half-plane would have held it back; and it never gets into the square.
TEST(RVOOrcaTest, AgentsSlideRoundJuttingCorners) {
    const std::vector<Wall> walls = Square(true);
    struct Case {
        const char* what;
        glm::vec2 at, preferred;
        float minProgress;  // along preferred, of its length
    } cases[] = {
        {"along the north face", {-1.05f, 1.05f}, {1.5f, 0.0f}, 0.99f},
        {"along the west face", {-1.05f, 1.05f}, {0.0f, -1.5f}, 0.99f},
        {"straight at the corner", {-1.05f, 1.05f}, {1.0f, -1.0f}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HalfPlane planes[8], scratch[8];
        const size_t n =
            WallHalfPlanes(walls.data(), walls.size(), c.at, c.preferred, 0.01f, 1.0f, 3.0f, planes, 8);
        glm::vec2 v;
        Solve(planes, n, n, 2.0f, c.preferred, scratch, v);
        EXPECT_GE(glm::dot(v, c.preferred), c.minProgress * glm::dot(c.preferred, c.preferred) - 1e-4f);
        for (float t = 0.0f; t <= 1.0f; t += 0.01f) {
            const glm::vec2 p = c.at + v * t;
            ASSERT_FALSE(std::abs(p.x) < 1.0f && std::abs(p.y) < 1.0f) << "inside at t = " << t;
        }
    }
}

}  // namespace
}  // namespace cattery::orca
