#pragma once
// The menu over the paused game: the last frame dimmed, a panel with Resume and Quit. Laid out in
// drawable pixels from the bottom left, scaled with the window from the portrait layout.
#include <SDL2/SDL_keycode.h>

#include <cstdint>
#include <glm/glm.hpp>

namespace cattery {

class UiBatch;

class PauseMenu {
public:
    enum class Choice : uint8_t { None, Resume, Quit };

    struct Box {
        glm::vec2 min, max;
        bool Contains(glm::vec2 p) const {
            return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
        }
    };

    // Again whenever the drawable's size changes.
    void Layout(glm::ivec2 drawable);
    // A left click released at `p`.
    Choice Click(glm::vec2 p) const;
    // A key pressed while paused: Return or Space resume, Q quits.
    static Choice Key(SDL_Keycode key);
    // The buttons under `mouse` are drawn darker.
    void Draw(UiBatch& b, glm::ivec2 drawable, glm::vec2 mouse) const;

    const Box& panel() const { return panel_; }
    const Box& resume() const { return resume_; }
    const Box& quit() const { return quit_; }

private:
    Box panel_{}, resume_{}, quit_{};
    float unit_ = 1.0f;
};

}  // namespace cattery
