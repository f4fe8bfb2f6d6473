#include "customers/Waiting.h"

#include "customers/CustumerAI.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace cattery {

namespace {
constexpr float kAboveHead = 3.8f;
}

void Waiting::Init(SceneObject* tar, CustumerAI* custumer) {
    target = tar;
    custumerAI = custumer;
    sceneObject().SetActive(false);
}

void Waiting::LoadNow(float t, bool b) {
    buyload = b;
    sceneObject().SetActive(true);
    curtime = 0.0f;
    tartime = t;
    loading = true;
}

void Waiting::LateUpdate() {
    if (target) Place(target->transform().position() + glm::vec3(0.0f, kAboveHead, 0.0f));
    if (!loading) return;

    curtime += Time::deltaTime();
    if (fillImg) fillImg->SetFillAmount(tartime > 0.0f ? curtime / tartime : 1.0f);
    if (curtime < tartime) return;

    // The customer may destroy itself (and this ring with it) from LoadBack; both stay valid until the
    // end of the frame, so the ring can still be put away afterwards.
    if (CustumerAI* c = custumerAI.get()) c->LoadBack();
    curtime = 0.0f;
    sceneObject().SetActive(false);
}

void Waiting::Place(const glm::vec3& world) {
    if (!rect_) rect_ = GetComponent<RectTransform>();
    if (!canvas_) canvas_ = sceneObject().GetComponentInParent<Canvas>();
    if (!rect_ || !canvas_) return;
    if (!parentRect_) {
        if (const Transform* p = transform().parent())
            parentRect_ = p->sceneObject().GetComponent<RectTransform>();
    }
    // Looked up again only when gone or off: the search walks the scene.
    if (!camera_ || !camera_->isActiveAndEnabled()) camera_ = Camera::main(scene());
    const Camera* cam = camera_.get();
    if (!cam) return;
    const glm::vec3 screen = cam->WorldToScreenPoint(world);
    // Camera pixels to canvas units, as the canvas is fitted to a window of the camera's size.
    const Canvas::Fit fit =
        canvas_->FitTo({static_cast<float>(cam->pixelWidth), static_cast<float>(cam->pixelHeight)});
    if (!(fit.scale > 0.0f)) return;
    const glm::vec2 at = (glm::vec2(screen) - fit.offset) / fit.scale;
    const UiRect parent = parentRect_ ? parentRect_->CanvasRect() : UiRect{{0.0f, 0.0f}, canvas_->size};
    const glm::vec2 aMin = parent.min + rect_->anchorMin * parent.size();
    const glm::vec2 aMax = parent.min + rect_->anchorMax * parent.size();
    rect_->anchoredPosition = at - (aMin + (aMax - aMin) * rect_->pivot);
}

void Waiting::Describe(TypeInfo<Waiting>& t) {
    t.Field("fillImg", &Waiting::fillImg);
}

}  // namespace cattery
