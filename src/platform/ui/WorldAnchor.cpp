/*
 * Converts a world point to camera pixels, then to canvas units, and finally to an offset from the
 * element's anchors. Bind must succeed before Place has any effect.
 */
#include "platform/ui/WorldAnchor.h"

#include "platform/scene/SceneObject.h"

namespace cattery {

bool WorldAnchor::Bind(SceneObject& element) {
    rect_ = element.GetComponent<RectTransform>();
    canvas_ = element.GetComponentInParent<Canvas>();
    parentRect_ = nullptr;
    if (const Transform* p = element.transform().parent())
        parentRect_ = p->sceneObject().GetComponent<RectTransform>();
    return bound();
}

void WorldAnchor::Place(const glm::vec3& world, float raise) {
    if (!bound()) return;
    if (!camera_ || !camera_->isActiveAndEnabled()) camera_ = Camera::main(rect_->scene());
    const Camera* cam = camera_.get();
    if (!cam) return;
    const glm::vec3 screen = cam->WorldToScreenPoint(world);
    // Camera pixels to canvas units, as the canvas is fitted to a window of the camera's size.
    const Canvas::Fit fit =
        canvas_->FitTo({static_cast<float>(cam->pixelWidth), static_cast<float>(cam->pixelHeight)});
    // Written as a negation so that a NaN scale is refused too, before the division.
    if (!(fit.scale > 0.0f)) return;
    glm::vec2 at = (glm::vec2(screen) - fit.offset) / fit.scale;
    at.y += raise;
    const UiRect parent = parentRect_ ? parentRect_->CanvasRect() : UiRect{{0.0f, 0.0f}, canvas_->size};
    const glm::vec2 aMin = parent.min + rect_->anchorMin * parent.size();
    const glm::vec2 aMax = parent.min + rect_->anchorMax * parent.size();
    // The pivot's reference point lies between the anchors. With both anchors at 0.5 in a parent
    // spanning 0 to 800, that point is 400, so a target of 500 gives 100.
    rect_->anchoredPosition = at - (aMin + (aMax - aMin) * rect_->pivot);
}

}  // namespace cattery
