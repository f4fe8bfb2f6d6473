// Kelto's text outline: the blocks of shifted copies it draws, its label lookup, its pooled list, and
// how it loads from scene data and joins a label's rebuild.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/Registration.h"
#include "platform/core/Log.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"
#include "platform/ui/FontAtlas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/OutLineKelto.h"

namespace cattery {
namespace {

using Kelto::UI::OutLineKelto;

// N vertices, three per triangle, each with its own position, colour and alpha.
std::vector<UIVertex> Glyphs(size_t n) {
    // Alpha runs 255, 128, 1 over the three vertices of a triangle, so an outline that took one
    // alpha for a whole triangle would be caught. Red is 100 + i, and position and uv also move
    // with i, so a vertex copied to the wrong place shows up in the comparison.
    std::vector<UIVertex> v;
    for (size_t i = 0; i < n; ++i) {
        const auto k = static_cast<float>(i);
        const uint8_t alpha[] = {255, 128, 1};
        v.push_back({{10.0f + k, 20.0f + 2.0f * k, 0.0f},
                     {static_cast<uint8_t>(100 + i), 50, 25, alpha[i % 3]},
                     {k / 10.0f, 1.0f - k / 10.0f}});
    }
    return v;
}

// Calls ModifyMesh directly on a hand-made stream, so no font is needed. The output is read as
// blocks of N vertices, one block per shift, and the block order is part of what is checked: the
// unshifted glyphs must come last to be drawn over their outline.
TEST(OutLineKelto, DrawsItsBlocksOfShiftedCopiesUnderTheGlyphs) {
    using Shift = std::optional<glm::vec2>;  // nullopt: the glyphs themselves, in their own colours
    // The same two offsets the component is constructed with, written out here so that the
    // expected blocks can be read against them.
    const std::vector<glm::vec2> construction = {{0.0f, 0.0f}, {0.0f, -6.0f}};
    struct Case {
        const char* name;
        size_t n;
        int32_t fontSize;
        glm::vec2 distance;
        std::vector<glm::vec2> offsets;
        bool active;
        bool useGraphicAlpha;
        std::vector<Shift> blocks;
    };
    // Offsets scale with the font size over 50, while the distance does not: (0, -6) becomes (0,
    // -3) at size 25, and (5, 0) becomes (1, 0) at size 10. Each offset gives four corner copies
    // in the order (dx, dy), (dx, -dy), (-dx, dy), (-dx, -dy), and a non-zero offset puts one more
    // copy at its own place before them. So {0, 0} and {0, -6} give 4 + 5 blocks, and the glyphs
    // make 10.
    const Case cases[] = {
        {"construction offsets, font size 50, distance (1, -1)",
         6,
         50,
         {1, -1},
         construction,
         true,
         true,
         {glm::vec2{1, -1}, glm::vec2{1, 1}, glm::vec2{-1, -1}, glm::vec2{-1, 1}, glm::vec2{0, -6},
          glm::vec2{1, -7}, glm::vec2{1, -5}, glm::vec2{-1, -7}, glm::vec2{-1, -5}, std::nullopt}},
        {"font size 25, distance (2, 0.5), own alpha",
         3,
         25,
         {2, 0.5f},
         construction,
         true,
         false,
         {glm::vec2{2, 0.5f}, glm::vec2{2, -0.5f}, glm::vec2{-2, 0.5f}, glm::vec2{-2, -0.5f},
          glm::vec2{0, -3}, glm::vec2{2, -2.5f}, glm::vec2{2, -3.5f}, glm::vec2{-2, -2.5f},
          glm::vec2{-2, -3.5f}, std::nullopt}},
        {"only (0, 0): a plain four-way outline, 5 x N",
         6,
         50,
         {1, -1},
         {{0, 0}},
         true,
         true,
         {glm::vec2{1, -1}, glm::vec2{1, 1}, glm::vec2{-1, -1}, glm::vec2{-1, 1}, std::nullopt}},
        {"one non-zero offset gets its own copy too, 6 x N",
         3,
         10,
         {1, 1},
         {{5, 0}},
         true,
         true,
         {glm::vec2{1, 0}, glm::vec2{2, 1}, glm::vec2{2, -1}, glm::vec2{0, 1}, glm::vec2{0, -1},
          std::nullopt}},
        {"inactive: the mesh stays as it was", 6, 50, {1, -1}, construction, false, true, {std::nullopt}},
        {"no glyphs: an empty mesh", 0, 50, {1, -1}, construction, true, true, {}},
    };
    // The byte form of the effectColor set below: 0.2, 0.4, 0.6 and 0.8 times 255.
    const Color32 effect{51, 102, 153, 204};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        SceneObject* o = scene.CreateObject("Label");
        Text* label = o->AddComponent<Text>();
        label->fontSize = c.fontSize;
        OutLineKelto* outline = o->AddComponent<OutLineKelto>();
        outline->effectColor = Color(0.2f, 0.4f, 0.6f, 0.8f);
        outline->effectDistance = c.distance;
        outline->useGraphicAlpha = c.useGraphicAlpha;
        outline->shadowPosList = c.offsets;
        // ModifyMesh is still called when this is false, so the component itself has to check that
        // it is active.
        outline->SetEnabled(c.active);

        const std::vector<UIVertex> glyphs = Glyphs(c.n);
        VertexHelper vh;
        vh.AddUIVertexTriangleStream(glyphs);
        outline->ModifyMesh(vh);

        std::vector<UIVertex> out;
        vh.GetUIVertexStream(out);
        // Must stop the test on a mismatch, since the loops below index out by block and vertex.
        // With no glyphs both sides are 0 and the loops read nothing.
        ASSERT_EQ(out.size(), c.blocks.size() * c.n);
        EXPECT_EQ(vh.currentVertCount(), static_cast<int32_t>(out.size()));
        for (size_t b = 0; b < c.blocks.size(); ++b)
            for (size_t i = 0; i < c.n; ++i) {
                const UIVertex& g = glyphs[i];
                const UIVertex& v = out[b * c.n + i];
                if (!c.blocks[b]) {
                    EXPECT_EQ(v, g) << "block " << b + 1 << " vertex " << i;
                    continue;
                }
                const glm::vec2 at = glm::vec2(g.position) + *c.blocks[b];
                EXPECT_NEAR(v.position.x, at.x, 1e-5f) << "block " << b + 1 << " vertex " << i;
                EXPECT_NEAR(v.position.y, at.y, 1e-5f) << "block " << b + 1 << " vertex " << i;
                // Integer division rounds down: with effect alpha 204, glyph alphas 255, 128 and 1
                // give 204, 102 and 0. With own alpha each copy has 204.
                const uint8_t a =
                    c.useGraphicAlpha ? static_cast<uint8_t>(effect.a * g.color.a / 255) : effect.a;
                EXPECT_EQ(v.color, (Color32{effect.r, effect.g, effect.b, a})) << "block " << b + 1;
                EXPECT_EQ(v.uv0, g.uv0) << "block " << b + 1;
            }
    }
}

// The outline is added before its label on purpose: a failed lookup must not be remembered, or a
// label added later would never be found.
TEST(OutLineKelto, StartsWithTheHeavierLowerEdgeAndFindsItsLabel) {
    Scene scene;
    SceneObject* o = scene.CreateObject("Label");
    OutLineKelto* outline = o->AddComponent<OutLineKelto>();
    EXPECT_EQ(outline->shadowPosList, (std::vector<glm::vec2>{{0, 0}, {0, -6}}));
    EXPECT_EQ(outline->text(), nullptr) << "no label yet";
    Text* label = o->AddComponent<Text>();
    EXPECT_EQ(outline->text(), label) << "an empty cache looks again";
    EXPECT_EQ(outline->text(), label);
    scene.Destroy(label);
    // The lookup is checked only after a frame has run, so nothing is claimed here about the time
    // between Destroy and that frame.
    scene.RunFrame(0.02f);
    EXPECT_EQ(outline->text(), nullptr) << "a destroyed label is not handed out";
}

// An Image also passes its mesh through the outline but is no Text, so its quad must keep its 4
// vertices.
TEST(OutLineKelto, WithoutALabelLeavesTheMeshAloneAndSaysSoOnce) {
    Scene scene;
    SceneObject* o = scene.CreateObject("Icon");
    Image* image = o->AddComponent<Image>();
    o->AddComponent<OutLineKelto>();
    // Capture starts after the components are added, so the count below covers the two rebuilds
    // alone.
    LogCapture log;
    image->Rebuild();
    // Asks for the vertices to be built again; without it the second Rebuild might have nothing to
    // do, and a single warning would prove little.
    image->SetVerticesDirty();
    image->Rebuild();
    EXPECT_EQ(image->mesh().vertices.size(), 4u);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u) << log.All();
    EXPECT_TRUE(log.Contains("Icon")) << log.All();
}

TEST(OutLineKelto, KeepsItsStreamInTheHelperWithTheCapacityItGrewTo) {
    Scene scene;
    SceneObject* o = scene.CreateObject("Label");
    o->AddComponent<Text>()->fontSize = 50;
    OutLineKelto* outline = o->AddComponent<OutLineKelto>();
    VertexHelper vh;
    vh.AddUIVertexTriangleStream(Glyphs(30));
    outline->ModifyMesh(vh);
    ASSERT_EQ(vh.currentVertCount(), 300);
    // Room for all 10 x N, and the next build of the same size writes into the same buffer.
    EXPECT_GE(vh.streamBuffer().capacity(), 300u);
    // Taken before Clear, so the later comparison covers both the clearing and the second build:
    // 30 vertices in, 300 out, with no new allocation.
    const UIVertex* buffer = vh.streamBuffer().data();
    vh.Clear();
    vh.AddUIVertexTriangleStream(Glyphs(30));
    outline->ModifyMesh(vh);
    EXPECT_EQ(vh.currentVertCount(), 300);
    EXPECT_EQ(vh.streamBuffer().data(), buffer);
}

TEST(OutLineKelto, LoadsFromSceneDataAndOutlinesTheLabelOnRebuild) {
    // The loader finds components by their type names, so the types are registered before the
    // scene is read.
    RegisterAllTypes();
    Scene scene;
    SceneLoader::LoadSceneFromString(scene, R"({ "objects": [
        { "name": "Money", "components": [
            { "type": "RectTransform", "sizeDelta": [400, 100] },
            { "type": "Text", "text": "Money 200", "fontSize": 50, "color": [1, 1, 1, 1] },
            { "type": "OutLineKelto", "effectColor": [0, 0, 0, 1], "effectDistance": [2, -2],
              "useGraphicAlpha": false }
        ] } ] })",
                                     "outline.json");
    SceneObject* o = scene.Find("Money");
    ASSERT_NE(o, nullptr);
    auto* outline = o->GetComponent<OutLineKelto>();
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->effectDistance, glm::vec2(2, -2));
    EXPECT_FALSE(outline->useGraphicAlpha);
    EXPECT_EQ(outline->shadowPosList.size(), 2u) << "the constructor's offsets unless the scene gives some";

    // The checks of loaded values stand above this line so that they still run on a machine
    // without a font; the rest needs real glyphs.
    if (!FontAtlas::Default().hasFont()) GTEST_SKIP() << "no font installed";
    Text* label = o->GetComponent<Text>();
    label->Rebuild();
    const UIMesh& m = label->mesh();
    // 8 glyph quads as 16 triangles, ten times over; the glyphs themselves last, in white.
    ASSERT_EQ(m.vertices.size(), 8u * 6 * 10);
    // The space in "Money 200" makes no quad, so a block is 8 x 6 = 48 vertices and the tenth
    // begins at 432 of 480.
    const size_t last = 8 * 6 * 9;
    for (size_t i = 0; i < m.vertices.size(); ++i)
        EXPECT_EQ(m.vertices[i].color, (i < last ? Color32{0, 0, 0, 255} : Color32{255, 255, 255, 255})) << i;
    // Block 6 is (dx, -0.12 f + dy) = (2, -8) away from the glyphs.
    const glm::vec3 shift = m.vertices[5 * 8 * 6].position - m.vertices[last].position;
    // Vertices 240 and 432 are the same corner of the same glyph, so their difference is the pure
    // shift: (0, -6) at size 50 plus the distance (2, -2).
    EXPECT_NEAR(shift.x, 2.0f, 1e-4f);
    EXPECT_NEAR(shift.y, -8.0f, 1e-4f);
}

}  // namespace
}  // namespace cattery
