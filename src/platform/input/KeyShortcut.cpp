/*
 * Turns a key press into a click on an interface button and draws the key's cap on that button. A
 * press collects the active shortcuts of the whole scene, then walks them in order, asks each one
 * with a matching key for its target and clicks the first target it gets. The button is resolved
 * again at every press, so no pointer to it is kept in between; the cap is made at start.
 */
#include "platform/input/KeyShortcut.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/core/Log.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

namespace cattery {
namespace {

bool SameKey(std::string_view a, std::string_view b) {
    // The size check comes first because std::equal reads as many characters of b as a has. The
    // casts are needed because tolower is undefined for the negative values a plain char can hold.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Wholly on screen, with a little slack for a slide that ends a hair short of its mark.
bool Shown(const SceneObject& o) {
    if (!o.activeInHierarchy() || o.destroying()) return false;
    const auto* rt = o.GetComponent<RectTransform>();
    const Canvas* canvas = o.GetComponentInParent<Canvas>();
    // Without a rectangle or a canvas there is nothing to measure, so being active is enough.
    if (!rt || !canvas) return o.activeInHierarchy();
    const UiRect r = rt->CanvasRect(), screen = canvas->ScreenRect();
    constexpr float kSlack = 0.5f;
    return r.min.x >= screen.min.x - kSlack && r.min.y >= screen.min.y - kSlack &&
           r.max.x <= screen.max.x + kSlack && r.max.y <= screen.max.y + kSlack;
}

// Depth first, an object's own shortcuts before its children's: this is the order in which
// shortcuts compete for a key. An inactive object cuts off its whole subtree.
void Gather(SceneObject& o, std::vector<Ref<KeyShortcut>>& out) {
    if (!o.activeInHierarchy()) return;
    for (const auto& c : o.components())
        if (auto* k = dynamic_cast<KeyShortcut*>(c.get()); k && k->isActiveAndEnabled()) out.emplace_back(k);
    for (Transform* child : o.transform().children())
        Gather(child->sceneObject(), out);
}

}  // namespace

Button* KeyShortcut::Target() const {
    SceneObject* o = button.empty() ? nullptr : scene().Find(button);
    if (!o || o->destroying()) return nullptr;
    Button* b = o->GetComponent<Button>();
    if (!b || !b->IsInteractable()) return nullptr;
    if (!whenShown.empty()) {
        const SceneObject* w = scene().Find(whenShown);
        if (!w || !Shown(*w)) return nullptr;
    }
    return b;
}

bool KeyShortcut::Press(Scene& scene, std::string_view keyName) {
    if (keyName.empty()) return false;
    // Gathered first: the tap may add, remove or rearrange shortcuts.
    std::vector<Ref<KeyShortcut>> all;
    for (SceneObject* r : scene.roots())
        Gather(*r, all);
    for (const Ref<KeyShortcut>& k : all) {
        if (!k || !SameKey(k->key, keyName)) continue;
        if (Button* b = k->Target()) {
            b->Click();
            return true;
        }
    }
    return false;
}

void KeyShortcut::Start() {
    if (key.empty()) Log::Error("{}: KeyShortcut has no key", sceneObject().Path());
    if (!showCap) return;
    SceneObject* o = button.empty() ? nullptr : scene().Find(button);
    if (o && o->GetComponent<RectTransform>()) MakeCap(*o);
}

void KeyShortcut::MakeCap(SceneObject& on) {
    SceneObject* cap = scene().CreateObject("KeyCap", &on.transform());
    auto* rt = cap->AddComponent<RectTransform>();
    // The button's lower right corner, a little inside it.
    rt->anchorMin = rt->anchorMax = glm::vec2(1.0f, 0.0f);
    // With the pivot on the cap's own lower right corner, the offset of (-2, 2) and the size of 36
    // make the cap cover 2 to 38 units in from the button's right and bottom edges.
    rt->pivot = glm::vec2(1.0f, 0.0f);
    rt->anchoredPosition = glm::vec2(-2.0f, 2.0f);
    rt->sizeDelta = glm::vec2(36.0f, 36.0f);
    auto* image = cap->AddComponent<Image>();
    image->sprite = Resources::Load<Sprite>(kCapSprite);
    if (!image->sprite) {
        Log::Error("{}: the key cap sprite \"{}\" is missing; a plain square stands in", sceneObject().Path(),
                   kCapSprite);
        image->color = Color(0.95f, 0.95f, 0.95f, 0.9f);
    }
    SceneObject* label = scene().CreateObject("Key", &cap->transform());
    auto* lrt = label->AddComponent<RectTransform>();
    lrt->anchorMin = glm::vec2(0.0f);
    lrt->anchorMax = glm::vec2(1.0f);
    // With the anchors on opposite corners, a zero size delta makes the label exactly as large as
    // the cap.
    lrt->sizeDelta = glm::vec2(0.0f);
    lrt->anchoredPosition = glm::vec2(0.0f, 2.0f);  // the cap's face sits above its lip
    auto* text = label->AddComponent<Text>();
    text->text = capText.empty() ? key : capText;
    text->fontSize = 22;
    text->alignment = Text::MiddleCenter;
    text->color = Color(0.25f, 0.22f, 0.3f);
}

void KeyShortcut::Describe(TypeInfo<KeyShortcut>& t) {
    t.Field("key", &KeyShortcut::key)
        .Field("button", &KeyShortcut::button)
        .Field("whenShown", &KeyShortcut::whenShown)
        .Field("showCap", &KeyShortcut::showCap)
        .Field("capText", &KeyShortcut::capText);
}

}  // namespace cattery
