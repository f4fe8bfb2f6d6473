#pragma once
// The game's end of a script (sim and shot): sticks and walks go to the player controller (dropped while
// there is none), taps to the scene's canvases through the pointer routing a mouse click takes in a
// window of `window` pixels. A tap is refused, with the reason, when its element is missing, hidden,
// not an interface element, off the window, or covered at its centre by another element that takes
// presses (one that is neither it nor inside it). Expectations look at the scene as the dump shows it.
#include <cstdint>
#include <glm/glm.hpp>
#include <string>

#include "app/Script.h"
#include "platform/ui/CanvasPointer.h"

namespace cattery {

class Scene;
class SceneObject;

class ScriptedInput final : public ScriptTarget {
public:
    ScriptedInput(Scene& scene, glm::vec2 window) : scene_(scene), window_(window), pointer_(scene) {}

    void Stick(glm::vec2 value) override;
    void Release() override;
    std::optional<glm::vec2> Standing() override;
    glm::vec2 StickAlong(glm::vec2 direction) override;
    std::string Press(const std::string& path) override;
    void LetGo() override;
    // The dump's scene state with the store's "money" and "floorcash" beside it.
    std::optional<std::string> Observe() override;

private:
    // The element at `path` and the window position of its centre; null with the reason when it
    // cannot be tapped.
    const SceneObject* Element(const std::string& path, glm::vec2& at, std::string& why) const;

    // Not a mouse (0) nor an SDL finger the router would pass on.
    static constexpr int64_t kPointer = -7;

    Scene& scene_;
    glm::vec2 window_;
    CanvasPointer pointer_;
    glm::vec2 pressedAt_{0.0f};
    bool pressed_ = false;
};

}  // namespace cattery
