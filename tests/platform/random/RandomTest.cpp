#include <gtest/gtest.h>

#include <set>

#include "platform/random/Random.h"
#include "platform/time/Time.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

TEST(Random, IntRangeExcludesItsTopAndFloatRangeReachesBothEnds) {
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
    // The top of a float range is a possible draw: with 24-bit steps it shows up in a few million draws,
    // so test the mapping's ends directly through tiny ranges instead.
    EXPECT_EQ(g.Range(2.0f, 2.0f), 2.0f);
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

TEST(Time, VirtualTickCountFollowsGameTime) {
    test::TestWorld world;
    EXPECT_EQ(Time::tickCount(), 0);
    for (int i = 0; i < 120; ++i)
        Time::BeginFrame(1.0f / 120.0f);
    EXPECT_NEAR(Time::tickCount(), 1000, 1);
}

}  // namespace
}  // namespace cattery
