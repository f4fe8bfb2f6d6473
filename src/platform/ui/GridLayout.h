#pragma once
// Lays out the children of its object as a grid of equal cells, row by row from the top left, and
// sets its own RectTransform's height (sizeDelta.y; keep its anchors on one row) to the rows', so it can
// be a scrolling list's content. Inactive
// children and children being destroyed take no place: the ones after them close up. Runs in LateUpdate
// (after the frame's logic) and whenever Layout() is called.
#include <glm/glm.hpp>

#include "platform/scene/TypeInfo.h"

namespace cattery {

class GridLayout : public Component {
public:
    glm::vec2 cellSize{100.0f};
    glm::vec2 spacing{0.0f};
    // Left and top margin, in canvas units.
    glm::vec2 padding{0.0f};
    // Cells a row; 1 or more.
    int32_t columns = 1;

    void Layout();
    void LateUpdate() override { Layout(); }

    static void Describe(TypeInfo<GridLayout>& t);
};

}  // namespace cattery
