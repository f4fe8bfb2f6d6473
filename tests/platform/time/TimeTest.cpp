/*
 * Runs 120 frames of 1/120 s, one second in all, and expects the tick count to go from 0 to about
 * 1000.
 */
#include <gtest/gtest.h>

#include "platform/time/Time.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

TEST(Time, VirtualTickCountFollowsGameTime) {
    test::TestWorld world;
    EXPECT_EQ(Time::tickCount(), 0);
    for (int i = 0; i < 120; ++i)
        Time::BeginFrame(1.0f / 120.0f);
    EXPECT_NEAR(Time::tickCount(), 1000, 1);
}

}  // namespace
}  // namespace cattery
