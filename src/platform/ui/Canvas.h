#pragma once
// The screen-space root of an interface tree. Layout is in canvas units: the canvas is `size` units
// wide and high (origin at the bottom left), scaled to the window by the front end.
//
// A window of another shape than the canvas shows it whole, centred, with room to spare on the longer
// side (a desktop window in landscape: beside the portrait canvas). Elements that belong at the window's
// edges rather than the canvas's (RectTransform::screenEdges) are laid out in the screen rectangle, the
// whole window in canvas units; the front end tells the canvas its window with SetScreen.
#include <glm/glm.hpp>
#include <vector>

#include "platform/scene/TypeInfo.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiScratch.h"

namespace cattery {

class Graphic;
class Scene;

class Canvas : public Component {
public:
    // Portrait phone layout.
    glm::vec2 size{1080.0f, 1920.0f};
    // Higher draws on top of lower.
    int32_t sortingOrder = 0;

    // Rebuilds the meshes that changed and appends the graphics to draw, back to front: depth first,
    // an object's graphics before its children's, siblings in order. Inactive objects, disabled
    // graphics and graphics their masks cut away whole are left out; a nested canvas is left to its own
    // call.
    void CollectGraphics(std::vector<Graphic*>& drawOrder);

    // How the canvas sits in a window of `window` pixels: scaled to fit, keeping its shape, and
    // centred. Canvas units times `scale` plus `offset` are window pixels from the bottom left.
    struct Fit {
        float scale;
        glm::vec2 offset;
    };
    Fit FitTo(glm::vec2 window) const;

    // The window the canvas is shown in, in pixels; the renderer, the pointer and scripted input set it
    // before they lay out or hit-test. Until then (headless runs) the screen is the canvas itself.
    void SetScreen(glm::vec2 window) { screen_ = window; }
    // The window in canvas units: (0, 0)-size plus the spare room, split evenly on both sides.
    UiRect ScreenRect() const;

    // Every active canvas of the scene, nested ones included, in draw order (sortingOrder, then scene
    // order). Replaces what `out` held.
    static void FindAll(const Scene& scene, std::vector<Canvas*>& out);

    // What the canvas's graphics build their meshes in.
    UiScratch& scratch() { return scratch_; }

    static void Describe(TypeInfo<Canvas>& t);

private:
    UiScratch scratch_;
    glm::vec2 screen_{0.0f};
};

}  // namespace cattery
