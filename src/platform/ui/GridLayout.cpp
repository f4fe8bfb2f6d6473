/*
 * Numbers the children that take a place as it walks them, turns each number into a column and
 * row, then derives its own height from the final count.
 */
#include "platform/ui/GridLayout.h"

#include <algorithm>

#include "platform/scene/SceneObject.h"
#include "platform/ui/RectTransform.h"

namespace cattery {

void GridLayout::Layout() {
    const int32_t cols = std::max(1, columns);
    int32_t n = 0;
    for (Transform* child : transform().children()) {
        SceneObject& o = child->sceneObject();
        if (!o.activeSelf() || o.destroying()) continue;
        auto* rt = o.GetComponent<RectTransform>();
        if (!rt) continue;
        // With 3 columns, child 4 (counted from 0) lands in column 1, row 1; cells of 100, spacing
        // 10 and padding 5 put it at (115, -115).
        const int32_t col = n % cols, row = n / cols;
        rt->anchorMin = rt->anchorMax = glm::vec2(0.0f, 1.0f);
        rt->pivot = glm::vec2(0.0f, 1.0f);
        rt->sizeDelta = cellSize;
        rt->anchoredPosition = {padding.x + float(col) * (cellSize.x + spacing.x),
                                -(padding.y + float(row) * (cellSize.y + spacing.y))};
        ++n;
    }
    if (auto* own = GetComponent<RectTransform>()) {
        // Rounds up: 4 children in 3 columns make 2 rows. No children make 0 rows, and then the
        // height is 0 without padding.
        const int32_t rows = (n + cols - 1) / cols;
        const float height =
            rows > 0 ? 2.0f * padding.y + float(rows) * cellSize.y + float(rows - 1) * spacing.y : 0.0f;
        own->sizeDelta.y = height;
    }
}

void GridLayout::Describe(TypeInfo<GridLayout>& t) {
    t.Field("cellSize", &GridLayout::cellSize)
        .Field("spacing", &GridLayout::spacing)
        .Field("padding", &GridLayout::padding)
        .Field("columns", &GridLayout::columns);
}

}  // namespace cattery
