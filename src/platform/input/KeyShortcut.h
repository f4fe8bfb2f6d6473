#pragma once
// A keyboard shortcut for an interface button: pressing the key taps the button, exactly as a click on
// it would (its bound calls, the click sound). The button is named by its scene path and looked up at
// each press, so a shortcut for a button that some scenes lack simply does nothing there.
//
// One press acts at most once: the first shortcut for the key, in scene order, that can act now. A
// shortcut can act when its button exists, is interactable and is not being destroyed, and, when
// `whenShown` names an object, that object is active and lies wholly inside its canvas's screen (a panel
// slid in from the edge, not one hidden beside it). So Esc can close whichever panel is open and fall
// through to the window's own use of the key when none is.
//
// With `showCap` the shortcut puts a small key cap with the key's name on the button's corner when it
// starts (a button that appears later gets none). Main thread only.
#include <string>
#include <string_view>

#include "platform/scene/TypeInfo.h"

namespace cattery {

class Button;
class Scene;

class KeyShortcut : public Component {
public:
    static constexpr const char* kCapSprite = "UI/keycap";

    // Scene data. `key` is the key's name as SDL spells it ("O", "H", "Escape"), in any letter case.
    std::string key;
    std::string button;
    std::string whenShown;
    bool showCap = true;
    // What the cap shows; the key's name when empty.
    std::string capText;

    void Start() override;

    // The button this shortcut would tap now, or null.
    Button* Target() const;

    // Taps the button of the first shortcut for `keyName` that can act; true when one did.
    static bool Press(Scene& scene, std::string_view keyName);

    static void Describe(TypeInfo<KeyShortcut>& t);

private:
    void MakeCap(SceneObject& on);
};

}  // namespace cattery
