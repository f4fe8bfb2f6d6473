#include "platform/ui/Button.h"

namespace cattery {

void Button::Click() {
    if (IsInteractable()) onClick.Invoke();
}

void Button::Describe(TypeInfo<Button>& t) {
    t.Field("onClick", &Button::onClick)
        .Field("interactable", &Button::interactable)
        .Method("Click", &Button::Click);
}

}  // namespace cattery
