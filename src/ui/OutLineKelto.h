#pragma once
// A thick text outline with a heavier lower edge: the usual four-way outline around the glyphs, plus a
// second outlined copy shifted down by DOWNWIDTH scaled with the font size. Rewrites the label's mesh on
// every rebuild with the shadow effect's copy step, in a pooled vertex list, so it allocates nothing
// once the pool's list has grown to the label's worst case.
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/ui/Shadow.h"
#include "platform/ui/Text.h"

namespace cattery::Kelto::UI {

class OutLineKelto : public Shadow {
public:
    OutLineKelto();

    // Offsets of the outline copies, in order, before font scaling (x font size x 0.02): (0, 0), then
    // (0, -DOWNWIDTH) for the heavier lower edge.
    std::vector<glm::vec2> shadowPosList;

    // The label on the same object, looked up on first use.
    Text* text();
    void ModifyMesh(VertexHelper& vh) override;
    bool ConsumeChanges() override;

    static void Describe(TypeInfo<OutLineKelto>& t);

private:
    static constexpr float DOWNWIDTH = 6.0f;

    Ref<Text> m_Text;
    std::vector<glm::vec2> lastPosList_;
    bool warnedNoText_ = false;
};

}  // namespace cattery::Kelto::UI
