/*
 * Rotates the graphic's finished vertices and reports a changed angle as a mesh change, so `angle`
 * can be set as a plain field.
 */
#include "ui/GoalArrowTurn.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

#include "platform/ui/Graphic.h"

namespace cattery {

void GoalArrowTurn::ModifyMesh(VertexHelper& vh) {
    if (!IsActive() || angle == 0.0f) return;
    const Graphic* g = graphic();
    if (!g) return;
    const glm::vec2 c = g->rect().center();
    const float a = angle * glm::pi<float>() / 180.0f;
    const float cs = std::cos(a), sn = std::sin(a);
    std::vector<UIVertex>& stream = vh.streamBuffer();
    vh.GetUIVertexStream(stream);
    for (UIVertex& v : stream) {
        const float x = v.position.x - c.x, y = v.position.y - c.y;
        // At 90 degrees cs is 0 and sn is 1, so a tip at offset (0, 10) moves to (−10, 0),
        // pointing left.
        v.position.x = c.x + x * cs - y * sn;
        v.position.y = c.y + x * sn + y * cs;
    }
    // Without clearing, the turned triangles would join the unturned ones.
    vh.Clear();
    vh.AddUIVertexTriangleStream(stream);
}

bool GoalArrowTurn::ConsumeChanges() {
    bool changed = BaseMeshEffect::ConsumeChanges();
    if (angle != lastAngle_) {
        lastAngle_ = angle;
        changed = true;
    }
    return changed;
}

void GoalArrowTurn::Describe(TypeInfo<GoalArrowTurn>& t) {
    t.Field("angle", &GoalArrowTurn::angle);
}

}  // namespace cattery
