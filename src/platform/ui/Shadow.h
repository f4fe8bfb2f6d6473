#pragma once
// The interface shadow effect: draws a recoloured copy of the graphic's mesh, offset by
// effectDistance, underneath it. Outline effects derive from it and reuse its copy step.
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Color.h"
#include "platform/ui/BaseMeshEffect.h"

namespace cattery {

class Shadow : public BaseMeshEffect {
public:
    Color effectColor{0.0f, 0.0f, 0.0f, 0.5f};
    // In canvas units.
    glm::vec2 effectDistance{1.0f, -1.0f};
    // Scales the shadow's alpha by each vertex's own, so a fading graphic fades its shadow too.
    bool useGraphicAlpha = true;

    void ModifyMesh(VertexHelper& vh) override;
    bool ConsumeChanges() override;

    // The copy step: for each vertex i of [start, end), in order, appends an unchanged copy of it, then
    // moves vertex i by (x, y) and gives it `color`; with useGraphicAlpha its alpha is color.a times the
    // alpha vertex i had, over 255, in integer arithmetic. The range becomes the shadow; the untouched
    // vertices follow at the end of the list. Reserves first, so the copies never reallocate mid-loop.
    void ApplyShadow(std::vector<UIVertex>& verts, Color32 color, int32_t start, int32_t end, float x,
                     float y) const;

    static void Describe(TypeInfo<Shadow>& t);

private:
    Color lastColor_;
    glm::vec2 lastDistance_{0.0f};
    bool lastUseGraphicAlpha_ = false;
};

}  // namespace cattery
