#pragma once
// A button: a click runs the bound calls of onClick, in order. The input layer and tests click it
// through Click(), which does nothing while the button is not interactable or not active and enabled.
#include "platform/scene/Event.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class Button : public Component {
public:
    // The scene event every click raises before its own calls: the scene's click sound listens to it.
    static constexpr const char* kClickEvent = "ButtonClick";

    Event onClick;
    bool interactable = true;

    void Click();
    bool IsInteractable() const { return interactable && isActiveAndEnabled(); }

    static void Describe(TypeInfo<Button>& t);
};

}  // namespace cattery
