/*
 * Keeps a label over its zone: Start binds the anchor once, then LateUpdate places it from the
 * zone's current position on each call, doing nothing until Init has supplied a zone.
 */
#include "expansion/UnlockUI.h"

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"

namespace cattery {

void UnlockUI::Start() {
    if (!anchor_.Bind(sceneObject()))
        Log::Error("UnlockUI on \"{}\": needs a RectTransform under a Canvas to follow its zone",
                   sceneObject().Path());
}

void UnlockUI::LateUpdate() {
    if (unlockparent) anchor_.Place(unlockparent->transform().position(), kRaise);
}

void UnlockUI::Describe(TypeInfo<UnlockUI>& t) {
    t.Field("cashObj", &UnlockUI::cashObj)
        .Field("textMesh", &UnlockUI::textMesh)
        .Field("fill", &UnlockUI::fill);
}

}  // namespace cattery
