/*
 * Decides whether an element's mesh is out of date and, if so, builds, post-processes and clips
 * it. The change checks come first and refresh their snapshots as they go. The build then runs in
 * one helper shared by the thread, so its contents last only until the next build there and go
 * into mesh_ before clipping.
 */
#include "platform/ui/Graphic.h"

#include "platform/ui/BaseMeshEffect.h"
#include "platform/ui/RectMask.h"

namespace cattery {
namespace {

// One builder for every rebuild on a thread: it keeps the capacity of the largest mesh seen.
VertexHelper& SharedHelper() {
    static thread_local VertexHelper vh;
    return vh;
}

}  // namespace

RectTransform* Graphic::rectTransform() const {
    // While no RectTransform has been found, each call looks again.
    if (!rectTransform_) rectTransform_ = GetComponent<RectTransform>();
    return rectTransform_.get();
}

UiRect Graphic::rect() const {
    const RectTransform* rt = rectTransform();
    return rt ? rt->CanvasRect() : UiRect{};
}

bool Graphic::Rebuild() {
    bool changed = dirty_;
    if (const UiRect r = rect(); r != lastRect_) {
        lastRect_ = r;
        changed = true;
    }
    if (color != lastColor_) {
        lastColor_ = color;
        changed = true;
    }
    UiRect clip;
    const bool clipped = RectMask::ClipRectFor(*this, clip);
    // The clip rectangle is compared only while a mask applies; gaining or losing one is itself a
    // change.
    if (clipped != lastClipped_ || (clipped && clip != lastClip_)) {
        lastClipped_ = clipped;
        lastClip_ = clip;
        changed = true;
    }
    // Every snapshot is refreshed, so nothing is left to report a stale change next time.
    if (InputsChanged()) changed = true;
    for (const auto& c : sceneObject().components())
        if (auto* effect = dynamic_cast<BaseMeshEffect*>(c.get()))
            if (effect->ConsumeChanges()) changed = true;
    if (!changed) return false;

    // Cleared before building, so a SetVerticesDirty made during the build holds for the next
    // call.
    dirty_ = false;
    VertexHelper& vh = SharedHelper();
    vh.Clear();
    OnPopulateMesh(vh);
    for (const auto& c : sceneObject().components())
        if (auto* effect = dynamic_cast<BaseMeshEffect*>(c.get())) effect->ModifyMesh(vh);
    vh.FillMesh(mesh_);
    // Taken before the cut: a mesh that was empty anyway, such as a simple Image filled to 0, does
    // not count as culled.
    const bool hadTriangles = !mesh_.indices.empty();
    if (clipped) ClipMesh(mesh_, clip);
    culled_ = hadTriangles && mesh_.indices.empty();
    ++meshVersion_;
    return true;
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    const UiRect r = rect();
    AddQuad(vh, r.min, r.max, {0.0f, 0.0f}, {1.0f, 1.0f}, Color32::From(color));
}

void AddQuad(VertexHelper& vh, glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax, Color32 c) {
    const UIVertex quad[4] = {
        {{min.x, min.y, 0.0f}, c, {uvMin.x, uvMin.y}},
        {{min.x, max.y, 0.0f}, c, {uvMin.x, uvMax.y}},
        {{max.x, max.y, 0.0f}, c, {uvMax.x, uvMax.y}},
        {{max.x, min.y, 0.0f}, c, {uvMax.x, uvMin.y}},
    };
    vh.AddUIVertexQuad(quad);
}

}  // namespace cattery
