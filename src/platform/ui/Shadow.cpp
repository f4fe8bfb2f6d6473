/*
 * Doubles a graphic's triangle list so that the first half becomes the shadow and the second half
 * stays the original, and reports when a setting differs from the last check.
 */
#include "platform/ui/Shadow.h"

namespace cattery {

// Needs 0 <= start <= end <= verts.size(); the conversions to size_t rely on it.
void Shadow::ApplyShadow(std::vector<UIVertex>& verts, Color32 color, int32_t start, int32_t end, float x,
                         float y) const {
    const auto first = static_cast<size_t>(start);
    const auto last = static_cast<size_t>(end);
    if (verts.capacity() < verts.size() + (last - first)) verts.reserve(verts.size() + (last - first));
    for (size_t i = first; i < last; ++i) {
        const UIVertex original = verts[i];
        verts.push_back(original);
        UIVertex& v = verts[i];
        v.position.x += x;
        v.position.y += y;
        Color32 c = color;
        // Two alphas of 128 give 128 * 128 / 255 = 64, rounded down.
        if (useGraphicAlpha) c.a = static_cast<uint8_t>(static_cast<int>(color.a) * original.color.a / 255);
        v.color = c;
    }
}

void Shadow::ModifyMesh(VertexHelper& vh) {
    if (!IsActive()) return;
    // Never re-entered, so one buffer per thread serves every shadow and keeps its capacity.
    static thread_local std::vector<UIVertex> output;
    // Read out before Clear; the doubled list that goes back in already holds the original
    // vertices.
    vh.GetUIVertexStream(output);
    ApplyShadow(output, Color32::From(effectColor), 0, static_cast<int32_t>(output.size()), effectDistance.x,
                effectDistance.y);
    vh.Clear();
    vh.AddUIVertexTriangleStream(output);
}

bool Shadow::ConsumeChanges() {
    // Called first and unconditionally, so the base class's changes are consumed even when a
    // setting here changed too.
    bool changed = BaseMeshEffect::ConsumeChanges();
    if (effectColor != lastColor_ || effectDistance != lastDistance_ ||
        useGraphicAlpha != lastUseGraphicAlpha_) {
        lastColor_ = effectColor;
        lastDistance_ = effectDistance;
        lastUseGraphicAlpha_ = useGraphicAlpha;
        changed = true;
    }
    return changed;
}

void Shadow::Describe(TypeInfo<Shadow>& t) {
    t.Field("effectColor", &Shadow::effectColor)
        .Field("effectDistance", &Shadow::effectDistance)
        .Field("useGraphicAlpha", &Shadow::useGraphicAlpha);
}

}  // namespace cattery
