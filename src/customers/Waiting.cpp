#include "customers/Waiting.h"

#include "customers/CustumerAI.h"
#include "platform/ui/Image.h"

namespace cattery {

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

void Waiting::LateUpdate() {}

void Waiting::Describe(TypeInfo<Waiting>& t) {
    t.Field("fillImg", &Waiting::fillImg);
}

}  // namespace cattery
