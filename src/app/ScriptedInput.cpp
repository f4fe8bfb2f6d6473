/*
 * Carries script events into the running game and reads its state back. Stick and walk calls go to
 * the current PlayerController and do nothing while there is none. Press finds the element and its
 * window position through Element, makes sure a press there would reach it, and stores the point
 * that LetGo uses later, so the two calls come in pairs. Observe joins the scene dump with two
 * values from the store.
 */
#include "app/ScriptedInput.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "app/SceneDump.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsStore.h"

#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "player/FloorCash.h"
#include "player/PlayerController.h"

namespace cattery {
namespace {

// Destroyed with the frame, itself or with an object above it.
bool Going(const SceneObject& o) {
    // The mark is looked for up the whole parent chain, because an object may not carry it when
    // only something above it is being destroyed.
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (t->sceneObject().destroying()) return true;
    return false;
}

bool IsOrIsInside(const SceneObject& o, const SceneObject& element) {
    // Starts at the object itself, so a hit on the element counts, as does one on a label inside a
    // button.
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (&t->sceneObject() == &element) return true;
    return false;
}

}  // namespace

void ScriptedInput::Stick(glm::vec2 value) {
    if (PlayerController::instance) PlayerController::instance->Move(value);
}

void ScriptedInput::Release() {
    if (PlayerController::instance) PlayerController::instance->StopMove();
}

std::optional<glm::vec2> ScriptedInput::Standing() {
    if (!PlayerController::instance) return std::nullopt;
    const glm::vec3 p = PlayerController::instance->transform().position();
    return glm::vec2(p.x, p.z);
}

glm::vec2 ScriptedInput::StickAlong(glm::vec2 direction) {
    if (!PlayerController::instance) return ScriptTarget::StickAlong(direction);
    // The floor direction's second component is world z, so it goes back into z here with no
    // height.
    return PlayerController::instance->StickToward({direction.x, 0.0f, direction.y});
}

// On success returns the element with `at` in window pixels from the top left; on failure returns
// null with the reason in `why`. The tests run in order, so the message gives the first obstacle
// met.
const SceneObject* ScriptedInput::Element(const std::string& path, glm::vec2& at, std::string& why) const {
    const SceneObject* o = scene_.Find(path);
    if (!o) {
        why = "no such object";
        return nullptr;
    }
    if (Going(*o)) {
        why = "no such object (it is being destroyed)";
        return nullptr;
    }
    if (!o->activeInHierarchy()) {
        why = "hidden (not active in the hierarchy)";
        return nullptr;
    }
    const auto* rt = o->GetComponent<RectTransform>();
    Canvas* canvas = o->GetComponentInParent<Canvas>();
    if (!rt || !canvas) {
        why = "not an interface element (no RectTransform under a Canvas)";
        return nullptr;
    }
    if (!canvas->isActiveAndEnabled()) {
        why = fmt::format("hidden (its canvas \"{}\" is switched off)", canvas->sceneObject().Path());
        return nullptr;
    }
    // Canvas units up from the bottom left, fitted into the window as it is drawn; window pixels run
    // down from the top.
    canvas->SetScreen(window_);
    const Canvas::Fit fit = canvas->FitTo(window_);
    const glm::vec2 c = rt->CanvasRect().center() * fit.scale + fit.offset;
    // With scale 2, no offset and a window 600 high, a centre at (100, 50) becomes (200, 100) from
    // the bottom and (200, 500) from the top.
    at = {c.x, window_.y - c.y};
    // The window's edges count as inside. The negated form also refuses a coordinate that is not a
    // number.
    if (!(at.x >= 0.0f && at.y >= 0.0f && at.x <= window_.x && at.y <= window_.y)) {
        why = fmt::format("its centre ({:.0f}, {:.0f}) is off the {:.0f} x {:.0f} window", at.x, at.y,
                          window_.x, window_.y);
        return nullptr;
    }
    return o;
}

std::string ScriptedInput::Press(const std::string& path) {
    glm::vec2 at;
    std::string why;
    const SceneObject* element = Element(path, at, why);
    if (!element) return why;
    // Tested before pressing, so a covered element is reported and the object over it gets no
    // click.
    const CanvasPointer::Hit hit = pointer_.HitTest(at, window_);
    if (!hit.top) return "nothing under its centre takes a press (it draws nothing there)";
    if (!IsOrIsInside(*hit.top, *element))
        return fmt::format("covered by \"{}\" at its centre", hit.top->Path());
    // Whether the press is taken (a button, a list) is the interface's business, as for a mouse.
    pointer_.Press(kPointer, at, window_);
    // Kept because the element may move before the release in the next frame.
    pressedAt_ = at;
    pressed_ = true;
    return {};
}

void ScriptedInput::LetGo() {
    if (!pressed_) return;
    pressed_ = false;
    // The click may change the interface (or end this scene's objects): nothing is used after it.
    pointer_.Release(kPointer, pressedAt_, window_);
}

}  // namespace cattery

namespace cattery {

std::optional<std::string> ScriptedInput::Observe() {
    const PrefsStore* store = PlayerPrefs::Store();
    // Without a store there is no state at all, and each expectation then fails.
    if (!store) return std::nullopt;
    nlohmann::ordered_json state = nlohmann::ordered_json::parse(DumpScene(scene_, *store).state);
    const PrefValue* money = store->Find("Money");
    // Missing money becomes null, which Unmet reports as no money found.
    state["money"] = money && money->kind == PrefKind::Text ? nlohmann::ordered_json(money->text)
                                                            : nlohmann::ordered_json(nullptr);
    // Comes from the store, whereas "cash" counts pickups in the scene, so the two can differ.
    state["floorcash"] = store->GetInt(FloorCash::kKey);
    return state.dump();
}

}  // namespace cattery
