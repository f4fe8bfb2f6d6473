/*
 * Dirties the graphic on the same object when an effect is switched on or off, and reports a
 * changed active state once, since asking stores it.
 */
#include "platform/ui/BaseMeshEffect.h"

#include "platform/ui/Graphic.h"

namespace cattery {

Graphic* BaseMeshEffect::graphic() const {
    return GetComponent<Graphic>();
}

bool BaseMeshEffect::ConsumeChanges() {
    const bool active = IsActive();
    const bool changed = active != lastActive_;
    lastActive_ = active;
    return changed;
}

void BaseMeshEffect::OnEnable() {
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

void BaseMeshEffect::OnDisable() {
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

}  // namespace cattery
