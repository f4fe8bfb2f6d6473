#include "customers/Waiting.h"

#include "customers/CustumerAI.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"
#include "platform/ui/Image.h"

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
    if (target) {
        if (!anchor_.bound()) anchor_.Bind(sceneObject());
        anchor_.Place(target->transform().position() + glm::vec3(0.0f, kAboveHead, 0.0f));
    }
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

void Waiting::Describe(TypeInfo<Waiting>& t) {
    t.Field("fillImg", &Waiting::fillImg);
}

}  // namespace cattery
