#pragma once
// The 2D layout of an interface element inside its parent's rectangle. Anchors are fractions of the
// parent's size; with both anchors at one point the element keeps `sizeDelta` as its size, with the
// anchors apart it stretches and `sizeDelta` is added to the anchored span. `anchoredPosition` places
// the pivot relative to the anchor point found by interpolating the anchors at the pivot.
#include <glm/glm.hpp>

#include "platform/scene/TypeInfo.h"

namespace cattery {

struct UiRect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec2 size() const { return max - min; }
    glm::vec2 center() const { return (min + max) * 0.5f; }
    bool operator==(const UiRect&) const = default;
};

class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f};
    // For a direct child of a canvas: anchored to the window's edges (the canvas's screen rectangle)
    // instead of the canvas's own, so that in a landscape window it sits at the window's side.
    bool screenEdges = false;

    // The rectangle inside a parent rectangle.
    UiRect RectIn(const UiRect& parent) const;
    // The rectangle in canvas units: the parent is the nearest ancestor with a RectTransform, or the
    // canvas itself; with neither, a zero-sized parent at the origin.
    UiRect CanvasRect() const;

    static void Describe(TypeInfo<RectTransform>& t);
};

}  // namespace cattery
