// The device bridge: calls reach the current backend with their arguments; the recorder keeps them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device/JavaBridge.h"
#include "platform/device/RecordingJavaBackend.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

// Each test gets its own recorder as the backend, so its call counts start from zero. The capacity
// of 4 is small enough to overflow with a handful of calls.
class JavaBridgeTest : public ::testing::Test {
protected:
    void SetUp() override { JavaBridge::SetBackend(&device); }
    test::TestWorld world;
    RecordingJavaBackend device{4};
};

TEST_F(JavaBridgeTest, CallsReachTheBackendWithTheirArgumentsAndResults) {
    const JavaObject activity = JavaClass("org.example.Player").GetStatic<JavaObject>("currentActivity");
    ASSERT_TRUE(activity);
    const std::string service = "vibrator";
    const JavaObject vibrator = activity.Call<JavaObject>("getSystemService", service);
    ASSERT_TRUE(vibrator);
    // Each object has its own handle. The checks below follow the chain: the result of one call is
    // the target of the next.
    EXPECT_NE(vibrator, activity);
    vibrator.Call("vibrate", int64_t{20});

    const std::vector<JavaCall> calls = device.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, JavaCall::Kind::GetStatic);
    EXPECT_EQ(calls[0].className, "org.example.Player");
    EXPECT_EQ(calls[0].member, "currentActivity");
    EXPECT_EQ(calls[0].result, activity.handle());
    EXPECT_EQ(calls[1].kind, JavaCall::Kind::CallObject);
    EXPECT_EQ(calls[1].target, activity.handle());
    // The service name went in as a std::string variable and is recorded by value. The other tests
    // pass literals, which are recorded as std::string too.
    EXPECT_EQ(calls[1].args, (std::vector<JavaValue>{std::string("vibrator")}));
    EXPECT_EQ(calls[1].result, vibrator.handle());
    EXPECT_EQ(calls[2].kind, JavaCall::Kind::CallVoid);
    EXPECT_EQ(calls[2].target, vibrator.handle());
    EXPECT_EQ(calls[2].args, (std::vector<JavaValue>{int64_t{20}}));
}

TEST_F(JavaBridgeTest, NullObjectsAndNullAnswersCallNothing) {
    // Selected by member name. The call still reaches the recorder and is counted; only its answer
    // becomes null.
    device.AnswerNull("getSystemService");
    const JavaObject activity = JavaClass("org.example.Player").GetStatic<JavaObject>("currentActivity");
    const JavaObject missing = activity.Call<JavaObject>("getSystemService", "vibrator");
    EXPECT_FALSE(missing);
    missing.Call("vibrate", int64_t{20});
    EXPECT_FALSE(missing.Call<JavaObject>("getSystemService", "x"));
    EXPECT_FALSE(JavaClass().GetStatic<JavaObject>("currentActivity"));
    // The field lookup and the getSystemService call that was answered with null. The two calls on
    // `missing` and the lookup on a class without a name never reach the backend.
    EXPECT_EQ(device.total(), 2u);
}

TEST_F(JavaBridgeTest, RecorderKeepsTheLatestCallsOldestFirst) {
    const JavaObject o = JavaClass("C").GetStatic<JavaObject>("f");
    for (int64_t i = 0; i < 6; ++i)
        o.Call("vibrate", i);
    // One field lookup and six vibrate calls. The total counts all seven although only four fit,
    // so the lookup and the values 0 and 1 have been dropped and 2 to 5 remain.
    EXPECT_EQ(device.total(), 7u);
    std::vector<JavaValue> kept;
    for (const JavaCall& c : device.Calls())
        kept.push_back(c.args.at(0));
    EXPECT_EQ(kept, (std::vector<JavaValue>{int64_t{2}, int64_t{3}, int64_t{4}, int64_t{5}}));
    o.Call("log", "a longer text than fits a small string");
    EXPECT_EQ(device.Calls().back().args,
              (std::vector<JavaValue>{std::string("a longer text than fits a small string")}));
    // Cleared, it keeps only what comes after, though its slots still hold the old calls.
    device.Clear();
    o.Call("vibrate", int64_t{9});
    o.Call("cancel");
    const std::vector<JavaCall> after = device.Calls();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].args, (std::vector<JavaValue>{int64_t{9}}));
    EXPECT_EQ(after[1].member, "cancel");
    // A record without arguments must come back empty and not show those of an earlier call.
    EXPECT_TRUE(after[1].args.empty());
    // Clearing restarts the total as well: without that it would be 10, from the eight calls
    // before and the two after.
    EXPECT_EQ(device.total(), 2u);
}

TEST_F(JavaBridgeTest, SwappingTheBackendMovesTheCallsAndChangesTheGeneration) {
    const uint64_t before = JavaBridge::generation();
    RecordingJavaBackend other;
    JavaBridge::SetBackend(&other);
    // Only a difference is required, not a particular step, so a number kept from before the swap
    // can be recognised as out of date.
    EXPECT_NE(JavaBridge::generation(), before);
    EXPECT_EQ(&JavaBridge::Backend(), &other);
    (void)JavaClass("C").GetStatic<JavaObject>("f");
    EXPECT_EQ(other.total(), 1u);
    EXPECT_EQ(device.total(), 0u);
    // A null backend selects the bridge's own recorder, so there is always one to call. It also
    // takes `other`, a local of this test, out of use before it is destroyed.
    JavaBridge::SetBackend(nullptr);
    EXPECT_EQ(&JavaBridge::Backend(), &JavaBridge::Recorder());
}

}  // namespace
}  // namespace cattery
