/*
 * Exercises a pause menu's layout, hit testing and drawing together at several window sizes, then
 * its key choices. Each size gets a fresh menu, and Layout runs before any box is read or clicked,
 * because panel, resume and quit are judged against that window. Clicks are aimed at the boxes the
 * menu itself reports, so the test carries no pixel positions of its own.
 */
#include "platform/app/PauseMenu.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/render/UiBatch.h"
#include "platform/ui/Sprite.h"

namespace cattery {
namespace {

// Edges may touch: a panel exactly as wide as the screen still counts as inside.
bool Inside(const PauseMenu::Box& inner, const PauseMenu::Box& outer) {
    return inner.min.x >= outer.min.x && inner.min.y >= outer.min.y && inner.max.x <= outer.max.x &&
           inner.max.y <= outer.max.y;
}

glm::vec2 Centre(const PauseMenu::Box& b) {
    return (b.min + b.max) * 0.5f;
}

// The portrait layout, a phone-sized window, a landscape full screen and a sliver: the menu stays on the
// screen, centred, and each button answers where it is drawn.
TEST(PauseMenu, FitsEveryWindowAndAnswersClicksWhereItsButtonsAre) {
    RegisterSpriteLoader();
    const glm::ivec2 sizes[] = {{720, 1280}, {360, 640}, {1920, 1080}, {800, 1400}, {200, 1400}};
    for (const glm::ivec2& size : sizes) {
        SCOPED_TRACE(std::to_string(size.x) + " x " + std::to_string(size.y));
        PauseMenu menu;
        menu.Layout(size);
        const PauseMenu::Box screen{{0, 0}, glm::vec2(size)};
        EXPECT_TRUE(Inside(menu.panel(), screen));
        EXPECT_FLOAT_EQ(Centre(menu.panel()).x, size.x * 0.5f);
        EXPECT_FLOAT_EQ(Centre(menu.panel()).y, size.y * 0.5f);
        EXPECT_TRUE(Inside(menu.resume(), menu.panel()));
        EXPECT_TRUE(Inside(menu.quit(), menu.panel()));
        // Y grows upwards here, so Resume's lower edge must lie strictly above Quit's upper edge;
        // touching buttons fail.
        EXPECT_GT(menu.resume().min.y, menu.quit().max.y) << "Resume above Quit, apart";
        EXPECT_EQ(menu.Click(Centre(menu.resume())), PauseMenu::Choice::Resume);
        EXPECT_EQ(menu.Click(Centre(menu.quit())), PauseMenu::Choice::Quit);
        // Halfway through the gap: still on the panel, yet on neither button.
        const glm::vec2 between(Centre(menu.panel()).x, (menu.resume().min.y + menu.quit().max.y) * 0.5f);
        EXPECT_EQ(menu.Click(between), PauseMenu::Choice::None);
        EXPECT_EQ(menu.Click({1, 1}), PauseMenu::Choice::None);

        UiBatch b;
        menu.Draw(b, size, Centre(menu.resume()));
        // Stops here on an empty batch, since the vertex loop below would otherwise pass without
        // checking a thing.
        ASSERT_FALSE(b.empty());
        for (const UIVertex& v : b.vertices()) {
            EXPECT_GE(v.position.x, 0.0f);
            EXPECT_LE(v.position.x, float(size.x));
            EXPECT_GE(v.position.y, 0.0f);
            EXPECT_LE(v.position.y, float(size.y));
        }
    }
}

TEST(PauseMenu, ReturnAndSpaceResumeQQuitsOtherKeysDoNothing) {
    EXPECT_EQ(PauseMenu::Key(SDLK_RETURN), PauseMenu::Choice::Resume);
    EXPECT_EQ(PauseMenu::Key(SDLK_SPACE), PauseMenu::Choice::Resume);
    EXPECT_EQ(PauseMenu::Key(SDLK_q), PauseMenu::Choice::Quit);
    for (SDL_Keycode k : {SDLK_w, SDLK_ESCAPE, SDLK_F11, SDLK_LEFT})
        EXPECT_EQ(PauseMenu::Key(k), PauseMenu::Choice::None) << k;
}

}  // namespace
}  // namespace cattery
