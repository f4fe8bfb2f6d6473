#include "platform/ui/Canvas.h"

#include "platform/ui/Graphic.h"

namespace cattery {
namespace {

void Collect(SceneObject& o, bool root, std::vector<Graphic*>& out) {
    if (!o.activeInHierarchy() || (!root && o.GetComponent<Canvas>())) return;
    for (const auto& c : o.components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->isActiveAndEnabled()) {
            g->Rebuild();
            if (!g->culled()) out.push_back(g);
        }
    for (Transform* child : o.transform().children())
        Collect(child->sceneObject(), false, out);
}

}  // namespace

void Canvas::CollectGraphics(std::vector<Graphic*>& drawOrder) {
    Collect(sceneObject(), true, drawOrder);
}

void Canvas::Describe(TypeInfo<Canvas>& t) {
    t.Field("size", &Canvas::size).Field("sortingOrder", &Canvas::sortingOrder);
}

}  // namespace cattery
