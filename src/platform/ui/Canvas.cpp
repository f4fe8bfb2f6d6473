/*
 * Walks the scene objects depth first, either to rebuild and gather one canvas's graphics or to
 * find the active canvases, and works out how a canvas fits its window. Both walks stop at an
 * inactive object, so its whole subtree is skipped.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>

#include "platform/scene/Scene.h"
#include "platform/ui/Graphic.h"

namespace cattery {
namespace {

void Collect(SceneObject& o, bool root, UiScratch& scratch, std::vector<Graphic*>& out) {
    // A nested Canvas ends the walk even when that component is disabled; root lets the starting
    // object past this test.
    if (!o.activeInHierarchy() || (!root && o.GetComponent<Canvas>())) return;
    for (const auto& c : o.components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->isActiveAndEnabled()) {
            g->Rebuild(scratch);
            if (!g->culled()) out.push_back(g);
        }
    for (Transform* child : o.transform().children())
        Collect(child->sceneObject(), false, scratch, out);
}

}  // namespace

void Canvas::CollectGraphics(std::vector<Graphic*>& drawOrder) {
    Collect(sceneObject(), true, scratch_, drawOrder);
}

Canvas::Fit Canvas::FitTo(glm::vec2 window) const {
    // The smaller ratio fits both sides: 1080x1920 in a 1920x1080 window gives a scale of 0.5625,
    // a width of 607.5 pixels and an offset of (656.25, 0).
    const float s = std::min(window.x / size.x, window.y / size.y);
    return {s, (window - size * s) * 0.5f};
}

UiRect Canvas::ScreenRect() const {
    const Fit fit = FitTo(screen_);
    if (!(screen_.x > 0.0f && screen_.y > 0.0f) || !(fit.scale > 0.0f)) return {{0.0f, 0.0f}, size};
    const glm::vec2 spare = fit.offset / fit.scale;
    return {-spare, size + spare};
}

namespace {

void FindCanvases(SceneObject& o, std::vector<Canvas*>& out) {
    if (!o.activeInHierarchy()) return;
    if (Canvas* c = o.GetComponent<Canvas>(); c && c->enabled()) out.push_back(c);
    for (Transform* child : o.transform().children())
        FindCanvases(child->sceneObject(), out);
}

}  // namespace

void Canvas::FindAll(const Scene& scene, std::vector<Canvas*>& out) {
    out.clear();
    for (SceneObject* r : scene.roots())
        FindCanvases(*r, out);
    // Stable, so canvases of equal sortingOrder keep the scene order.
    std::stable_sort(out.begin(), out.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
}

void Canvas::Describe(TypeInfo<Canvas>& t) {
    t.Field("size", &Canvas::size).Field("sortingOrder", &Canvas::sortingOrder);
}

}  // namespace cattery
