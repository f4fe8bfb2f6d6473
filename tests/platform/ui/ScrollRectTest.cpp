// Scrolling lists: dragging, the hard limits, the glide after a release, the normalized position, the
// mask that cuts the rows to the viewport, and pointers from the window: taps on buttons in a list
// versus drags of the list, and the joystick kept out of both.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/Registration.h"
#include "platform/input/InputRouter.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasPointer.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/VertexHelper.h"

namespace cattery {
namespace {

constexpr float kDt = 1.0f / 60.0f;

struct ClickCounter : Component {
    int clicks = 0;
    void Hit() { ++clicks; }
};

RectTransform* Place(SceneObject* o, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot, glm::vec2 pos,
                     glm::vec2 size) {
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return rt;
}

// A 720 x 1280 canvas with a list: the viewport spans x 100..500, y 300..850 and masks its content,
// which hangs from the viewport's top, 2000 high, with twenty 100-high rows, each an image and a
// button. Row i spans y 750 - 100 i .. 850 - 100 i while the list is at its top. Next to the list, a
// button of its own at x 550..700, y 300..400.
class ScrollList : public ::testing::Test {
protected:
    ScrollList() {
        root->AddComponent<Canvas>()->size = {720, 1280};
        root->AddComponent<RectTransform>();
        list->content = content;
        list->horizontal = false;
        for (int i = 0; i < 20; ++i) {
            SceneObject* row = scene.CreateObject("Row" + std::to_string(i), &contentObj->transform());
            Place(row, {0, 1}, {1, 1}, {0.5f, 1}, {0, -100.0f * float(i)}, {0, 100});
            rowImages.push_back(row->AddComponent<Image>());
            Button* b = row->AddComponent<Button>();
            ClickCounter* c = row->AddComponent<ClickCounter>();
            b->onClick.AddListener(c, &ClickCounter::Hit, "Hit");
            rowClicks.push_back(c);
        }
        auto* b = loose->AddComponent<Button>();
        b->onClick.AddListener(looseClicks, &ClickCounter::Hit, "Hit");
        loose->AddComponent<Image>();
        scene.RunFrame(kDt);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            scene.RunFrame(kDt);
    }
    float ContentY() const { return content->anchoredPosition.y; }
    std::vector<Graphic*> Drawn() {
        std::vector<Graphic*> out;
        root->GetComponent<Canvas>()->CollectGraphics(out);
        return out;
    }

    Scene scene;
    SceneObject* root = scene.CreateObject("UIRoot");
    SceneObject* view = scene.CreateObject("List", &root->transform());
    RectTransform* viewRt = Place(view, {0, 0}, {0, 0}, {0, 0}, {100, 300}, {400, 550});
    ScrollRect* list = view->AddComponent<ScrollRect>();
    RectMask* mask = view->AddComponent<RectMask>();
    SceneObject* contentObj = scene.CreateObject("Content", &view->transform());
    RectTransform* content = Place(contentObj, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 2000});
    SceneObject* loose = scene.CreateObject("Loose", &root->transform());
    RectTransform* looseRt = Place(loose, {0, 0}, {0, 0}, {0, 0}, {550, 300}, {150, 100});
    ClickCounter* looseClicks = root->AddComponent<ClickCounter>();
    std::vector<Image*> rowImages;
    std::vector<ClickCounter*> rowClicks;
};

TEST_F(ScrollList, DragMovesTheContentWithThePointerAndTheEndsHold) {
    // The content's top sits on the viewport's top at 0 and its bottom on the viewport's bottom at 1450.
    struct Step {
        const char* name;
        glm::vec2 pointer;
        float contentY;
    };
    const Step steps[] = {
        {"up by 120", {300, 620}, 120},
        {"sideways moves nothing on a vertical list", {380, 620}, 120},
        {"back down", {380, 500}, 0},
        {"past the top end holds", {380, 400}, 0},
        {"and back up moves at once", {380, 450}, 50},
        {"far past the bottom end holds", {380, 5450}, 1450},
        {"and back down moves at once", {380, 5420}, 1420},
    };
    list->BeginDrag({300, 500});
    EXPECT_TRUE(list->dragging());
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        list->Drag(s.pointer);
        EXPECT_FLOAT_EQ(ContentY(), s.contentY);
        EXPECT_FLOAT_EQ(content->anchoredPosition.x, 0.0f);
    }
    list->Drag({380, 6000});
    EXPECT_FLOAT_EQ(content->CanvasRect().min.y, 300.0f) << "bottom edge on the viewport's bottom";
    list->Drag({380, -6000});
    EXPECT_FLOAT_EQ(content->CanvasRect().max.y, 850.0f) << "top edge on the viewport's top";
    list->EndDrag();
    EXPECT_FALSE(list->dragging());

    // Horizontally: content as wide as the viewport stays put, wider content moves inside its ends.
    list->horizontal = true;
    list->BeginDrag({300, 500});
    list->Drag({250, 500});
    EXPECT_FLOAT_EQ(content->anchoredPosition.x, 0.0f);
    content->sizeDelta.x = 200;  // 600 wide: 200 to scroll
    list->Drag({150, 500});
    EXPECT_FLOAT_EQ(content->CanvasRect().min.x, -100.0f) << "moved left by 100 from its first place";
    list->Drag({-400, 500});
    EXPECT_FLOAT_EQ(content->CanvasRect().max.x, 500.0f) << "right edge held on the viewport's";
    list->Drag({-300, 500});
    EXPECT_FLOAT_EQ(content->CanvasRect().max.x, 600.0f);
    list->EndDrag();
}

TEST_F(ScrollList, AReleasedListGlidesOnAndSlowsToRest) {
    list->SetVerticalNormalizedPosition(0.5f);
    const float from = ContentY();
    list->BeginDrag({300, 500});
    for (int i = 1; i <= 12; ++i) {
        list->Drag({300, 500 + 8.0f * float(i)});  // 480 units a second
        Frames(1);
    }
    list->EndDrag();
    EXPECT_FLOAT_EQ(ContentY(), from + 96);
    const float speed = list->velocity().y;
    EXPECT_GT(speed, 300.0f);
    EXPECT_LE(speed, 480.0f);

    float y = ContentY(), lastStep = speed * kDt;
    int frames = 0;
    while (list->velocity().y > 0.0f && frames < 600) {
        Frames(1);
        ++frames;
        const float step = ContentY() - y;
        y = ContentY();
        EXPECT_LE(step, lastStep + 1e-3f) << "frame " << frames;
        lastStep = step;
    }
    EXPECT_LT(frames, 600) << "the glide comes to rest";
    EXPECT_GT(frames, 60) << "and takes a while";
    EXPECT_EQ(list->velocity(), glm::vec2(0.0f));
    // Each second keeps decelerationRate of the speed: the glide covers about speed / ln(1 / rate).
    EXPECT_NEAR(y - (from + 96), speed / std::log(1.0f / list->decelerationRate), speed * 0.03f);
    Frames(30);
    EXPECT_EQ(ContentY(), y) << "at rest it stays";
}

TEST_F(ScrollList, TheGlideStopsAtAnEndAndWithoutInertiaAtTheRelease) {
    // Flung towards the bottom end from 100 short of it.
    content->anchoredPosition.y = 1350;
    list->BeginDrag({300, 500});
    for (int i = 1; i <= 10; ++i) {
        list->Drag({300, 500 + 5.0f * float(i)});
        Frames(1);
    }
    list->EndDrag();
    ASSERT_GT(list->velocity().y, 200.0f);
    Frames(120);
    EXPECT_FLOAT_EQ(ContentY(), 1450.0f);
    EXPECT_EQ(list->velocity(), glm::vec2(0.0f));

    list->inertia = false;
    content->anchoredPosition.y = 500;
    list->BeginDrag({300, 500});
    for (int i = 1; i <= 10; ++i) {
        list->Drag({300, 500 + 5.0f * float(i)});
        Frames(1);
    }
    list->EndDrag();
    Frames(30);
    EXPECT_FLOAT_EQ(ContentY(), 550.0f);
}

TEST_F(ScrollList, NormalizedPositionReadsAndPlacesTheContent) {
    struct Case {
        float set, reads, contentY;
    };
    // 1450 to scroll: 1 is the top (0), 0 the bottom (1450).
    const Case cases[] = {
        {1.0f, 1.0f, 0.0f},   {0.0f, 0.0f, 1450.0f}, {0.25f, 0.25f, 1087.5f},
        {0.5f, 0.5f, 725.0f}, {1.5f, 1.0f, 0.0f},    {-0.5f, 0.0f, 1450.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "set " << c.set);
        list->SetVerticalNormalizedPosition(c.set);
        EXPECT_NEAR(ContentY(), c.contentY, 1e-3f);
        EXPECT_NEAR(list->verticalNormalizedPosition(), c.reads, 1e-6f);
        Frames(1);
        EXPECT_NEAR(ContentY(), c.contentY, 1e-3f) << "inside the limits, so the next frame keeps it";
    }
    list->SetVerticalNormalizedPosition(1.0f);
    list->BeginDrag({300, 500});
    list->Drag({300, 790});
    list->EndDrag();
    EXPECT_NEAR(list->verticalNormalizedPosition(), 0.8f, 1e-6f) << "290 down from the top";

    // Setting it stops a glide.
    list->BeginDrag({300, 500});
    for (int i = 1; i <= 5; ++i) {
        list->Drag({300, 500 + 10.0f * float(i)});
        Frames(1);
    }
    list->EndDrag();
    ASSERT_NE(list->velocity(), glm::vec2(0.0f));
    list->SetVerticalNormalizedPosition(0.5f);
    Frames(10);
    EXPECT_NEAR(ContentY(), 725.0f, 1e-3f);

    // Horizontally on wider content: 0 is its left edge on the viewport's, 1 its right edge.
    content->sizeDelta.x = 600;  // 1000 wide
    list->SetHorizontalNormalizedPosition(0.25f);
    EXPECT_NEAR(content->CanvasRect().min.x, -50.0f, 1e-3f);
    EXPECT_NEAR(list->horizontalNormalizedPosition(), 0.25f, 1e-6f);

    // Content shorter than the viewport cannot scroll: it reads as at the top and stays there.
    content->sizeDelta = {0, 300};
    content->anchoredPosition = {0, 0};
    EXPECT_EQ(list->verticalNormalizedPosition(), 1.0f);
    list->SetVerticalNormalizedPosition(0.0f);
    EXPECT_EQ(ContentY(), 0.0f);
}

TEST_F(ScrollList, RowsAreCutToTheViewportAndRowsOutsideAreNotDrawn) {
    auto drawn = [&](int row, const std::vector<Graphic*>& d) {
        return std::find(d.begin(), d.end(), rowImages[size_t(row)]) != d.end();
    };
    std::vector<Graphic*> d = Drawn();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(drawn(i, d), i <= 5) << "row " << i;
    EXPECT_TRUE(drawn(0, d));
    EXPECT_EQ(rowImages[0]->mesh().vertices.size(), 4u) << "wholly inside: untouched";
    // Row 5 spans 250..350: the part above 300 is left, with the top half of its UVs.
    const UIMesh& cut = rowImages[5]->mesh();
    ASSERT_EQ(cut.vertices.size(), 4u);
    EXPECT_EQ(cut.vertices[0].position, glm::vec3(100, 300, 0));
    EXPECT_EQ(cut.vertices[2].position, glm::vec3(500, 350, 0));
    EXPECT_EQ(cut.vertices[0].uv0, glm::vec2(0, 0.5f));
    EXPECT_EQ(cut.vertices[2].uv0, glm::vec2(1, 1));
    EXPECT_TRUE(std::find(d.begin(), d.end(), loose->GetComponent<Image>()) != d.end())
        << "outside the list, nothing is cut";

    // Scrolled by 120: rows 1..6 show, row 1 cut at the top; row 7 (170..270) is out.
    content->anchoredPosition.y = 120;
    d = Drawn();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(drawn(i, d), i >= 1 && i <= 6) << "row " << i;
    EXPECT_EQ(rowImages[1]->mesh().vertices[2].position, glm::vec3(500, 850, 0));

    mask->SetEnabled(false);
    d = Drawn();
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(drawn(i, d)) << "row " << i;
    EXPECT_EQ(rowImages[1]->mesh().vertices[2].position, glm::vec3(500, 870, 0));
}

// The window is 360 x 640 pixels, so the canvas is drawn at half size: canvas (x, y) is window
// (x / 2, 640 - y / 2).
constexpr glm::vec2 kWindow{360, 640};
glm::vec2 At(glm::vec2 canvas) {
    return {canvas.x * 0.5f, kWindow.y - canvas.y * 0.5f};
}

TEST(CanvasPointerMapping, WindowPixelsBecomeCanvasUnitsAsTheCanvasIsDrawn) {
    Scene scene;
    Canvas* canvas = scene.CreateObject("UIRoot")->AddComponent<Canvas>();
    canvas->size = {720, 1280};
    struct Case {
        glm::vec2 window, pos, canvas;
    };
    const Case cases[] = {
        {{360, 640}, {0, 640}, {0, 0}},
        {{360, 640}, {180, 320}, {360, 640}},
        {{360, 640}, {360, 0}, {720, 1280}},
        // Wider than the canvas: bars left and right.
        {{720, 640}, {180, 640}, {0, 0}},
        {{720, 640}, {540, 0}, {720, 1280}},
        // Taller: bars above and below.
        {{360, 1280}, {0, 960}, {0, 0}},
        {{360, 1280}, {360, 320}, {720, 1280}},
    };
    for (const Case& c : cases) {
        const glm::vec2 got = CanvasPointer::ToCanvas(*canvas, c.pos, c.window);
        EXPECT_NEAR(got.x, c.canvas.x, 1e-3f) << c.window.x << "x" << c.window.y << " at " << c.pos.x;
        EXPECT_NEAR(got.y, c.canvas.y, 1e-3f) << c.window.x << "x" << c.window.y << " at " << c.pos.y;
    }
}

TEST_F(ScrollList, ATapOnAButtonInTheListClicksItAndADragScrollsInstead) {
    CanvasPointer pointer(scene);
    const glm::vec2 row2 = At({300, 600});  // row 2 spans 550..650
    struct Case {
        const char* name;
        std::vector<glm::vec2> moves;  // window pixels from the press, then released at the last
        int clicks;
        float contentY;
    };
    const Case cases[] = {
        {"a tap", {}, 1, 0},
        {"a tap that trembles a few pixels", {{3, -2}, {-4, 3}}, 1, 0},
        {"a drag up by 40 pixels scrolls 80 units", {{0, -20}, {0, -40}}, 0, 80},
        {"a drag there and back still is no click", {{0, -40}, {0, 0}}, 0, 0},
        {"sideways past the threshold is a drag too", {{30, 0}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        content->anchoredPosition.y = 0;
        rowClicks[2]->clicks = 0;
        ASSERT_TRUE(pointer.Press(7, row2, kWindow));
        glm::vec2 at = row2;
        for (glm::vec2 m : c.moves) {
            at = row2 + m;
            pointer.Move(7, at, kWindow);
        }
        pointer.Release(7, at, kWindow);
        EXPECT_EQ(rowClicks[2]->clicks, c.clicks);
        EXPECT_FLOAT_EQ(ContentY(), c.contentY);
        EXPECT_FALSE(list->dragging());
        for (int i = 0; i < 20; ++i)
            if (i != 2) {
                EXPECT_EQ(rowClicks[size_t(i)]->clicks, 0) << "row " << i;
            }
        list->StopMovement();
    }

    // While another finger drags the list, a press on a row that wanders off and back is no click
    // either.
    content->anchoredPosition.y = 0;
    ASSERT_TRUE(pointer.Press(1, At({300, 780}), kWindow));
    pointer.Move(1, At({300, 780}) + glm::vec2(0, -30), kWindow);
    ASSERT_TRUE(list->dragging());
    ASSERT_TRUE(pointer.Press(2, row2, kWindow));
    pointer.Move(2, row2 + glm::vec2(0, 30), kWindow);
    EXPECT_FLOAT_EQ(ContentY(), 60.0f) << "the list follows the first finger only";
    pointer.Move(2, row2, kWindow);
    pointer.Release(2, row2, kWindow);
    int clicks = 0;
    for (const ClickCounter* c : rowClicks)
        clicks += c->clicks;
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(list->dragging());
    pointer.Release(1, At({300, 780}) + glm::vec2(0, -30), kWindow);
    EXPECT_FALSE(list->dragging());
}

TEST_F(ScrollList, PressesTakeOnlyButtonsAndListsThatShow) {
    CanvasPointer pointer(scene);
    struct Case {
        const char* name;
        glm::vec2 canvas;
        bool taken;
        Button* button;
    };
    const Case cases[] = {
        {"a row in the list", {300, 780}, true, rowImages[0]->GetComponent<Button>()},
        {"the loose button", {600, 350}, true, loose->GetComponent<Button>()},
        {"bare canvas", {600, 900}, false, nullptr},
        // Row 5 spans 250..350 and shows above 300 only; below the viewport it takes nothing, and
        // row 7 (50..150) is cut away whole.
        {"the hidden part of a row", {300, 270}, false, nullptr},
        {"a row cut away whole", {300, 100}, false, nullptr},
        {"the shown part of that row", {300, 320}, true, rowImages[5]->GetComponent<Button>()},
    };
    Drawn();  // the meshes are built by the canvas, as each frame's render does
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CanvasPointer::Hit hit = pointer.HitTest(At(c.canvas), kWindow);
        EXPECT_EQ(hit.button, c.button);
        EXPECT_EQ(pointer.Press(1, At(c.canvas), kWindow), c.taken);
        pointer.CancelAll();
    }

    // Outside a list a press stays a tap however far it wanders, and clicks if let go on the button.
    ASSERT_TRUE(pointer.Press(1, At({600, 350}), kWindow));
    pointer.Move(1, At({600, 350}) + glm::vec2(0, 200), kWindow);
    pointer.Release(1, At({610, 360}), kWindow);
    EXPECT_EQ(looseClicks->clicks, 1);
    ASSERT_TRUE(pointer.Press(1, At({600, 350}), kWindow));
    pointer.Release(1, At({600, 900}), kWindow);
    EXPECT_EQ(looseClicks->clicks, 1) << "let go elsewhere";

    // A button that is not interactable is drawn but takes no press outside a list.
    loose->GetComponent<Button>()->interactable = false;
    EXPECT_FALSE(pointer.Press(1, At({600, 350}), kWindow));
}

class RecordingListener : public JoystickListener {
public:
    void Move(glm::vec2) override { ++moves; }
    void StopMove() override { ++stops; }
    int moves = 0, stops = 0;
};

SDL_Event Mouse(uint32_t type, glm::vec2 p) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = int(p.x);
        e.motion.y = int(p.y);
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = int(p.x);
        e.button.y = int(p.y);
    }
    return e;
}

SDL_Event Finger(uint32_t type, SDL_FingerID id, glm::vec2 p) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = p.x / kWindow.x;
    e.tfinger.y = p.y / kWindow.y;
    return e;
}

TEST_F(ScrollList, TheRouterGivesDragsOnTheListToItAndOthersToTheJoystick) {
    RecordingListener listener;
    InputRouter router(&listener);
    router.SetWindowSize(int(kWindow.x), int(kWindow.y));
    CanvasPointer pointer(scene);
    router.SetInterfacePointer(&pointer);
    // Row 3 (450..550) is in the lower part of the window, where a press would start the joystick.
    const glm::vec2 onList = At({300, 500});
    ASSERT_GT(onList.y, kWindow.y / 3);

    EXPECT_TRUE(router.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, onList)));
    EXPECT_TRUE(router.HandleEvent(Mouse(SDL_MOUSEMOTION, onList - glm::vec2(0, 30))));
    EXPECT_TRUE(router.HandleEvent(Mouse(SDL_MOUSEBUTTONUP, onList - glm::vec2(0, 30))));
    EXPECT_FLOAT_EQ(ContentY(), 60.0f);
    EXPECT_EQ(listener.moves, 0);
    EXPECT_FALSE(router.joystick().dragging());
    EXPECT_EQ(rowClicks[3]->clicks, 0);
    list->StopMovement();

    // A tap through the router clicks.
    EXPECT_TRUE(router.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, onList)));
    EXPECT_TRUE(router.HandleEvent(Mouse(SDL_MOUSEBUTTONUP, onList)));
    EXPECT_EQ(rowClicks[4]->clicks, 1) << "row 4 is under the pointer after the scroll";
    EXPECT_EQ(rowClicks[3]->clicks, 0);

    // Off the interface the joystick starts, and a finger on the list meanwhile scrolls it.
    const glm::vec2 floor = At({600, 900}) + glm::vec2(0, 200);
    ASSERT_TRUE(router.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, floor)));
    EXPECT_TRUE(router.HandleEvent(Mouse(SDL_MOUSEMOTION, floor + glm::vec2(20, 0))));
    EXPECT_TRUE(router.joystick().dragging());
    const int stickMoves = listener.moves;
    EXPECT_GE(stickMoves, 1);
    const float before = ContentY();
    EXPECT_TRUE(router.HandleEvent(Finger(SDL_FINGERDOWN, 5, onList)));
    EXPECT_TRUE(router.HandleEvent(Finger(SDL_FINGERMOTION, 5, onList - glm::vec2(0, 25))));
    EXPECT_FLOAT_EQ(ContentY(), before + 50);
    EXPECT_TRUE(list->dragging());
    EXPECT_EQ(listener.moves, stickMoves) << "the finger does not move the stick";

    // Losing the focus lets go of both; the finger's late release is nobody's.
    router.ReleaseAll();
    EXPECT_FALSE(list->dragging());
    EXPECT_EQ(listener.stops, 1);
    EXPECT_FALSE(router.HandleEvent(Finger(SDL_FINGERUP, 5, onList)));
}

TEST(ScrollRectSceneData, ListsAndMasksLoadFromSceneFiles) {
    RegisterAllTypes();
    Scene scene;
    SceneLoader::LoadSceneFromString(scene, R"({"name": "t", "objects": [
        {"name": "UIRoot", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
          {"name": "List", "components": [{"type": "RectTransform"}, {"type": "RectMask"},
             {"type": "ScrollRect", "content": {"ref": "UIRoot/List/Content"}, "horizontal": false,
              "inertia": false, "decelerationRate": 0.5}],
           "children": [{"name": "Content", "components": [{"type": "RectTransform"}]}]}]}]})",
                                     "list.json");
    SceneObject* o = scene.Find("UIRoot/List");
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->GetComponent<RectMask>(), nullptr);
    const auto* list = o->GetComponent<ScrollRect>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->content.get(), scene.Find("UIRoot/List/Content")->GetComponent<RectTransform>());
    EXPECT_FALSE(list->horizontal);
    EXPECT_TRUE(list->vertical);
    EXPECT_FALSE(list->inertia);
    EXPECT_FLOAT_EQ(list->decelerationRate, 0.5f);
}

}  // namespace
}  // namespace cattery
