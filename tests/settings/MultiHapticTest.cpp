// Haptic pulses against the "Haptic" switch, read from the calls the headless device bridge records.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/device/RecordingJavaBackend.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsStore.h"
#include "settings/MultiHaptic.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

// Drives the static MultiHaptic calls and inspects the Java calls they produce, without a real
// device. SetUp installs a recording backend; tests that need a clean or differently answering one
// install their own before the first pulse. The assertions then look at the number, order, targets
// and arguments of the recorded calls, where a result of 0 stands for a null object.
class MultiHapticTest : public ::testing::Test {
protected:
    void SetUp() override { JavaBridge::SetBackend(&device); }
    // The durations of the recorded "vibrate" calls, in order.
    static std::vector<int64_t> Vibrations(const RecordingJavaBackend& backend) {
        // Also checks the argument's type: std::get throws if the duration was passed as anything
        // other than a 64-bit integer.
        std::vector<int64_t> out;
        for (const JavaCall& c : backend.Calls())
            if (c.member == "vibrate") out.push_back(std::get<int64_t>(c.args.at(0)));
        return out;
    }
    // Members are built in this order and destroyed in reverse, so the store must stay ahead of
    // the world that takes its pointer.
    std::unique_ptr<PrefsStore> store = PrefsStore::OpenMemory();
    test::TestWorld world{store.get()};
    RecordingJavaBackend device;
};

TEST_F(MultiHapticTest, PulsesFollowTheHapticSwitch) {
    struct Case {
        std::optional<int32_t> haptic;  // nullopt: the key is missing
        int32_t level;
        std::vector<int64_t> vibrations;
    };
    // A pulse lasts level × 10 milliseconds, so level 2 gives 20.
    const Case cases[] = {
        {std::nullopt, 1, {}},
        {std::nullopt, 2, {}},  // read before the options wrote it: off
        {0, 1, {}},
        {0, 2, {}},
        {1, 1, {10}},
        {1, 2, {20}},
        {2, 1, {10}},
        {2, 2, {20}},  // anything but 0 is on
        {-1, 2, {20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "Haptic " << (c.haptic ? std::to_string(*c.haptic) : "missing")
                                          << ", level " << c.level);
        // A new recorder for each row keeps earlier pulses out of its count.
        RecordingJavaBackend fresh;
        JavaBridge::SetBackend(&fresh);
        // Removes the key a previous row wrote, so a "missing" row holds wherever it stands in the
        // table.
        store->Reset();
        if (c.haptic) PlayerPrefs::SetInt("Haptic", *c.haptic);
        MultiHaptic::HapTic(c.level);
        EXPECT_EQ(Vibrations(fresh), c.vibrations);
    }
}

TEST_F(MultiHapticTest, FirstPulseOpensTheVibratorOnceThenOnlyVibrates) {
    PlayerPrefs::SetInt("Haptic", 1);
    MultiHaptic::HapTic(2);
    MultiHaptic::HapTic(1);
    const std::vector<JavaCall> calls = device.Calls();
    // Two calls to obtain the vibrator plus one per pulse. The check is fatal because the entries
    // are indexed below.
    ASSERT_EQ(calls.size(), 4u);

    EXPECT_EQ(calls[0].kind, JavaCall::Kind::GetStatic);
    EXPECT_EQ(calls[0].className, MultiHaptic::kPlayerClass);
    EXPECT_EQ(calls[0].member, "currentActivity");
    const uint64_t activity = calls[0].result;

    EXPECT_EQ(calls[1].kind, JavaCall::Kind::CallObject);
    // The handle returned by the first call must be the target of the second, and that one's
    // result the target of both pulses; this proves the chain, not just the names.
    EXPECT_EQ(calls[1].target, activity);
    EXPECT_EQ(calls[1].member, "getSystemService");
    EXPECT_EQ(calls[1].args, (std::vector<JavaValue>{std::string("vibrator")}));
    const uint64_t vibrator = calls[1].result;
    ASSERT_NE(vibrator, 0u);

    for (size_t i : {2u, 3u}) {
        EXPECT_EQ(calls[i].kind, JavaCall::Kind::CallVoid);
        EXPECT_EQ(calls[i].target, vibrator);
        EXPECT_EQ(calls[i].member, "vibrate");
    }
    EXPECT_EQ(calls[2].args, (std::vector<JavaValue>{int64_t{20}}));
    EXPECT_EQ(calls[3].args, (std::vector<JavaValue>{int64_t{10}}));
}

TEST_F(MultiHapticTest, VibrateIgnoresTheSwitchAndCancelStopsTheSameVibrator) {
    // The "Haptic" key is never written in this test, which would silence HapTic, yet the
    // vibration still goes out.
    MultiHaptic::Cancel();  // before any vibration: opens the vibrator first
    MultiHaptic::Vibrate(35);
    const std::vector<JavaCall> calls = device.Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2].member, "cancel");
    EXPECT_TRUE(calls[2].args.empty());
    EXPECT_EQ(calls[2].target, calls[1].result);
    EXPECT_EQ(calls[3].member, "vibrate");
    EXPECT_EQ(calls[3].target, calls[1].result);
    EXPECT_EQ(Vibrations(device), (std::vector<int64_t>{35}));
}

TEST_F(MultiHapticTest, DurationsTheVibratorWouldRefuseAreNotSent) {
    PlayerPrefs::SetInt("Haptic", 1);
    // Level 0 gives a duration of 0 and level -3 gives -30; neither reaches the device even with
    // the switch on.
    MultiHaptic::HapTic(0);
    MultiHaptic::HapTic(-3);
    MultiHaptic::Vibrate(0);
    MultiHaptic::Vibrate(-20);
    EXPECT_TRUE(Vibrations(device).empty());
    MultiHaptic::HapTic(INT32_MAX);  // widened before multiplying, so no overflow
    // 2147483647 × 10 = 21474836470 needs more than 32 bits. It is the only entry, so the four
    // calls before it added nothing.
    EXPECT_EQ(Vibrations(device), (std::vector<int64_t>{int64_t{INT32_MAX} * 10}));
}

TEST_F(MultiHapticTest, DeviceWithoutVibratorServiceGetsNoCalls) {
    RecordingJavaBackend noVibrator;
    noVibrator.AnswerNull("getSystemService");
    JavaBridge::SetBackend(&noVibrator);
    // Switched on so that the silence can only come from the missing service.
    PlayerPrefs::SetInt("Haptic", 1);
    MultiHaptic::HapTic(2);
    MultiHaptic::Cancel();
    const std::vector<JavaCall> calls = noVibrator.Calls();
    // HapTic makes both set-up calls and gets null; Cancel then neither repeats them nor calls
    // anything on the null object.
    ASSERT_EQ(calls.size(), 2u) << "the set-up is tried once, nothing is called on the missing service";
    EXPECT_EQ(calls[1].member, "getSystemService");
    EXPECT_EQ(calls[1].result, 0u);
}

}  // namespace
}  // namespace cattery
