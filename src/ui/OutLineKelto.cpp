#include "ui/OutLineKelto.h"

#include "platform/core/Log.h"
#include "platform/scene/SceneObject.h"

namespace cattery::Kelto::UI {
namespace {

// Below this squared length an offset counts as zero and gets no shifted copy of its own.
constexpr float kZeroSqr = 9.99999944e-11f;

}  // namespace

OutLineKelto::OutLineKelto() : shadowPosList{{0.0f, 0.0f}, {0.0f, -DOWNWIDTH}} {
    lastPosList_.reserve(4);
}

Text* OutLineKelto::text() {
    if (!m_Text) m_Text = GetComponent<Text>();
    return m_Text.get();
}

void OutLineKelto::ModifyMesh(VertexHelper& vh) {
    if (!IsActive()) return;
    Text* label = text();
    if (!label) {
        // Scene data put the effect on something that is not a label: leave that mesh alone.
        if (!warnedNoText_)
            Log::Warning("OutLineKelto on {} has no Text: no outline drawn", sceneObject().Path());
        warnedNoText_ = true;
        return;
    }
    std::vector<UIVertex>* output = &vh.streamBuffer();
    vh.GetUIVertexStream(*output);
    const size_t n = output->size();
    const size_t k = shadowPosList.size();
    // The glyphs plus up to five copies per offset: every copy step after this fits.
    if (output->capacity() < n * (k * 5 + 1)) output->reserve(n * (k * 5 + 1));

    const Color32 c = Color32::From(effectColor);
    const float dx = effectDistance.x, dy = effectDistance.y;
    const float f = static_cast<float>(label->fontSize);
    auto count = [&] { return static_cast<int32_t>(output->size()); };
    int32_t start = 0;
    for (const glm::vec2& o : shadowPosList) {
        int32_t end = count();
        const float x = o.x * f * 0.02f;
        const float y = o.y * f * 0.02f;
        if (o.x * o.x + o.y * o.y >= kZeroSqr) {
            ApplyShadow(*output, c, start, count(), x, y);
            start = end;
            end = count();
        }
        ApplyShadow(*output, c, start, count(), x + dx, y + dy);
        start = end;
        end = count();
        ApplyShadow(*output, c, start, count(), x + dx, y - dy);
        start = end;
        end = count();
        ApplyShadow(*output, c, start, count(), x - dx, y + dy);
        start = end;
        end = count();
        ApplyShadow(*output, c, start, count(), x - dx, y - dy);
        start = end;
    }
    vh.Clear();
    vh.AddUIVertexTriangleStream(*output);
}

bool OutLineKelto::ConsumeChanges() {
    bool changed = Shadow::ConsumeChanges();
    if (shadowPosList != lastPosList_) {
        lastPosList_ = shadowPosList;
        changed = true;
    }
    return changed;
}

void OutLineKelto::Describe(TypeInfo<OutLineKelto>& t) {
    t.Base<Shadow>().Field("shadowPosList", &OutLineKelto::shadowPosList);
}

}  // namespace cattery::Kelto::UI
