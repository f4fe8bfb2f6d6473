/*
 * Turns anchors, pivot, position and size into a rectangle in canvas units by walking up to the
 * nearest parent rectangle and applying RectIn on the way back down; the result is worked out anew
 * on every call.
 */
#include "platform/ui/RectTransform.h"

#include "platform/ui/Canvas.h"

namespace cattery {

// Along an axis from 0 to 200, anchors 0 and 1 with a sizeDelta of -20 and a centred pivot give a
// size of 180, the pivot at 100 and a span of 10 to 190.
UiRect RectTransform::RectIn(const UiRect& parent) const {
    const glm::vec2 span = parent.size();
    const glm::vec2 aMin = parent.min + anchorMin * span;
    const glm::vec2 aMax = parent.min + anchorMax * span;
    const glm::vec2 size = (aMax - aMin) + sizeDelta;
    const glm::vec2 pivotAt = aMin + (aMax - aMin) * pivot + anchoredPosition;
    const glm::vec2 min = pivotAt - size * pivot;
    return {min, min + size};
}

UiRect RectTransform::CanvasRect() const {
    if (const auto* canvas = GetComponent<Canvas>()) return {{0.0f, 0.0f}, canvas->size};
    UiRect parentRect;
    for (Transform* p = transform().parent(); p; p = p->parent()) {
        SceneObject& o = p->sceneObject();
        // Tested before the RectTransform, since a canvas object that has one too would otherwise
        // answer with the canvas's own rectangle.
        if (const auto* canvas = screenEdges ? o.GetComponent<Canvas>() : nullptr) {
            parentRect = canvas->ScreenRect();
            break;
        }
        if (const auto* rt = o.GetComponent<RectTransform>()) {
            parentRect = rt->CanvasRect();
            break;
        }
        if (const auto* canvas = o.GetComponent<Canvas>()) {
            parentRect = {{0.0f, 0.0f}, canvas->size};
            break;
        }
    }
    return RectIn(parentRect);
}

void RectTransform::Describe(TypeInfo<RectTransform>& t) {
    t.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta)
        .Field("screenEdges", &RectTransform::screenEdges);
}

}  // namespace cattery
