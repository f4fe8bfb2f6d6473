// When graphics rebuild their meshes, how mesh effects join in, and what a canvas hands the renderer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/image/Texture.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FontAtlas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Shadow.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

namespace cattery {
namespace {

// A canvas with an image (and a shadow on it) and a label. The label uses an atlas without a font, so
// these tests do not depend on what is installed.
struct Shop {
    // Declared first because members are initialised in declaration order, and every object and
    // component below is created in this scene.
    Scene scene;
    SceneObject* canvas = scene.CreateObject("Canvas");
    SceneObject* icon = scene.CreateObject("Icon", &canvas->transform());
    SceneObject* label = scene.CreateObject("Label", &canvas->transform());
    RectTransform* iconRect = icon->AddComponent<RectTransform>();
    Image* image = icon->AddComponent<Image>();
    Shadow* shadow = icon->AddComponent<Shadow>();
    RectTransform* labelRect = label->AddComponent<RectTransform>();
    Text* text = label->AddComponent<Text>();
    FontAtlas noFont{std::filesystem::path{}};
    std::shared_ptr<Sprite> sprite = Sprite::Whole(std::make_shared<Texture>(8, 8));

    // Sets only the canvas size and the label's font and text. The image has no sprite yet, so
    // tests can assign one as their change.
    Shop() {
        canvas->AddComponent<Canvas>()->size = {1000, 1000};
        text->font = &noFont;
        text->text = "Money";
    }
};

// Every case gets the same four checks: the first Rebuild builds, the second finds nothing to do,
// the change causes exactly one more build, and the one after that is idle again.
TEST(GraphicRebuild, RebuildsOnceForEachChangeOfWhatShapesTheMesh) {
    struct Case {
        const char* name;
        // A plain function pointer, so only lambdas without captures fit here. It picks the
        // graphic whose mesh the change should affect, which need not be the object being changed.
        Graphic* (*target)(Shop&);
        std::function<void(Shop&)> change;
    };
    // The return type is spelled out because the lambda would otherwise return Image*, and a
    // lambda converts only to a function pointer with the same return type.
    auto img = [](Shop& s) -> Graphic* { return s.image; };
    auto txt = [](Shop& s) -> Graphic* { return s.text; };
    const Case cases[] = {
        {"colour", img, [](Shop& s) { s.image->color = Color(1, 0, 0, 1); }},
        {"size", img,
         [](Shop& s) {
             // Each new value has to differ from the one the Shop starts with. An equal value
             // counts as no change, and Rebuild would then return false.
             s.iconRect->sizeDelta = {120, 100};
         }},
        {"position", img,
         [](Shop& s) {
             // Moving counts as a change of the mesh because vertices are stored in canvas units,
             // with the rectangle's position already in them.
             s.iconRect->anchoredPosition = {5, 0};
         }},
        {"parent canvas size", img,
         [](Shop& s) {
             // Nothing on the icon itself is touched. The canvas goes from 1000 to 800 units wide,
             // and the image has to notice that through its parent.
             s.canvas->GetComponent<Canvas>()->size = {800, 1000};
         }},
        {"sprite", img, [](Shop& s) { s.image->sprite = s.sprite; }},
        {"override sprite", img, [](Shop& s) { s.image->overrideSprite = s.sprite; }},
        {"fill method", img, [](Shop& s) { s.image->fillMethod = Image::Radial360; }},
        {"fill amount", img, [](Shop& s) { s.image->fillAmount = 0.5f; }},
        {"fill direction", img, [](Shop& s) { s.image->fillClockwise = false; }},
        {"fill origin", img, [](Shop& s) { s.image->fillOrigin = 2; }},
        {"shadow colour", img, [](Shop& s) { s.shadow->effectColor = Color(1, 1, 1, 1); }},
        {"shadow distance", img,
         [](Shop& s) {
             // The effect is a component of its own, yet it is the image's Rebuild that must pick
             // up the new offset, since effects write into the image's mesh.
             s.shadow->effectDistance = {2, -2};
         }},
        {"shadow alpha rule", img, [](Shop& s) { s.shadow->useGraphicAlpha = false; }},
        {"shadow switched off", img, [](Shop& s) { s.shadow->SetEnabled(false); }},
        {"second effect added", img, [](Shop& s) { s.icon->AddComponent<Shadow>(); }},
        {"forced", img, [](Shop& s) { s.image->SetVerticesDirty(); }},
        {"text", txt, [](Shop& s) { s.text->text = "Money 200"; }},
        {"font size", txt, [](Shop& s) { s.text->fontSize = 50; }},
        {"rich text switch", txt, [](Shop& s) { s.text->supportRichText = false; }},
        {"alignment", txt, [](Shop& s) { s.text->alignment = Text::MiddleCenter; }},
        {"wrapping", txt, [](Shop& s) { s.text->horizontalOverflow = Text::Wrap; }},
        {"line spacing", txt, [](Shop& s) { s.text->lineSpacing = 1.5f; }},
        {"label colour", txt, [](Shop& s) { s.text->color = Color(1, 1, 1, 0.5f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Shop for each case keeps one change from leaking into the next and brings back the
        // unbuilt state that the first check relies on.
        Shop s;
        Graphic* g = c.target(s);
        ASSERT_TRUE(g->Rebuild()) << "first build";
        EXPECT_FALSE(g->Rebuild()) << "nothing changed";
        // Read after the idle Rebuild, so the comparison below counts only what the change itself
        // causes.
        const uint64_t version = g->meshVersion();
        c.change(s);
        EXPECT_TRUE(g->Rebuild());
        // Exactly one step: a version that jumped by two would mean the mesh was built twice for
        // one change.
        EXPECT_EQ(g->meshVersion(), version + 1);
        EXPECT_FALSE(g->Rebuild()) << "the change is taken in once";
    }
}

TEST(GraphicRebuild, TheSameTextAssignedAgainIsNoChange) {
    Shop s;
    // Uses up the first build, which happens whatever the text is. Without it the check below
    // would see that build instead of the effect of the assignment.
    s.text->Rebuild();
    // Joined at run time, so this is a separate string with equal characters. The check therefore
    // needs a comparison by content, not by address or by the mere act of assigning.
    s.text->text = std::string("Mon") + "ey";
    EXPECT_FALSE(s.text->Rebuild());
}

// Block b of 6 vertices (one quad as a triangle stream) shifted by `shift` in colour `c`.
void ExpectBlock(const UIMesh& m, const std::vector<UIVertex>& quad, size_t b, glm::vec2 shift, Color32 c) {
    // Reads vertices b * 6 to b * 6 + 5, so block 3 ends at index 23. The caller must have checked
    // the vertex count first, as nothing here guards the access.
    for (size_t i = 0; i < 6; ++i) {
        const UIVertex& v = m.vertices[b * 6 + i];
        EXPECT_EQ(v.position, quad[i].position + glm::vec3(shift, 0.0f)) << "block " << b << " vertex " << i;
        EXPECT_EQ(v.color, c) << "block " << b << " vertex " << i;
    }
}

TEST(GraphicRebuild, EffectsRewriteTheMeshInComponentOrder) {
    Shop s;
    s.iconRect->sizeDelta = {100, 50};
    s.image->color = Color(1, 1, 1, 1);
    s.shadow->effectColor = Color(1, 0, 0, 1);
    // The two shadows move along different axes, so each sum of offsets is unique: (1, 0), (0, 10)
    // and, for the shadow of a shadow, (1, 10).
    s.shadow->effectDistance = {1, 0};
    // Added after the Shop's own shadow, which puts it second in component order.
    Shadow* second = s.icon->AddComponent<Shadow>();
    second->effectColor = Color(0, 0, 1, 1);
    second->effectDistance = {0, 10};

    // The plain quad as a triangle stream, for reference.
    s.shadow->SetEnabled(false);
    second->SetEnabled(false);
    s.image->Rebuild();
    ASSERT_EQ(s.image->mesh().vertices.size(), 4u) << "inactive effects leave the mesh alone";
    std::vector<UIVertex> quad;
    // Following the six indices turns the four shared corners into six separate vertices, the
    // layout that the mesh has once an effect has run.
    for (uint32_t i : s.image->mesh().indices)
        quad.push_back(s.image->mesh().vertices[i]);

    s.shadow->SetEnabled(true);
    second->SetEnabled(true);
    s.image->Rebuild();
    const UIMesh& m = s.image->mesh();
    // Each shadow doubles what it receives: 6 vertices become 12, then 24. There is one index per
    // vertex, since the stream shares no corners.
    ASSERT_EQ(m.vertices.size(), 24u);
    ASSERT_EQ(m.indices.size(), 24u);
    const Color32 red{255, 0, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    // The second shadow copies the first one's output: its shadow of the red copy is drawn first.
    ExpectBlock(m, quad, 0, {1, 10}, blue);
    // The second shadow's copy of the white quad. Together with block 0 it forms the blue half,
    // which lies under everything the first shadow produced.
    ExpectBlock(m, quad, 1, {0, 10}, blue);
    ExpectBlock(m, quad, 2, {1, 0}, red);
    // The original quad keeps its place and colour and comes last, so it is drawn over all its
    // shadows.
    ExpectBlock(m, quad, 3, {0, 0}, white);
}

TEST(GraphicRebuild, QuadsFollowTheRectangleOnTheCanvas) {
    Shop s;
    // With both anchors and the pivot at the lower left, anchoredPosition is the lower-left corner
    // itself: (100, 200) plus the size (300, 50) gives (400, 250).
    s.iconRect->anchorMin = s.iconRect->anchorMax = {0, 0};
    s.iconRect->pivot = {0, 0};
    s.iconRect->anchoredPosition = {100, 200};
    s.iconRect->sizeDelta = {300, 50};
    // An active shadow would turn the four vertices into a longer triangle stream, and the corner
    // checks below would no longer fit.
    s.shadow->SetEnabled(false);
    RawImage* raw = s.scene.CreateObject("Portrait", &s.canvas->transform())->AddComponent<RawImage>();
    RectTransform* rawRect = raw->GetComponent<RectTransform>();
    // Adding a RawImage does not bring a RectTransform with it. The second case depends on this.
    ASSERT_EQ(rawRect, nullptr);
    // The rectangle is x, y, width, height. Starting at v = 1 with height -1 makes v run from 1 at
    // the bottom to 0 at the top.
    raw->uvRect = {0.0f, 1.0f, 1.0f, -1.0f};  // a render target shown upside down

    struct Case {
        Graphic* g;
        glm::vec2 min, max, uvMin, uvMax;
    };
    const Case cases[] = {
        {s.image, {100, 200}, {400, 250}, {0, 0}, {1, 1}},
        // Without a RectTransform: a zero-sized rectangle at the origin.
        {raw, {0, 0}, {0, 0}, {0, 1}, {1, 0}},
    };
    for (const Case& c : cases) {
        c.g->Rebuild();
        const UIMesh& m = c.g->mesh();
        ASSERT_EQ(m.vertices.size(), 4u);
        // Vertices 0 and 2 are opposite corners, minimum and maximum, so these two fix the whole
        // rectangle.
        EXPECT_EQ(m.vertices[0].position, glm::vec3(c.min, 0));
        EXPECT_EQ(m.vertices[2].position, glm::vec3(c.max, 0));
        EXPECT_EQ(m.vertices[0].uv0, c.uvMin);
        EXPECT_EQ(m.vertices[2].uv0, c.uvMax);
        EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));
    }
}

TEST(Canvas, CollectsVisibleGraphicsBackToFrontAndRebuildsThem) {
    Scene scene;
    SceneObject* root = scene.CreateObject("Canvas");
    root->AddComponent<Canvas>();
    auto child = [&](const char* name, SceneObject* parent) {
        return scene.CreateObject(name, &parent->transform());
    };
    // A graphic on the canvas object itself is collected too, and before its children, so it lies
    // behind them.
    Image* back = root->AddComponent<Image>();
    Image* a = child("a", root)->AddComponent<Image>();
    SceneObject* hidden = child("hidden", root);
    hidden->AddComponent<Image>();
    child("underHidden", hidden)->AddComponent<Image>();
    SceneObject* off = child("off", root);
    // Only the component is disabled while the object stays active. The image drops out, but its
    // child is still collected.
    off->AddComponent<Image>()->SetEnabled(false);
    Image* offChild = child("offChild", off)->AddComponent<Image>();
    SceneObject* d = child("d", root);
    Image* dImage = d->AddComponent<Image>();
    Image* e = child("e", d)->AddComponent<Image>();
    SceneObject* nested = child("nested", root);
    // The nested canvas takes its own image out of the outer canvas's list, so that image is
    // absent from the expected order.
    nested->AddComponent<Canvas>();
    nested->AddComponent<Image>();
    // Deactivating the object removes its whole subtree, including underHidden, which is not
    // itself switched off.
    hidden->SetActive(false);

    std::vector<Graphic*> order;
    root->GetComponent<Canvas>()->CollectGraphics(order);
    EXPECT_EQ(order, (std::vector<Graphic*>{back, a, offChild, dImage, e}));
    // The test never calls Rebuild, so version 1 shows that collecting built each mesh, and did so
    // once.
    for (Graphic* g : order)
        EXPECT_EQ(g->meshVersion(), 1u) << g->sceneObject().name;

    order.clear();
    e->color = Color(0, 1, 0, 1);
    root->GetComponent<Canvas>()->CollectGraphics(order);
    EXPECT_EQ(e->meshVersion(), 2u);
    EXPECT_EQ(a->meshVersion(), 1u) << "unchanged graphics keep their mesh";
}

TEST(MainTexture, EachGraphicNamesWhatItIsDrawnWith) {
    Shop s;
    EXPECT_EQ(s.image->mainTexture(), UITexture{}) << "no sprite: plain colour";
    s.image->sprite = s.sprite;
    EXPECT_EQ(s.image->mainTexture().texture, s.sprite->texture.get());
    // A label names its atlas and leaves the texture null, while an image with a sprite names a
    // texture.
    EXPECT_EQ(s.text->mainTexture(), (UITexture{nullptr, &s.noFont}));
    // A label without a font falls back to the shared default atlas instead of naming nothing.
    s.text->font = nullptr;
    EXPECT_EQ(s.text->mainTexture().fontAtlas, &FontAtlas::Default());
}

}  // namespace
}  // namespace cattery
