// The on-screen joystick's switch: the scene object's active state as the desktop loop reads it, and the
// router with its joystick switched off (drags start nothing, a drag under way ends, keys, pads and the
// interface go on).
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <vector>

#include "platform/input/InputRouter.h"
#include "platform/input/JoystickSwitch.h"
#include "platform/scene/Scene.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

// Must be the same size the router is given in SetWindowSize, because Finger divides by it. A
// mismatch would put a finger and the mouse at different places for the same pixel.
constexpr int kWidth = 720;
constexpr int kHeight = 1280;

// Records what the router sends instead of moving a player. Each value is kept in order, so a test
// can check both the last one and whether a new one came at all.
struct Listener : JoystickListener {
    void Move(glm::vec2 v) override { moves.push_back(v); }
    void StopMove() override { ++stops; }
    std::vector<glm::vec2> moves;
    int stops = 0;
};

// An interface that claims whatever is pressed: the comma expression counts the press and then
// returns true. Moves are ignored, so a test can balance presses against releases.
struct TakesEveryPress : InterfacePointer {
    bool Press(int64_t, glm::vec2, glm::vec2) override { return ++presses, true; }
    void Move(int64_t, glm::vec2, glm::vec2) override {}
    void Release(int64_t, glm::vec2, glm::vec2) override { ++releases; }
    void CancelAll() override {}
    int presses = 0;
    int releases = 0;
};

// SDL_Event is a union, so the position has to go into the member that matches the type: motion
// for a move, button for a press or release. Any type other than SDL_MOUSEMOTION is filled in as a
// left button event.
SDL_Event Mouse(uint32_t type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

// SDL gives finger positions as fractions of the window, so pixels are divided by its size: x =
// 360 becomes 360 / 720 = 0.5.
SDL_Event Finger(uint32_t type, float x, float y) {
    SDL_Event e{};
    e.type = type;
    // Fixed ids make successive events belong to one and the same finger, as a drag needs.
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 3;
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

class SwitchedRouter : public ::testing::Test {
protected:
    void SetUp() override {
        router.SetWindowSize(kWidth, kHeight);
        // With a radius of 100 a drag's value is easy to read: 50 pixels to the right is 50 / 100
        // = 0.5.
        router.joystick().radiusPixels = 100.0f;
    }
    Listener listener;
    // Declared after the listener it points to, so it is built after it and destroyed before it.
    InputRouter router{&listener};
};

TEST_F(SwitchedRouter, OffADragStartsNothingAndIsNotDrawnWhileKeysStillSteer) {
    router.SetOnScreenJoystick(false);
    EXPECT_FALSE(router.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 360, 900)));
    EXPECT_FALSE(router.HandleEvent(Mouse(SDL_MOUSEMOTION, 410, 900)));
    // The release is refused too, since its press was never taken, and it must not count as a
    // stop.
    EXPECT_FALSE(router.HandleEvent(Mouse(SDL_MOUSEBUTTONUP, 410, 900)));
    EXPECT_FALSE(router.HandleEvent(Finger(SDL_FINGERDOWN, 360, 900)));
    EXPECT_FALSE(router.HandleEvent(Finger(SDL_FINGERMOTION, 360, 1000)));
    EXPECT_FALSE(router.joystickView().visible);
    EXPECT_TRUE(listener.moves.empty());
    EXPECT_EQ(listener.stops, 0);

    // The switch covers the on-screen joystick alone: W still steers, and letting it go gives the
    // one stop.
    EXPECT_TRUE(router.HandleEvent(Key(true, SDL_SCANCODE_W)));
    ASSERT_EQ(listener.moves.size(), 1u);
    EXPECT_EQ(listener.moves.back(), glm::vec2(0, 1));
    EXPECT_TRUE(router.HandleEvent(Key(false, SDL_SCANCODE_W)));
    EXPECT_EQ(listener.stops, 1);

    // Switching on again needs a fresh press. The drag from 360 to 410 then gives 0.5, half the
    // radius.
    router.SetOnScreenJoystick(true);
    EXPECT_TRUE(router.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 360, 900)));
    EXPECT_TRUE(router.HandleEvent(Mouse(SDL_MOUSEMOTION, 410, 900)));
    EXPECT_TRUE(router.joystickView().visible);
    EXPECT_EQ(listener.moves.back(), glm::vec2(0.5f, 0));
}

TEST_F(SwitchedRouter, SwitchingOffEndsADragUnderWay) {
    struct Case {
        const char* name;
        bool keyHeld;
        int stops;            // after the switch
        glm::vec2 lastValue;  // after the switch
    };
    const Case cases[] = {
        {"drag alone stops the player", false, 1, {0.5f, 0}},
        {"a held key keeps steering", true, 0, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own listener and router, so stops and moves start from nothing.
        Listener l;
        InputRouter r(&l);
        r.SetWindowSize(kWidth, kHeight);
        r.joystick().radiusPixels = 100.0f;
        if (c.keyHeld) r.HandleEvent(Key(true, SDL_SCANCODE_UP));
        r.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 360, 900));
        r.HandleEvent(Mouse(SDL_MOUSEMOTION, 410, 900));
        ASSERT_TRUE(r.joystickView().visible);
        // Taken after the drag has reported its moves, so any growth from here on comes from the
        // switch.
        const size_t before = l.moves.size();

        // The call itself ends the drag without waiting for an event. The listener hears at once:
        // a stop, or the held key's value if a key still steers.
        r.SetOnScreenJoystick(false);
        EXPECT_FALSE(r.joystickView().visible);
        EXPECT_EQ(l.stops, c.stops);
        if (c.keyHeld) {
            // Exactly one more move, which hands steering from the drag's (0.5, 0) back to the
            // key's (0, 1).
            ASSERT_EQ(l.moves.size(), before + 1);
            EXPECT_EQ(l.moves.back(), c.lastValue);
        } else {
            EXPECT_EQ(l.moves.size(), before);
        }
        EXPECT_FALSE(r.HandleEvent(Mouse(SDL_MOUSEMOTION, 460, 900))) << "the ended drag moves nothing";
        EXPECT_FALSE(r.HandleEvent(Mouse(SDL_MOUSEBUTTONUP, 460, 900)));
        // The late release must not add a second stop to the one the switch may have given.
        EXPECT_EQ(l.stops, c.stops);
    }
}

TEST_F(SwitchedRouter, OffTheInterfaceStillTakesPresses) {
    TakesEveryPress ui;
    router.SetInterfacePointer(&ui);
    router.SetOnScreenJoystick(false);
    // The same press that is refused above when no interface is set is taken here, because the
    // interface claims it.
    EXPECT_TRUE(router.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 360, 900)));
    EXPECT_TRUE(router.HandleEvent(Mouse(SDL_MOUSEBUTTONUP, 360, 900)));
    EXPECT_EQ(ui.presses, 1);
    EXPECT_EQ(ui.releases, 1);
    EXPECT_TRUE(listener.moves.empty());
    // ui is a local and the fixture's router outlives it, so the pointer is withdrawn before ui
    // goes away.
    router.SetInterfacePointer(nullptr);
}

TEST(JoystickGate, FollowsTheSwitchObjectsActiveState) {
    test::TestWorld world;
    {
        Scene scene;
        scene.CreateObject("UIRoot");
        EXPECT_TRUE(JoystickGate(scene).onScreenAllowed()) << "no switch: the joystick works as ever";
    }
    Scene scene;
    SceneObject* root = scene.CreateObject("UIRoot");
    SceneObject* joystick = scene.CreateObject("Joystick", &root->transform());
    joystick->AddComponent<JoystickSwitch>();
    // One gate is used through all the changes below, so it has to follow the scene rather than
    // remember its first answer.
    const JoystickGate gate(scene);
    EXPECT_TRUE(gate.onScreenAllowed());
    joystick->SetActive(false);
    EXPECT_FALSE(gate.onScreenAllowed());
    // The joystick's own state is on again before the parent is hidden, so the parent alone
    // decides the next answer.
    joystick->SetActive(true);
    root->SetActive(false);
    EXPECT_FALSE(gate.onScreenAllowed()) << "a hidden parent hides it too";
    root->SetActive(true);
    EXPECT_TRUE(gate.onScreenAllowed());
    // Switched off before it is destroyed: an answer left over from the dead switch would be
    // false, so true shows that it no longer counts.
    joystick->SetActive(false);
    scene.Destroy(joystick);
    scene.RunFrame(0.02f);
    EXPECT_TRUE(gate.onScreenAllowed()) << "a switch that is gone is no switch";
}

TEST(JoystickGate, FindsASwitchAuthoredHidden) {
    test::TestWorld world;
    Scene scene;
    SceneObject* root = scene.CreateObject("UIRoot");
    root->SetActive(false);
    // The parent is already inactive when the component is added, so the gate has to find a switch
    // that has never been active.
    scene.CreateObject("Joystick", &root->transform())->AddComponent<JoystickSwitch>();
    const JoystickGate gate(scene);
    EXPECT_FALSE(gate.onScreenAllowed());
    root->SetActive(true);
    EXPECT_TRUE(gate.onScreenAllowed());
}

}  // namespace
}  // namespace cattery
