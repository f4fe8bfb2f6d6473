// The grid that lays out a scrolling list's cells: places, closing up and the content's height.
#include <gtest/gtest.h>

#include "platform/scene/Scene.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/RectTransform.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

// Uneven cell, spacing and padding values make a mix-up of x and y show. A column step is 200 + 10
// = 210 units and a row step is 260 + 20 = 280.
TEST(GridLayout, PlacesCellsRowByRowAndSkipsHiddenAndDestroyedOnes) {
    test::TestWorld world;
    Scene scene;
    SceneObject* content = scene.CreateObject("content");
    auto* own = content->AddComponent<RectTransform>();
    auto* grid = content->AddComponent<GridLayout>();
    grid->cellSize = {200, 260};
    grid->spacing = {10, 20};
    grid->padding = {5, 8};
    grid->columns = 3;
    std::vector<RectTransform*> cells;
    for (const char* name : {"c0", "c1", "c2", "c3", "c4", "c5"})
        cells.push_back(scene.CreateObject(name, &content->transform())->AddComponent<RectTransform>());
    scene.CreateObject("plain", &content->transform());  // no RectTransform: not a cell
    cells[1]->sceneObject().SetActive(false);
    scene.Destroy(&cells[3]->sceneObject());
    grid->Layout();

    // Cells 0, 2, 4, 5 take the first four places.
    const std::pair<int, glm::vec2> placed[] = {{0, {5, -8}}, {2, {215, -8}}, {4, {425, -8}}, {5, {5, -288}}};
    // Places count only the cells that remain: cell 4 takes the third, at x = 5 + 2 * 210 = 425,
    // and cell 5 starts the second row at y = -(8 + 280) = -288.
    for (const auto& [i, at] : placed) {
        EXPECT_EQ(cells[size_t(i)]->anchoredPosition, at) << "cell " << i;
        EXPECT_EQ(cells[size_t(i)]->sizeDelta, glm::vec2(200, 260));
        // Cells hang from the content's top-left corner, which is why y gets more negative with
        // each row.
        EXPECT_EQ(cells[size_t(i)]->anchorMin, glm::vec2(0, 1));
        EXPECT_EQ(cells[size_t(i)]->pivot, glm::vec2(0, 1));
    }
    // Padding counts at top and bottom, spacing only between the two rows.
    EXPECT_FLOAT_EQ(own->sizeDelta.y, 8 + 260 + 20 + 260 + 8);

    for (RectTransform* c : cells)
        c->sceneObject().SetActive(false);
    grid->Layout();
    // Without cells the padding is dropped as well, so the height is 0 and not 16.
    EXPECT_FLOAT_EQ(own->sizeDelta.y, 0.0f);
}

}  // namespace
}  // namespace cattery
