// A portrait canvas in windows of other shapes: shown whole and centred, the spare room split on both
// sides; elements anchored to the screen's edges follow the window's edges, the others stay on the canvas.
#include <gtest/gtest.h>

#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasPointer.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

struct Window {
    const char* name;
    glm::vec2 pixels;
    UiRect screen;  // in canvas units
};

class ScreenEdges : public ::testing::TestWithParam<Window> {
protected:
    test::TestWorld world;
    Scene scene;
};

// A 116-unit button 20 units in from the top right corner, or the top left.
RectTransform* Corner(Scene& scene, Transform& canvas, const char* name, bool screenEdges, float side) {
    SceneObject* o = scene.CreateObject(name, &canvas);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = glm::vec2(side, 1.0f);
    rt->anchoredPosition = {side > 0.5f ? -20.0f : 20.0f, -20.0f};
    rt->sizeDelta = glm::vec2(116.0f);
    rt->screenEdges = screenEdges;
    o->AddComponent<Image>();
    o->AddComponent<Button>();
    return rt;
}

TEST_P(ScreenEdges, EdgeElementsFollowTheWindow) {
    const Window& w = GetParam();
    SceneObject* ui = scene.CreateObject("UI");
    auto* canvas = ui->AddComponent<Canvas>();
    canvas->size = {720, 1280};
    ui->AddComponent<RectTransform>();
    RectTransform* edge = Corner(scene, ui->transform(), "Edge", true, 1.0f);
    RectTransform* inner = Corner(scene, ui->transform(), "Inner", false, 0.0f);

    // Before a front end says, the screen is the canvas: headless layouts do not move.
    EXPECT_EQ(canvas->ScreenRect(), (UiRect{{0, 0}, {720, 1280}}));
    EXPECT_EQ(edge->CanvasRect().max, glm::vec2(700.0f, 1260.0f));

    // A press 10 pixels in from the window's top right corner, past the button's 20-unit margin. The
    // pointer tells the canvas its window before it looks.
    const Canvas::Fit fit = canvas->FitTo(w.pixels);
    const glm::vec2 corner(w.pixels.x - 10.0f - 20.0f * fit.scale, 10.0f + 20.0f * fit.scale);
    CanvasPointer pointer(scene);
    const CanvasPointer::Hit hit = pointer.HitTest(corner, w.pixels);
    ASSERT_NE(hit.button, nullptr);
    EXPECT_EQ(&hit.button->sceneObject(), &edge->sceneObject());

    const UiRect s = canvas->ScreenRect();
    EXPECT_NEAR(s.min.x, w.screen.min.x, 0.01f);
    EXPECT_NEAR(s.max.x, w.screen.max.x, 0.01f);
    EXPECT_NEAR(s.min.y, w.screen.min.y, 0.01f);
    EXPECT_NEAR(s.max.y, w.screen.max.y, 0.01f);
    const UiRect r = edge->CanvasRect();
    EXPECT_NEAR(r.max.x, s.max.x - 20.0f, 0.01f);
    EXPECT_NEAR(r.max.y, s.max.y - 20.0f, 0.01f);
    // The other stays in the canvas's own corner.
    EXPECT_EQ(inner->CanvasRect().min, glm::vec2(20.0f, 1260.0f - 116.0f));
}

// 1920 x 1080: scale 1080 / 1280, the window is 2275.6 units wide, 777.8 spare on each side.
INSTANTIATE_TEST_SUITE_P(
    Windows, ScreenEdges,
    ::testing::Values(Window{"Portrait", {720, 1280}, {{0, 0}, {720, 1280}}},
                      Window{"PhoneTwice", {1440, 2560}, {{0, 0}, {720, 1280}}},
                      Window{"Landscape", {1920, 1080}, {{-777.7778f, 0}, {1497.7778f, 1280}}},
                      Window{"TallPhone", {1080, 2400}, {{0, -160}, {720, 1440}}}),
    [](const ::testing::TestParamInfo<Window>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace cattery
