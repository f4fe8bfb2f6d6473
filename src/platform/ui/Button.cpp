#include "platform/ui/Button.h"

#include "platform/scene/SceneEvents.h"

namespace cattery {

void Button::Click() {
    if (!IsInteractable()) return;
    // Heard first: the button's own calls may take it away.
    SceneEvents::Raise(*this, kClickEvent);
    onClick.Invoke();
}

void Button::Describe(TypeInfo<Button>& t) {
    t.Field("onClick", &Button::onClick)
        .Field("interactable", &Button::interactable)
        .Method("Click", &Button::Click);
}

}  // namespace cattery
