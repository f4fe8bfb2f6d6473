/*
 * Places the two buttons once for a window size, then answers clicks and paints from those same
 * stored boxes, so the area that reacts matches the area shown. Layout has to run before Click or
 * Draw, and again on a size change, since both use what it left in the members. Key stands apart
 * and reads no layout.
 */
#include "platform/app/PauseMenu.h"

#include <algorithm>

#include "platform/core/Color.h"
#include "platform/render/UiBatch.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Sprite.h"

namespace cattery {

void PauseMenu::Layout(glm::ivec2 size) {
    // The smaller ratio wins so the panel fits both ways: 1440x1280 gives min(2, 1) = 1, not 2.
    unit_ = std::min(size.x / 720.0f, size.y / 1280.0f);
    const glm::vec2 c(size.x * 0.5f, size.y * 0.5f);
    const glm::vec2 half(230.0f * unit_, 190.0f * unit_);
    panel_ = {c - half, c + half};
    const glm::vec2 button(180.0f * unit_, 42.0f * unit_);
    // With y growing upward, a 720x1280 drawable puts Resume at y 608 to 692 and Quit at 498 to
    // 582, a gap of 26, so no point hits both.
    resume_ = {c + glm::vec2(-button.x, 10.0f * unit_ - button.y),
               c + glm::vec2(button.x, 10.0f * unit_ + button.y)};
    quit_ = {c + glm::vec2(-button.x, -100.0f * unit_ - button.y),
             c + glm::vec2(button.x, -100.0f * unit_ + button.y)};
}

PauseMenu::Choice PauseMenu::Click(glm::vec2 p) const {
    if (resume_.Contains(p)) return Choice::Resume;
    if (quit_.Contains(p)) return Choice::Quit;
    return Choice::None;
}

PauseMenu::Choice PauseMenu::Key(SDL_Keycode key) {
    if (key == SDLK_RETURN || key == SDLK_SPACE) return Choice::Resume;
    if (key == SDLK_q) return Choice::Quit;
    return Choice::None;
}

void PauseMenu::Draw(UiBatch& b, glm::ivec2 size, glm::vec2 mouse) const {
    b.Quad({0, 0}, glm::vec2(size), Color(0.18f, 0.12f, 0.2f, 0.45f));
    // The larger quad goes in before the panel, which leaves a 6-unit rim showing around it.
    const float r = 6.0f * unit_;
    b.Quad(panel_.min - r, panel_.max + r, Color(1.0f, 0.82f, 0.55f));
    b.Quad(panel_.min, panel_.max, Color(1.0f, 0.97f, 0.92f));
    b.Text({(panel_.min.x + panel_.max.x) * 0.5f, panel_.max.y - 80.0f * unit_}, "Paused", int(64 * unit_),
           Color(0.45f, 0.3f, 0.36f));
    // The interface's pill button when the generated sprites are there, plain bars otherwise.
    const auto pill = Resources::Load<Sprite>("UI/button");
    auto button = [&](const Box& box, const char* label, Color base) {
        // The same inclusive test as Click, so a darkened button is one that a click there would
        // choose.
        const bool hot = box.Contains(mouse);
        const Color c = hot ? Color(base.r * 0.9f, base.g * 0.9f, base.b * 0.9f) : base;
        if (pill && pill->texture) {
            b.Quad(box.min, box.max, c, UITexture{pill->texture.get(), nullptr});
        } else {
            // The darker bar sits 5 units lower, so a thin strip of it shows beneath the button as
            // an edge.
            b.Quad(box.min + glm::vec2(0, -5.0f * unit_), box.max + glm::vec2(0, -5.0f * unit_),
                   Color(base.r * 0.7f, base.g * 0.7f, base.b * 0.7f));
            b.Quad(box.min, box.max, c);
        }
        b.Text((box.min + box.max) * 0.5f + glm::vec2(0, 3.0f * unit_), label, int(40 * unit_),
               Color::White());
    };
    button(resume_, "Resume", Color(0.45f, 0.78f, 0.55f));
    button(quit_, "Quit", Color(0.93f, 0.5f, 0.5f));
}

}  // namespace cattery
