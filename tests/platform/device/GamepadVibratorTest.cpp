// The desktop vibrator: the bridge calls the vibration service makes, turned into gamepad rumble.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/device/GamepadVibrator.h"
#include "platform/device/JavaBridge.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

// The class name given to the vibrator and the one asked for through the bridge have to match, so
// both come from this constant.
constexpr const char* kPlayer = "org.example.Player";

// One rumble request. The defaulted equality lets whole vectors be compared, so a test checks the
// number and order of requests along with their values.
struct Rumble {
    uint16_t low, high;
    uint32_t ms;
    bool operator==(const Rumble&) const = default;
};

// Puts a vibrator behind the bridge whose rumble function only records, so pulses can be checked
// without SDL or a connected pad.
class GamepadVibratorTest : public ::testing::Test {
protected:
    void SetUp() override { JavaBridge::SetBackend(&vibrator); }
    test::TestWorld world;

    // The set-up the vibration service does once.
    JavaObject Vibrator() {
        // Two lookups lead to the vibrator: the static field gives the activity, and the activity
        // gives the service. A wrong name at either step ends in a null object.
        const JavaObject activity = JavaClass(kPlayer).GetStatic<JavaObject>("currentActivity");
        return activity.Call<JavaObject>("getSystemService", "vibrator");
    }

    std::vector<Rumble> rumbles;
    // The lambda writes to `rumbles` through `this`, so `rumbles` is declared first: it is built
    // before the vibrator and destroyed after it.
    GamepadVibrator vibrator{kPlayer, [this](uint16_t low, uint16_t high, uint32_t ms) {
                                 rumbles.push_back({low, high, ms});
                                 return true;
                             }};
};

TEST_F(GamepadVibratorTest, APulseRumblesAtFullStrengthForItsDuration) {
    struct Case {
        int64_t ms;
        std::vector<Rumble> expected;
    };
    // The call takes 64-bit milliseconds but a rumble holds 32 bits. 1 << 40 has only zeros in its
    // low 32 bits, so plain truncation would give 0 ms; the expected result is the largest 32-bit
    // value. Zero and negative durations send no request at all.
    const Case cases[] = {
        {10, {{0xFFFF, 0xFFFF, 10}}},
        {20, {{0xFFFF, 0xFFFF, 20}}},
        {1500, {{0xFFFF, 0xFFFF, 1500}}},
        {int64_t{1} << 40, {{0xFFFF, 0xFFFF, std::numeric_limits<uint32_t>::max()}}},
        {0, {}},
        {-20, {}},
    };
    const JavaObject v = Vibrator();
    ASSERT_TRUE(v);
    for (const Case& c : cases) {
        rumbles.clear();
        v.Call("vibrate", c.ms);
        EXPECT_EQ(rumbles, c.expected) << c.ms;
    }
    rumbles.clear();
    v.Call("cancel");
    // Cancelling is itself a request, with zero strength and zero duration, and it goes out even
    // though the recorded list was just emptied.
    EXPECT_EQ(rumbles, (std::vector<Rumble>{{0, 0, 0}}));
}

TEST_F(GamepadVibratorTest, AnythingElseIsTheNullObject) {
    EXPECT_FALSE(JavaClass("org.example.Other").GetStatic<JavaObject>("currentActivity"));
    const JavaObject activity = JavaClass(kPlayer).GetStatic<JavaObject>("currentActivity");
    ASSERT_TRUE(activity);
    // The class is right here and only the field differs, so both names are checked. The next two
    // calls do the same for the service name and the method name.
    EXPECT_FALSE(JavaClass(kPlayer).GetStatic<JavaObject>("context"));
    EXPECT_FALSE(activity.Call<JavaObject>("getSystemService", "audio"));
    EXPECT_FALSE(activity.Call<JavaObject>("getWindow"));
    const JavaObject v = activity.Call<JavaObject>("getSystemService", "vibrator");
    ASSERT_TRUE(v);
    // The activity answers this same call with an object. The vibrator does not, so the answer
    // depends on which object is the target.
    EXPECT_FALSE(v.Call<JavaObject>("getSystemService", "vibrator"));
    // Pulses only on the vibrator, and only in the shapes the service uses.
    activity.Call("vibrate", int64_t{20});
    // The text "20" is not converted to a number, an extra argument is not ignored, and a name
    // that merely begins with "vibrate" does not match. Each of these calls is dropped without a
    // rumble.
    v.Call("vibrate", "20");
    v.Call("vibrate", int64_t{20}, int64_t{1});
    v.Call("cancel", int64_t{1});
    v.Call("vibrateHard", int64_t{20});
    EXPECT_TRUE(rumbles.empty());
}

// SDL's virtual gamepad stands in for a real one: its rumble callback sees what the device would.
class VirtualGamepad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        // A device that is already there would come before the virtual pads and could take the
        // pulses, leaving `seen` empty.
        if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real gamepad is connected";
    }
    void TearDown() override {
        // Detaching device 0 moves the others down, so index 0 is used until no device is left or
        // a real one is first.
        while (SDL_NumJoysticks() > 0 && SDL_JoystickIsVirtual(0))
            SDL_JoystickDetachVirtual(0);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    test::TestWorld world;

    // Returns the device index, or a negative number when SDL refuses the pad. The index is what
    // detaching needs; it is not the instance id.
    int Attach(bool rumble) {
        SDL_VirtualJoystickDesc d;
        // Zeroing leaves every callback null, and a pad without a rumble callback is one that
        // cannot rumble.
        SDL_zero(d);
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.name = rumble ? "rumbling pad" : "plain pad";
        // SDL hands this pointer back as `self`. The callback is a plain C function pointer, so
        // its lambda cannot capture the fixture.
        d.userdata = this;
        if (rumble)
            d.Rumble = [](void* self, Uint16 low, Uint16 high) {
                static_cast<VirtualGamepad*>(self)->seen.push_back({low, high, 0});
                return 0;
            };
        return SDL_JoystickAttachVirtualEx(&d);
    }

    std::vector<Rumble> seen;  // the duration is SDL's to keep, so it reads 0 here
};

TEST_F(VirtualGamepad, RumblesTheFirstGamepadThatCan) {
    // No rumble function is passed, so pulses go to the pads SDL knows about.
    GamepadVibrator vibrator(kPlayer);
    EXPECT_FALSE(vibrator.RumbleFirstGamepad(0xFFFF, 0xFFFF, 20));  // nothing connected

    const int plain = Attach(false);
    ASSERT_GE(plain, 0) << SDL_GetError();
    // A connected pad is not enough: the result stays false while the only one cannot rumble. The
    // plain pad remains attached, so later pulses have to pass over it.
    EXPECT_FALSE(vibrator.RumbleFirstGamepad(0xFFFF, 0xFFFF, 20));
    const int pad = Attach(true);
    ASSERT_GE(pad, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(pad));

    JavaBridge::SetBackend(&vibrator);
    const JavaObject v = JavaClass(kPlayer)
                             .GetStatic<JavaObject>("currentActivity")
                             .Call<JavaObject>("getSystemService", "vibrator");
    v.Call("vibrate", int64_t{20});
    v.Call("cancel");
    EXPECT_EQ(seen, (std::vector<Rumble>{{0xFFFF, 0xFFFF, 0}, {0, 0, 0}}));

    // Unplugged: the pulse does nothing, and the next pad plugged in takes over.
    ASSERT_EQ(SDL_JoystickDetachVirtual(pad), 0);
    v.Call("vibrate", int64_t{20});
    // Still the two earlier entries, the pulse and the cancel. The plain pad is connected but
    // takes nothing.
    EXPECT_EQ(seen.size(), 2u);
    const int again = Attach(true);
    ASSERT_GE(again, 0) << SDL_GetError();
    // The same vibrator object finds the new pad without being set up again, so the pad is not
    // fixed at the first pulse.
    v.Call("vibrate", int64_t{10});
    EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
}  // namespace cattery
