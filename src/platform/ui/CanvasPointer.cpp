#include "platform/ui/CanvasPointer.h"

#include <algorithm>

#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/ScrollRect.h"

namespace cattery {
namespace {

bool Contains(const UiRect& r, glm::vec2 p) {
    return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

// Whether the object catches a press at p: something on it that is drawn or takes presses, with p
// inside its rectangle and inside its masks.
bool Catches(const SceneObject& o, glm::vec2 p) {
    const auto* rt = o.GetComponent<RectTransform>();
    if (!rt) return false;
    bool catches = false;
    for (const auto& c : o.components()) {
        if (const auto* g = dynamic_cast<const Graphic*>(c.get()))
            catches |= g->isActiveAndEnabled() && !g->culled();
        else if (const auto* b = dynamic_cast<const Button*>(c.get()))
            catches |= b->IsInteractable();
        else if (const auto* s = dynamic_cast<const ScrollRect*>(c.get()))
            catches |= s->isActiveAndEnabled();
    }
    if (!catches || !Contains(rt->CanvasRect(), p)) return false;
    UiRect clip;
    return !RectMask::ClipRectFor(*rt, clip) || Contains(clip, p);
}

// The last object drawn at p under `o`, in the canvas's draw order; nested canvases are their own.
void TopAt(SceneObject& o, bool root, glm::vec2 p, SceneObject*& top) {
    if (!o.activeInHierarchy() || (!root && o.GetComponent<Canvas>())) return;
    if (Catches(o, p)) top = &o;
    for (Transform* child : o.transform().children())
        TopAt(child->sceneObject(), false, p, top);
}

}  // namespace

glm::vec2 CanvasPointer::ToCanvas(const Canvas& canvas, glm::vec2 pos, glm::vec2 window) {
    const Canvas::Fit fit = canvas.FitTo(window);
    if (!(fit.scale > 0.0f)) return glm::vec2(-1e30f);  // no window yet: lands nowhere
    return (glm::vec2(pos.x, window.y - pos.y) - fit.offset) / fit.scale;
}

CanvasPointer::Hit CanvasPointer::HitTest(glm::vec2 pos, glm::vec2 window) {
    Canvas::FindAll(scene_, canvases_);
    // Drawn last is on top.
    for (auto it = canvases_.rbegin(); it != canvases_.rend(); ++it) {
        Canvas& canvas = **it;
        canvas.SetScreen(window);
        SceneObject* top = nullptr;
        TopAt(canvas.sceneObject(), true, ToCanvas(canvas, pos, window), top);
        if (!top) continue;
        // Whatever is drawn there takes the press from the canvases below, even if nothing uses it.
        Hit hit;
        hit.canvas = &canvas;
        hit.top = top;
        for (Transform* t = &top->transform(); t; t = t->parent()) {
            SceneObject& o = t->sceneObject();
            if (!hit.button)
                if (auto* b = o.GetComponent<Button>(); b && b->IsInteractable()) hit.button = b;
            if (!hit.list)
                if (auto* s = o.GetComponent<ScrollRect>(); s && s->isActiveAndEnabled() && s->content)
                    hit.list = s;
            if (&o == &canvas.sceneObject()) break;
        }
        return hit;
    }
    return {};
}

CanvasPointer::Held* CanvasPointer::Find(int64_t pointer) {
    for (Held& h : presses_)
        if (h.pointer == pointer) return &h;
    return nullptr;
}

bool CanvasPointer::Press(int64_t pointer, glm::vec2 pos, glm::vec2 window) {
    // A press without a release (the release went elsewhere): the old one is over.
    std::erase_if(presses_, [&](const Held& h) { return h.pointer == pointer; });
    const Hit hit = HitTest(pos, window);
    if (!hit.button && !hit.list) return false;
    Held h;
    h.pointer = pointer;
    h.start = pos;
    h.canvas = hit.canvas;
    h.button = hit.button;
    h.list = hit.list;
    presses_.push_back(h);
    return true;
}

void CanvasPointer::Move(int64_t pointer, glm::vec2 pos, glm::vec2 window) {
    Held* h = Find(pointer);
    if (!h) return;
    if (!h->dragging) {
        if (glm::distance(pos, h->start) <= dragThreshold) return;
        // A press on a button outside any list stays a tap however far it wanders.
        if (!h->list || !h->canvas) return;
        h->button = nullptr;
        // Another pointer has the list: this one only lost its click.
        if (h->list->dragging()) return;
        h->dragging = true;
        h->list->BeginDrag(ToCanvas(*h->canvas, h->start, window));
    }
    if (h->list && h->canvas) h->list->Drag(ToCanvas(*h->canvas, pos, window));
}

void CanvasPointer::Release(int64_t pointer, glm::vec2 pos, glm::vec2 window) {
    Held* found = Find(pointer);
    if (!found) return;
    const Held h = *found;
    std::erase_if(presses_, [&](const Held& p) { return p.pointer == pointer; });
    if (h.dragging) {
        if (h.list) h.list->EndDrag();
        return;
    }
    // The click may change the interface, so it runs last.
    if (h.button && h.button->IsInteractable() && HitTest(pos, window).button == h.button.get())
        h.button->Click();
}

void CanvasPointer::CancelAll() {
    for (Held& h : presses_)
        if (h.dragging && h.list) {
            h.list->EndDrag();
            h.list->StopMovement();
        }
    presses_.clear();
}

}  // namespace cattery
