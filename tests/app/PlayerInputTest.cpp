// The input's way to the player: router events reach the controller's Move and StopMove while it
// exists, and are dropped when it does not.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <vector>

#include "app/PlayerInput.h"
#include "platform/input/InputRouter.h"
#include "platform/scene/Scene.h"

namespace cattery {
namespace {

// Sends hand-made SDL key events through an InputRouter, and direct calls, into a PlayerInputFor
// that finds its controller through the static instance and records what arrives. The single test
// depends on its order: no instance, a live one, then a destroyed one.
class FakeController : public Component {
public:
    static inline Ref<FakeController> instance;
    void Move(glm::vec2 v) { moves.push_back(v); }
    void StopMove() { ++stops; }
    std::vector<glm::vec2> moves;
    int stops = 0;
};

SDL_Event KeyEvent(uint32_t type, SDL_Scancode code) {
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.keysym.scancode = code;
    return e;
}

TEST(PlayerInput, ReachesTheControllerOnlyWhileItExists) {
    PlayerInputFor<FakeController> input;
    InputRouter router(&input);
    router.HandleEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_W));  // no player yet
    router.HandleEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_W));

    Scene scene;
    SceneObject* player = scene.CreateObject("player");
    FakeController* c = player->AddComponent<FakeController>();
    FakeController::instance = c;
    router.HandleEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_D));
    router.HandleEvent(KeyEvent(SDL_KEYUP, SDL_SCANCODE_D));
    input.Stick({0.0f, -0.5f});
    input.Release();
    // D arrives as {1, 0} and the direct Stick unchanged; the earlier W press is not replayed, or
    // there would be a third entry.
    EXPECT_EQ(c->moves, (std::vector<glm::vec2>{{1, 0}, {0, -0.5f}}));
    EXPECT_EQ(c->stops, 2);

    scene.Destroy(player);
    scene.RunFrame(0.01f);
    // Nothing has reset instance by hand: the Ref itself tests false once its object is destroyed.
    ASSERT_FALSE(FakeController::instance);
    router.HandleEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_D));
    input.Release();
    // The static outlives this test's scene.
    FakeController::instance = nullptr;
}

}  // namespace
}  // namespace cattery
