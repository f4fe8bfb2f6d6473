#pragma once
// Pointer presses on a scene's canvases, fed by the input router (see InterfacePointer). A press is
// taken when it lands on an interactable Button or inside a ScrollRect's viewport; elsewhere it is left
// to the joystick. The element under a point is the last drawn one there (the canvas with the highest
// sortingOrder first, then draw order), cut by its masks; the button and the list it reaches are the
// nearest ones at or above it, so a label on a button reaches the button and a button in a list both.
//
// Until the pointer has travelled more than dragThreshold window pixels the press is a tap: releasing
// it over the same button clicks it. Past that, a press inside a list drags the list from where the
// press began and the click is off; a press on a button outside any list stays a tap and clicks if
// released over the button. Each list follows one pointer at a time. Main thread only.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/input/InterfacePointer.h"

namespace cattery {

class Scene;
class SceneObject;
class Button;
class Canvas;
class ScrollRect;

class CanvasPointer : public InterfacePointer {
public:
    explicit CanvasPointer(Scene& scene) : scene_(scene) { presses_.reserve(4); }

    float dragThreshold = 10.0f;

    bool Press(int64_t pointer, glm::vec2 pos, glm::vec2 window) override;
    void Move(int64_t pointer, glm::vec2 pos, glm::vec2 window) override;
    void Release(int64_t pointer, glm::vec2 pos, glm::vec2 window) override;
    void CancelAll() override;

    struct Hit {
        Canvas* canvas = nullptr;
        Button* button = nullptr;    // interactable
        ScrollRect* list = nullptr;  // active and enabled, with content
        SceneObject* top = nullptr;  // the element drawn last there, which takes the press
    };
    // What a press at a window position reaches.
    Hit HitTest(glm::vec2 pos, glm::vec2 window);

    // A window position in the canvas's units: the canvas is fitted into the window and centred, as
    // the renderer draws it.
    static glm::vec2 ToCanvas(const Canvas& canvas, glm::vec2 pos, glm::vec2 window);

private:
    struct Held {
        int64_t pointer = 0;
        glm::vec2 start{0.0f};
        Ref<Canvas> canvas;
        Ref<Button> button;
        Ref<ScrollRect> list;
        bool dragging = false;
    };
    Held* Find(int64_t pointer);

    Scene& scene_;
    std::vector<Held> presses_;
    std::vector<Canvas*> canvases_;  // reused by every hit test
};

}  // namespace cattery
