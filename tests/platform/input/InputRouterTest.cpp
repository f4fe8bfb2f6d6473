// The movement input: on-screen joystick drags (mouse and touch), keyboard and gamepad, as the
// listener sees them.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/InputRouter.h"

namespace cattery {
namespace {

// One message to the listener. `value` has a meaning only when `stop` is false.
struct Call {
    bool stop = false;
    glm::vec2 value{0.0f};
};

// Keeps moves and stops in one list, so tests can check their order and which came last.
class RecordingListener : public JoystickListener {
public:
    void Move(glm::vec2 v) override { calls.push_back({false, v}); }
    void StopMove() override { calls.push_back({true, {}}); }
    // `stop` adds as 0 or 1, so the sum is the number of StopMove calls since the list was last
    // cleared.
    int Stops() const {
        int n = 0;
        for (const Call& c : calls)
            n += c.stop;
        return n;
    }
    std::vector<Call> calls;
};

constexpr int kWidth = 720;
constexpr int kHeight = 1280;

// `which` tells a real mouse from the events SDL makes out of touches, which carry
// SDL_TOUCH_MOUSEID.
SDL_Event MouseButton(uint32_t type, int x, int y, uint8_t button = SDL_BUTTON_LEFT, uint32_t which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event MouseMotion(int x, int y, uint32_t which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// Positions in window pixels, turned into the normalised coordinates SDL gives fingers.
SDL_Event Finger(uint32_t type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    // x is a float, so this does not round: 360 becomes 0.5. The router has to multiply by its
    // window size to get back to pixels.
    e.tfinger.x = x / kWidth;
    e.tfinger.y = y / kHeight;
    return e;
}

SDL_Event Key(bool down, SDL_Scancode code) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.type = e.type;
    e.key.keysym.scancode = code;
    return e;
}

// `pad` is the instance id, the same number a removal event carries. SDL counts y downwards, so a
// positive value on the y axis pulls the stick down.
SDL_Event Axis(SDL_JoystickID pad, SDL_GameControllerAxis axis, int16_t value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    e.caxis.axis = static_cast<uint8_t>(axis);
    e.caxis.value = value;
    return e;
}

// The default tolerance suits stick values around 1. Pixel positions are checked with a wider one,
// since they pass through normalised coordinates and back.
void ExpectVec(glm::vec2 actual, glm::vec2 expected, const std::string& what, float tol = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tol) << what;
    EXPECT_NEAR(actual.y, expected.y, tol) << what;
}

class InputRouterTest : public ::testing::Test {
protected:
    // The window size must be known before any event: it turns finger coordinates into pixels and
    // sets where a drag may start. The fixed radius makes 100 px of drag a full stick, so 50 px
    // reads 0.5.
    void SetUp() override {
        router.SetWindowSize(kWidth, kHeight);
        router.joystick().radiusPixels = 100.0f;
    }
    RecordingListener listener;
    // The router holds a pointer to the listener, so the listener is declared first and outlives
    // it.
    InputRouter router{&listener};
};

TEST_F(InputRouterTest, DragMapsToTheStickValueForMouseAndTouch) {
    struct Case {
        const char* name;
        glm::vec2 start, current, value;
    };
    // The value is the drag divided by the radius, with y flipped and the length limited to 1.
    // From (300, 700) to (240, 780) is (-60, 80), so (-0.6, -0.8), exactly on the rim. From (500,
    // 1200) to (240, 1400) is (-260, 200), about 328 px long, and dividing by that length keeps
    // the direction. That last drag also ends below the window and still counts.
    const Case cases[] = {
        {"at the start", {360, 900}, {360, 900}, {0, 0}},
        {"half right", {360, 900}, {410, 900}, {0.5f, 0}},
        {"half up the screen is y up", {360, 900}, {360, 850}, {0, 0.5f}},
        {"full down", {360, 900}, {360, 1000}, {0, -1}},
        {"exactly on the rim", {300, 700}, {240, 780}, {-0.6f, -0.8f}},
        {"twice the radius right clamps", {360, 900}, {560, 900}, {1, 0}},
        {"far diagonal clamps onto the circle", {360, 900}, {460, 800}, {0.70710678f, 0.70710678f}},
        {"far off-axis keeps its direction", {500, 1200}, {240, 1400}, {-0.79262f, -0.60971f}},
        {"at the top of the lower part", {10, 430}, {20, 440}, {0.1f, -0.1f}},
    };
    // All cases share one router, so each has to end idle for the next to start cleanly.
    for (const bool touch : {false, true}) {
        for (const Case& c : cases) {
            const std::string what = std::string(c.name) + (touch ? " (touch)" : " (mouse)");
            listener.calls.clear();
            const SDL_Event down = touch ? Finger(SDL_FINGERDOWN, 7, c.start.x, c.start.y)
                                         : MouseButton(SDL_MOUSEBUTTONDOWN, int(c.start.x), int(c.start.y));
            const SDL_Event move = touch ? Finger(SDL_FINGERMOTION, 7, c.current.x, c.current.y)
                                         : MouseMotion(int(c.current.x), int(c.current.y));
            const SDL_Event up = touch ? Finger(SDL_FINGERUP, 7, c.current.x, c.current.y)
                                       : MouseButton(SDL_MOUSEBUTTONUP, int(c.current.x), int(c.current.y));
            EXPECT_TRUE(router.HandleEvent(down)) << what;
            EXPECT_TRUE(router.HandleEvent(move)) << what;
            ASSERT_FALSE(listener.calls.empty()) << what;
            // A held stick counts as movement even with no drag: the first case sends a move of
            // (0, 0), not a stop.
            EXPECT_FALSE(listener.calls.back().stop) << what;
            ExpectVec(listener.calls.back().value, c.value, what);

            const JoystickView view = router.joystickView();
            EXPECT_TRUE(view.visible) << what;
            ExpectVec(view.base, c.start, what, 1e-2f);
            // The base stays where the press was and the knob follows the limited value, with y
            // turned back to window direction. Dragged 200 px right from 360, the knob stops at
            // 460.
            ExpectVec(view.knob, c.start + glm::vec2(c.value.x, -c.value.y) * 100.0f, what, 1e-2f);
            EXPECT_FLOAT_EQ(view.radius, 100.0f) << what;

            EXPECT_TRUE(router.HandleEvent(up)) << what;
            EXPECT_EQ(listener.Stops(), 1) << what;
            EXPECT_TRUE(listener.calls.back().stop) << what;
            EXPECT_FALSE(router.joystickView().visible) << what;
            EXPECT_FALSE(router.moving()) << what;
        }
    }
}

TEST_F(InputRouterTest, OnlyTheLowerTwoThirdsStartADrag) {
    struct Case {
        int y;
        bool starts;
    };
    // A third of 1280 is 426.67.
    const Case cases[] = {{0, false}, {200, false}, {426, false}, {427, true}, {900, true}, {1279, true}};
    for (const Case& c : cases) {
        listener.calls.clear();
        // The result says whether the router used the event. When a press is refused, the motion
        // and release that follow are refused too, so they remain free for other uses.
        EXPECT_EQ(router.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 360, c.y)), c.starts) << c.y;
        EXPECT_EQ(router.HandleEvent(MouseMotion(460, c.y)), c.starts) << c.y;
        EXPECT_EQ(router.HandleEvent(MouseButton(SDL_MOUSEBUTTONUP, 460, c.y)), c.starts) << c.y;
        if (c.starts) {
            // The press sends a move of (0, 0), the 100 px drag sends (1, 0) and the release sends
            // the stop.
            ASSERT_EQ(listener.calls.size(), 3u) << c.y;  // press, drag, release
            ExpectVec(listener.calls[1].value, {1, 0}, std::to_string(c.y));
            EXPECT_TRUE(listener.calls[2].stop) << c.y;
        } else {
            EXPECT_TRUE(listener.calls.empty()) << c.y;
            EXPECT_FALSE(router.joystickView().visible) << c.y;
        }
    }
}

TEST_F(InputRouterTest, PressesThatAreNotTheDragAreIgnored) {
    // The test receives window pixels and answers whether the interface owns that point. (50,
    // 1200) lies in the lower part, so without this answer the press would start a drag.
    router.SetInterfaceHitTest([](glm::vec2 p) { return p.x < 100 && p.y > 1180; });
    EXPECT_FALSE(router.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 50, 1200)));  // a button
    EXPECT_FALSE(router.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 360, 900, SDL_BUTTON_RIGHT)));
    // Touches also arrive as synthetic mouse events; only the finger counts.
    EXPECT_FALSE(
        router.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 360, 900, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)));
    // No press was accepted, so this motion belongs to no drag.
    EXPECT_FALSE(router.HandleEvent(MouseMotion(460, 900)));
    EXPECT_TRUE(listener.calls.empty());

    ASSERT_TRUE(router.HandleEvent(Finger(SDL_FINGERDOWN, 1, 360, 900)));
    // SDL can send a touch twice, as a finger and as a mouse. While a finger drags, its mouse copy
    // must not move the stick a second time.
    EXPECT_FALSE(router.HandleEvent(MouseMotion(460, 900, SDL_TOUCH_MOUSEID)));
    // A second finger and the mouse neither move nor release the first finger's stick.
    EXPECT_FALSE(router.HandleEvent(Finger(SDL_FINGERDOWN, 2, 100, 1000)));
    EXPECT_FALSE(router.HandleEvent(Finger(SDL_FINGERMOTION, 2, 200, 1000)));
    EXPECT_FALSE(router.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 500, 1000)));
    EXPECT_FALSE(router.HandleEvent(Finger(SDL_FINGERUP, 2, 200, 1000)));
    // The mouse copy of a release must not end the drag either; only finger 1 going up may do
    // that.
    EXPECT_FALSE(
        router.HandleEvent(MouseButton(SDL_MOUSEBUTTONUP, 360, 1000, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)));
    EXPECT_TRUE(router.joystick().dragging());
    EXPECT_TRUE(router.HandleEvent(Finger(SDL_FINGERMOTION, 1, 360, 950)));
    // 50 px down from the press at 900, half the radius. It is measured from the first finger's
    // own start, untouched by the events in between.
    ExpectVec(router.value(), {0, -0.5f}, "first finger");
    EXPECT_EQ(listener.Stops(), 0);
    EXPECT_TRUE(router.HandleEvent(Finger(SDL_FINGERUP, 1, 360, 950)));
    EXPECT_EQ(listener.Stops(), 1);
}

TEST_F(InputRouterTest, RadiusFollowsTheWindowSize) {
    // Zero turns off the fixed radius, and the radius then comes from the window size.
    router.joystick().radiusPixels = 0.0f;
    SDL_Event resized{};
    resized.type = SDL_WINDOWEVENT;
    resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resized.window.data1 = 1000;
    resized.window.data2 = 600;
    // The new size is taken over although the result says the event was not used, so a caller must
    // not read false as "nothing changed".
    EXPECT_FALSE(router.HandleEvent(resized));
    // 12 % of the shorter side: 72 px. y = 250 is in the lower two thirds of 600.
    ASSERT_TRUE(router.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 500, 250)));
    // 36 px of 72. The press at y = 250 would have been refused with the old height of 1280, where
    // the lower part starts at 426.67, so the new height is in effect as well.
    router.HandleEvent(MouseMotion(536, 250));
    ExpectVec(router.value(), {0.5f, 0}, "half of 72 px");
    EXPECT_FLOAT_EQ(router.joystickView().radius, 72.0f);
}

TEST_F(InputRouterTest, KeyboardDirectionsAreNormalised) {
    struct Case {
        const char* name;
        std::vector<SDL_Scancode> keys;
        glm::vec2 value;
    };
    const float d = 0.70710678f;
    // Each direction counts once however many of its keys are held, then the sum is brought to
    // length 1. W, Up and Right give (1, 1), not (1, 2), and so (0.707, 0.707).
    const Case cases[] = {
        {"W", {SDL_SCANCODE_W}, {0, 1}},
        {"Down", {SDL_SCANCODE_DOWN}, {0, -1}},
        {"A", {SDL_SCANCODE_A}, {-1, 0}},
        {"Right", {SDL_SCANCODE_RIGHT}, {1, 0}},
        {"W+D", {SDL_SCANCODE_W, SDL_SCANCODE_D}, {d, d}},
        {"S+A", {SDL_SCANCODE_S, SDL_SCANCODE_A}, {-d, -d}},
        {"Up+Left", {SDL_SCANCODE_UP, SDL_SCANCODE_LEFT}, {-d, d}},
        {"W and Up count once", {SDL_SCANCODE_W, SDL_SCANCODE_UP, SDL_SCANCODE_RIGHT}, {d, d}},
        {"opposites cancel", {SDL_SCANCODE_A, SDL_SCANCODE_D}, {0, 0}},
        {"three of four", {SDL_SCANCODE_A, SDL_SCANCODE_D, SDL_SCANCODE_S}, {0, -1}},
    };
    for (const Case& c : cases) {
        listener.calls.clear();
        // Keys go down one at a time, so W+D passes through (0, 1) first. Only the last call is
        // compared with the expected value.
        for (SDL_Scancode k : c.keys)
            EXPECT_TRUE(router.HandleEvent(Key(true, k))) << c.name;
        ASSERT_FALSE(listener.calls.empty()) << c.name;
        // With A and D held the value is (0, 0), yet that is a move and not a stop, because keys
        // are still down.
        EXPECT_FALSE(listener.calls.back().stop) << c.name;
        ExpectVec(listener.calls.back().value, c.value, c.name);
        ExpectVec(router.keyboardValue(), c.value, c.name);
        for (SDL_Scancode k : c.keys)
            router.HandleEvent(Key(false, k));
        // Releasing the first of several keys must not stop the movement; the one stop comes with
        // the last key.
        EXPECT_EQ(listener.Stops(), 1) << c.name;
        EXPECT_TRUE(listener.calls.back().stop) << c.name;
    }
    // Keys without a direction are left unused, so other code can react to them.
    EXPECT_FALSE(router.HandleEvent(Key(true, SDL_SCANCODE_ESCAPE)));
    EXPECT_FALSE(router.HandleEvent(Key(true, SDL_SCANCODE_Q)));
}

TEST_F(InputRouterTest, GamepadStickHasARadialDeadZone) {
    struct Case {
        const char* name;
        int16_t x, y;
        bool moves;
        glm::vec2 value;
    };
    // The dead zone is a circle of 0.15 around the centre, and the rest is stretched to reach from
    // 0 to 1. 3000 on both axes is 0.092 each, 0.13 together, so still inside. 6000 is 0.183 and
    // becomes 0.033 / 0.85, about 0.039. -32768 is slightly beyond -1 and is limited to it.
    const Case cases[] = {
        {"centred", 0, 0, false, {0, 0}},
        {"drift on one axis", 4000, 0, false, {0, 0}},
        {"drift on both, still inside the circle", 3000, -3000, false, {0, 0}},
        {"just outside", 6000, 0, true, {(6000.0f / 32767 - 0.15f) / 0.85f, 0}},
        {"half right, rescaled", 16384, 0, true, {(16384.0f / 32767 - 0.15f) / 0.85f, 0}},
        {"full right", 32767, 0, true, {1, 0}},
        {"full left", -32768, 0, true, {-1, 0}},
        {"pad down is y down", 0, 32767, true, {0, -1}},
        {"pad up is y up", 0, -32767, true, {0, 1}},
        {"square gate corner clamps", 32767, -32767, true, {0.70710678f, 0.70710678f}},
    };
    for (const Case& c : cases) {
        listener.calls.clear();
        // The two axes arrive as separate events, so the router keeps the latest value of each. In
        // the corner case the first event alone gives (1, 0), which is why only the last call is
        // compared.
        EXPECT_TRUE(router.HandleEvent(Axis(3, SDL_CONTROLLER_AXIS_LEFTX, c.x))) << c.name;
        EXPECT_TRUE(router.HandleEvent(Axis(3, SDL_CONTROLLER_AXIS_LEFTY, c.y))) << c.name;
        EXPECT_EQ(router.moving(), c.moves) << c.name;
        if (c.moves) {
            ASSERT_FALSE(listener.calls.empty()) << c.name;
            ExpectVec(listener.calls.back().value, c.value, c.name);
        } else {
            EXPECT_TRUE(listener.calls.empty()) << c.name;
        }
        router.HandleEvent(Axis(3, SDL_CONTROLLER_AXIS_LEFTX, 0));
        router.HandleEvent(Axis(3, SDL_CONTROLLER_AXIS_LEFTY, 0));
        // A stick that never left the dead zone started no movement, so centring it must not send
        // a stop.
        EXPECT_EQ(listener.Stops(), c.moves ? 1 : 0) << c.name;
    }
    // The right stick and triggers are not movement.
    EXPECT_FALSE(router.HandleEvent(Axis(3, SDL_CONTROLLER_AXIS_RIGHTX, 32767)));
    EXPECT_FALSE(router.moving());
}

TEST_F(InputRouterTest, SourcesAddUpAndStopOnlyWhenAllAreIdle) {
    router.HandleEvent(Key(true, SDL_SCANCODE_W));
    ExpectVec(router.value(), {0, 1}, "keyboard");
    router.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 360, 900));
    router.HandleEvent(MouseMotion(410, 900));
    // (0, 1) from the key plus (0.5, 0) from the stick is (0.5, 1), longer than 1, so it is
    // shortened to about (0.447, 0.894).
    ExpectVec(router.value(), glm::normalize(glm::vec2(0.5f, 1)), "keyboard plus stick, clamped");
    router.HandleEvent(Axis(9, SDL_CONTROLLER_AXIS_LEFTX, -32767));
    // The length is limited only after all sources are added: (0.5, 1) plus (-1, 0) gives (-0.5,
    // 1). Limiting the first two beforehand would tilt the result to about (-0.526, 0.851).
    ExpectVec(router.value(), glm::normalize(glm::vec2(-0.5f, 1)), "plus gamepad");
    router.HandleEvent(MouseButton(SDL_MOUSEBUTTONUP, 410, 900));
    router.HandleEvent(Key(false, SDL_SCANCODE_W));
    ExpectVec(router.value(), {-1, 0}, "gamepad alone");
    // Two of the three sources have been released, but the pad is still pushed, so no stop has
    // been sent.
    EXPECT_EQ(listener.Stops(), 0);

    // The pad going away counts as idle.
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    removed.cdevice.which = 9;
    // The pad never reported its stick as centred. The router has to drop the values it keeps for
    // instance id 9, or the movement would go on.
    EXPECT_TRUE(router.HandleEvent(removed));
    EXPECT_EQ(listener.Stops(), 1);
    EXPECT_FALSE(router.moving());

    // An unchanged value is not sent again.
    listener.calls.clear();
    router.HandleEvent(Key(true, SDL_SCANCODE_D));
    router.HandleEvent(Key(true, SDL_SCANCODE_D));  // key repeat
    router.HandleEvent(Key(true, SDL_SCANCODE_RIGHT));
    // The repeat changes nothing, and Right adds the direction D already gives, so only the first
    // press is sent.
    EXPECT_EQ(listener.calls.size(), 1u);
}

TEST_F(InputRouterTest, LosingFocusReleasesEverything) {
    router.HandleEvent(Key(true, SDL_SCANCODE_A));
    router.HandleEvent(Finger(SDL_FINGERDOWN, 4, 360, 900));
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    router.HandleEvent(focus);
    // Key and finger are let go together, so the listener gets one stop, not one for each source.
    EXPECT_EQ(listener.Stops(), 1);
    EXPECT_FALSE(router.joystickView().visible);
    // The key-up went to another window; the next press starts clean.
    listener.calls.clear();
    router.HandleEvent(Key(true, SDL_SCANCODE_D));
    // Had A still counted as held, A and D would cancel and the value would be (0, 0).
    ExpectVec(listener.calls.back().value, {1, 0}, "A forgotten");
}

// SDL's virtual gamepad, through the real event queue: the router opens the pad when it is announced,
// hears its stick and lets it go when it is unplugged.
TEST(InputRouterGamepad, OpensAnnouncedPadsAndHearsTheirStick) {
    // Starts SDL's gamepad subsystem, which the test shuts down itself on both the skipped and the
    // completed path.
    ASSERT_TRUE(InputRouter::InitGamepads());
    if (SDL_NumJoysticks() != 0) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        GTEST_SKIP() << "a real gamepad is connected";
    }
    RecordingListener listener;
    // Held by pointer so that the test can destroy the router before it shuts the subsystem down.
    auto router = std::make_unique<InputRouter>(&listener);
    // The update reads the pads and puts their changes on the queue; the loop then feeds
    // everything queued to the router. Nothing set on the virtual pad is heard before this runs.
    auto pump = [&] {
        SDL_GameControllerUpdate();
        SDL_Event e;
        while (SDL_PollEvent(&e))
            router->HandleEvent(e);
    };
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    const int index = SDL_JoystickAttachVirtualEx(&d);
    ASSERT_GE(index, 0) << SDL_GetError();
    pump();
    // SDL finds a joystick by instance id only while it is open, and this test opens none itself.
    // A result other than null therefore shows that the router did it.
    SDL_Joystick* joy = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(joy, nullptr) << "the router did not open the announced pad";

    // A real pad reports both axes; the virtual one maps its axes in SDL's controller order.
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, 0);
    pump();
    ASSERT_FALSE(listener.calls.empty());
    ExpectVec(listener.calls.back().value, {1, 0}, "full right");
    // 1000 is about 0.03, well inside the dead zone, so the stick need not return to exact zero
    // for the stop to be sent.
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, 1000);
    pump();
    EXPECT_EQ(listener.Stops(), 1);

    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, -32767);
    pump();
    EXPECT_TRUE(router->moving());
    // The stick is still pushed up when the pad goes away, so the second stop can only come from
    // the removal.
    SDL_JoystickDetachVirtual(index);
    pump();
    EXPECT_FALSE(router->moving());
    EXPECT_EQ(listener.Stops(), 2);
    // The router goes first because it may hold opened pads, which have to be closed while the
    // subsystem is still running.
    router.reset();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

TEST(DeadZone, RescalesFromTheEdgeOfTheZone) {
    struct Case {
        glm::vec2 raw, value;
    };
    // The length becomes (length - 0.15) / 0.85, at most 1, and the direction stays: 0.575 gives
    // 0.425 / 0.85 = 0.5. A length of exactly 0.15 gives 0, so the value grows from the edge
    // without a jump, and (0.6, 0.8), already of length 1, is unchanged.
    const Case cases[] = {
        {{0.15f, 0}, {0, 0}}, {{0, -0.1f}, {0, 0}},         {{0.575f, 0}, {0.5f, 0}},
        {{0, -1}, {0, -1}},   {{0.6f, 0.8f}, {0.6f, 0.8f}}, {{1, 1}, {0.70710678f, 0.70710678f}},
    };
    for (const Case& c : cases)
        ExpectVec(InputRouter::ApplyDeadZone(c.raw, 0.15f), c.value,
                  std::to_string(c.raw.x) + "," + std::to_string(c.raw.y));
}

}  // namespace
}  // namespace cattery
