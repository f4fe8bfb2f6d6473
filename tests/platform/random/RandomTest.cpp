#include <gtest/gtest.h>

#include <set>

#include "platform/random/Random.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

TEST(Random, IntRangeExcludesItsTopAndFloatRangeStaysInside) {
    Generator g(42);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = g.Next(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(g.Next(4, 4), 4) << "an empty range gives its bottom";
    EXPECT_EQ(g.Next(4, 1), 4);
    for (int i = 0; i < 1000; ++i) {
        const float f = g.Range(0.4f, 1.2f);
        ASSERT_GE(f, 0.4f);
        ASSERT_LE(f, 1.2f);
    }
    EXPECT_EQ(g.Range(2.0f, 2.0f), 2.0f);
}

// Walks a generator forward until its next draw of [0, 1] is `end` (about one draw in 2^24 is each end),
// so that its next draw of any range is that range's same end.
Generator PositionedAt(float end) {
    Generator g(42);
    for (int i = 0; i < (1 << 28); ++i) {
        Generator probe = g;
        if (probe.Range(0.0f, 1.0f) == end) return g;
        g.Range(0.0f, 1.0f);
    }
    ADD_FAILURE() << end << " never came out of Range(0, 1)";
    return g;
}

// Both ends of a float range come out exactly, and nothing beyond them: with rounding, min + (max - min)
// lands a step above or below max for about a third of ranges such as these.
TEST(Random, FloatRangeGivesItsEndsExactly) {
    const Generator top = PositionedAt(1.0f), bottom = PositionedAt(0.0f);
    const float ranges[][2] = {{0.0f, 1.0f},   {0.4f, 1.2f},    {-2.0f, 0.2f}, {-0.3f, 0.2f},
                               {-2.0f, -0.8f}, {90.0f, 145.0f}, {3.0f, 4.0f},  {1e-3f, 1e3f}};
    for (const auto& r : ranges) {
        Generator hi = top, lo = bottom;
        EXPECT_EQ(hi.Range(r[0], r[1]), r[1]) << "top of [" << r[0] << ", " << r[1] << "]";
        EXPECT_EQ(lo.Range(r[0], r[1]), r[0]) << "bottom of [" << r[0] << ", " << r[1] << "]";
        Generator any(7);
        for (int i = 0; i < 1000; ++i) {
            const float f = any.Range(r[0], r[1]);
            ASSERT_TRUE(f >= r[0] && f <= r[1]) << f << " outside [" << r[0] << ", " << r[1] << "]";
        }
    }
}

TEST(Random, OneSeedGivesOneSequence) {
    test::TestWorld world;
    Random::InitState(7);
    std::vector<int> a;
    for (int i = 0; i < 20; ++i)
        a.push_back(Random::Range(0, 1000));
    const glm::vec3 p = Random::insideUnitSphere();
    Random::InitState(7);
    std::vector<int> b;
    for (int i = 0; i < 20; ++i)
        b.push_back(Random::Range(0, 1000));
    EXPECT_EQ(a, b);
    EXPECT_EQ(Random::insideUnitSphere(), p);
    EXPECT_LE(glm::length(p), 1.0f);
    Generator x(1), y(2);
    EXPECT_NE(x.NextU32(), y.NextU32());
}

}  // namespace
}  // namespace cattery
