#include <gtest/gtest.h>

#include "platform/time/Time.h"

namespace cattery {
namespace {

TEST(Time, VirtualTickCountFollowsGameTime) {
    Time::Reset();
    EXPECT_EQ(Time::tickCount(), 0);
    for (int i = 0; i < 120; ++i)
        Time::BeginFrame(1.0f / 120.0f);
    EXPECT_NEAR(Time::tickCount(), 1000, 1);
    Time::Reset();
}

}  // namespace
}  // namespace cattery
