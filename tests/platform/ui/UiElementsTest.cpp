// Interface element state: anchored layout, button clicks, sprite choice, and the texture and sprite
// loaders behind scene data.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/image/Texture.h"
#include "platform/render/MeshRenderer.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

// Builds a fresh Scene in each test, adds components to new objects, sets their fields and reads
// the resulting state back. The rectangle tests go from anchors to an absolute rectangle, first
// against a given parent and then up a chain of objects to the canvas. The button test follows a
// click through its bound listeners into a log that both targets share. The last two check which
// candidate wins: an override over the base sprite, and a renderer's own material over the shared
// one.
TEST(RectTransform, AnchorsPivotAndSizeInsideTheParent) {
    const UiRect parent{{0, 0}, {1000, 2000}};
    struct Case {
        const char* name;
        glm::vec2 anchorMin, anchorMax, pivot, pos, size;
        UiRect expected;
    };
    // The anchors give a span of the parent, sizeDelta is added to it, and the pivot is the point
    // of the result that sits at the anchor plus the position. Stretched, the span is 1000 by
    // 2000, so -40 leaves 960 by 1960 centred on (500, 1000), a margin of 20 all round. In the
    // top-left case the pivot lands on (20, 2000 - 30) and the box hangs down from 1970 to 1870.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {{450, 975}, {550, 1025}}},
        {"top-left corner, pivot there",
         {0, 1},
         {0, 1},
         {0, 1},
         {20, -30},
         {200, 100},
         {{20, 1870}, {220, 1970}}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, {{20, 20}, {980, 1980}}},
        {"bottom bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {0, 120}, {{0, 10}, {1000, 130}}},
    };
    Scene scene;
    RectTransform* rt = scene.CreateObject("el")->AddComponent<RectTransform>();
    for (const Case& c : cases) {
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.pos;
        rt->sizeDelta = c.size;
        const UiRect r = rt->RectIn(parent);
        EXPECT_EQ(r.min, c.expected.min) << c.name;
        EXPECT_EQ(r.max, c.expected.max) << c.name;
    }
}

TEST(RectTransform, CanvasRectNestsThroughParents) {
    Scene scene;
    SceneObject* root = scene.CreateObject("Canvas");
    root->AddComponent<Canvas>()->size = {1080, 1920};
    root->AddComponent<RectTransform>();
    SceneObject* panel = scene.CreateObject("Panel", &root->transform());
    RectTransform* p = panel->AddComponent<RectTransform>();
    p->anchorMin = {0, 0};
    p->anchorMax = {1, 0.5f};
    p->sizeDelta = {0, 0};
    // A plain object in between does not break the chain.
    SceneObject* group = scene.CreateObject("Group", &panel->transform());
    // Group has no RectTransform, so the label is laid out in the panel's rectangle, whose top
    // right corner is (1080, 960). With anchors and pivot at (1, 1) it extends 200 left and 80
    // down from there, to (880, 880).
    SceneObject* label = scene.CreateObject("Label", &group->transform());
    RectTransform* l = label->AddComponent<RectTransform>();
    l->anchorMin = l->anchorMax = {1, 1};
    l->pivot = {1, 1};
    l->sizeDelta = {200, 80};

    EXPECT_EQ(root->GetComponent<RectTransform>()->CanvasRect(), (UiRect{{0, 0}, {1080, 1920}}));
    EXPECT_EQ(p->CanvasRect(), (UiRect{{0, 0}, {1080, 960}}));
    EXPECT_EQ(l->CanvasRect(), (UiRect{{880, 880}, {1080, 960}}));
}

struct ClickTarget : Component {
    std::vector<std::string>* log = nullptr;
    std::string id;
    void Hit() { log->push_back(id); }
};

TEST(Button, ClickRunsTheBoundCallsOnlyWhenUsable) {
    Scene scene;
    std::vector<std::string> log;
    SceneObject* o = scene.CreateObject("Button");
    Button* b = o->AddComponent<Button>();
    ClickTarget* first = scene.CreateObject("A")->AddComponent<ClickTarget>();
    ClickTarget* second = scene.CreateObject("B")->AddComponent<ClickTarget>();
    first->log = second->log = &log;
    first->id = "A";
    second->id = "B";
    b->onClick.AddListener(first, &ClickTarget::Hit, "Hit");
    b->onClick.AddListener(second, &ClickTarget::Hit, "Hit");

    b->Click();
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B"}));

    log.clear();
    // Each condition is restored before the next is set, so the three clicks are blocked by one
    // cause apiece: not interactable, component disabled, object inactive.
    b->interactable = false;
    b->Click();
    b->interactable = true;
    b->SetEnabled(false);
    b->Click();
    b->SetEnabled(true);
    o->SetActive(false);
    b->Click();
    EXPECT_TRUE(log.empty());

    // The button has to be active again first, or a skipped target could not be told from a
    // blocked click.
    o->SetActive(true);
    scene.Destroy(&first->sceneObject());
    scene.RunFrame(0.02f);
    b->Click();
    EXPECT_EQ(log, (std::vector<std::string>{"B"})) << "a destroyed target is skipped";
}

TEST(Image, OverrideSpriteWinsAndFillIsClamped) {
    Scene scene;
    Image* img = scene.CreateObject("ring")->AddComponent<Image>();
    auto a = Sprite::Whole(std::make_shared<Texture>(16, 8));
    auto b = Sprite::Whole(std::make_shared<Texture>(4, 4));
    EXPECT_EQ(a->rect, glm::vec4(0, 0, 16, 8));
    img->sprite = a;
    EXPECT_EQ(img->activeSprite(), a);
    img->overrideSprite = b;
    EXPECT_EQ(img->activeSprite(), b);
    img->overrideSprite = nullptr;
    EXPECT_EQ(img->activeSprite(), a);

    img->fillMethod = Image::Radial360;
    img->SetFillAmount(1.5f);
    EXPECT_EQ(img->fillAmount, 1.0f);
    img->SetFillAmount(-0.25f);
    EXPECT_EQ(img->fillAmount, 0.0f);
    img->SetFillAmount(0.4f);
    EXPECT_EQ(img->fillAmount, 0.4f);
}

TEST(MeshRenderer, OwnMaterialIsACopyMadeOnce) {
    Scene scene;
    auto shared = std::make_shared<Material>();
    shared->mainTexture = std::make_shared<Texture>(2, 2);
    MeshRenderer* a = scene.CreateObject("a")->AddComponent<MeshRenderer>();
    MeshRenderer* b = scene.CreateObject("b")->AddComponent<MeshRenderer>();
    a->sharedMaterial = b->sharedMaterial = shared;

    // Has to be read before the first material() call, which makes the copy and switches the
    // renderer over to it.
    EXPECT_EQ(a->drawnMaterial(), shared.get());
    Material& own = a->material();
    EXPECT_EQ(&own, &a->material());
    // The copy is shallow: both materials point at the same Texture until own is given another,
    // which leaves the shared one as it was.
    EXPECT_EQ(own.mainTexture, shared->mainTexture);
    own.mainTexture = std::make_shared<Texture>(3, 3);
    EXPECT_EQ(a->drawnMaterial(), &own);
    EXPECT_NE(shared->mainTexture, own.mainTexture);
    EXPECT_EQ(b->drawnMaterial(), shared.get());

    // With no shared material to copy, material() still returns one, with a null texture.
    MeshRenderer* bare = scene.CreateObject("bare")->AddComponent<MeshRenderer>();
    EXPECT_EQ(bare->material().mainTexture, nullptr);
}

}  // namespace
}  // namespace cattery
