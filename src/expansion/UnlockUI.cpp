#include "expansion/UnlockUI.h"

#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"

namespace cattery {

void UnlockUI::Start() {
    rect_ = GetComponent<RectTransform>();
    canvas_ = sceneObject().GetComponentInParent<Canvas>();
    if (const Transform* p = transform().parent())
        parentRect_ = p->sceneObject().GetComponent<RectTransform>();
    if (!rect_ || !canvas_)
        Log::Error("UnlockUI on \"{}\": needs a RectTransform under a Canvas to follow its zone",
                   sceneObject().Path());
}

void UnlockUI::LateUpdate() {
    if (!unlockparent || !rect_ || !canvas_) return;
    // The main camera is looked up again only when it is gone or off: the search walks the scene.
    if (!camera_ || !camera_->isActiveAndEnabled()) camera_ = Camera::main(scene());
    const Camera* cam = camera_.get();
    if (!cam) return;
    const glm::vec3 screen = cam->WorldToScreenPoint(unlockparent->transform().position());
    // Camera pixels to canvas units, as the canvas is fitted to a window of the camera's size.
    const Canvas::Fit fit =
        canvas_->FitTo({static_cast<float>(cam->pixelWidth), static_cast<float>(cam->pixelHeight)});
    if (!(fit.scale > 0.0f)) return;
    glm::vec2 at = (glm::vec2(screen) - fit.offset) / fit.scale;
    at.y += kRaise;
    // The pivot goes there, whatever the anchors: measured from where the anchors put it.
    const UiRect parent = parentRect_ ? parentRect_->CanvasRect() : UiRect{{0.0f, 0.0f}, canvas_->size};
    const glm::vec2 aMin = parent.min + rect_->anchorMin * parent.size();
    const glm::vec2 aMax = parent.min + rect_->anchorMax * parent.size();
    rect_->anchoredPosition = at - (aMin + (aMax - aMin) * rect_->pivot);
}

void UnlockUI::Describe(TypeInfo<UnlockUI>& t) {
    t.Field("cashObj", &UnlockUI::cashObj)
        .Field("textMesh", &UnlockUI::textMesh)
        .Field("fill", &UnlockUI::fill);
}

}  // namespace cattery
