// Image meshes: the sprite's part of the texture, linear fills and radial pies.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>

#include "platform/image/Texture.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "support/MeshArea.h"

namespace cattery {
namespace {

// An image at (x, y) of size (w, h) on a canvas, rectangle corners in canvas units.
class ImageMesh : public ::testing::Test {
protected:
    // Puts both anchors and the pivot at the lower left, so that (x, y) is the rectangle's minimum
    // corner and (x + w, y + h) its maximum.
    void Place(float x, float y, float w, float h) {
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
        rt->anchoredPosition = {x, y};
        rt->sizeDelta = {w, h};
    }
    // Returns a reference to the image's own mesh, not a copy. Finish reading it before the next
    // Build, which rewrites the same mesh.
    const UIMesh& Build() {
        image->Rebuild();
        return image->mesh();
    }
    // Measures the mesh as last built. Call Build first after changing a field.
    float Area() const { return test::MeshArea(image->mesh()); }

    Scene scene;
    // AddComponent returns the component, so a lambda run on the spot sets the size and still
    // hands back the object. It uses scene, which must stay declared above it.
    SceneObject* canvas = [this] {
        SceneObject* o = scene.CreateObject("Canvas");
        o->AddComponent<Canvas>()->size = {1000, 1000};
        return o;
    }();
    SceneObject* obj = scene.CreateObject("Image", &canvas->transform());
    RectTransform* rt = obj->AddComponent<RectTransform>();
    Image* image = obj->AddComponent<Image>();
};

TEST_F(ImageMesh, QuadShowsTheSpritesPartOfTheTextureInTheImageColour) {
    Place(100, 200, 200, 100);
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = std::make_shared<Texture>(64, 32);
    // In texels of the 64 by 32 texture: u runs from 16 / 64 = 0.25 to 48 / 64 = 0.75, and v from
    // 8 / 32 = 0.25 to 24 / 32 = 0.75.
    sprite->rect = {16, 8, 32, 16};
    image->sprite = sprite;
    image->color = Color(1.0f, 0.5f, 0.0f, 1.0f);

    const UIMesh& m = Build();
    ASSERT_EQ(m.vertices.size(), 4u);
    EXPECT_EQ(m.vertices[0].position, glm::vec3(100, 200, 0));
    EXPECT_EQ(m.vertices[2].position, glm::vec3(300, 300, 0));
    EXPECT_EQ(m.vertices[0].uv0, glm::vec2(0.25f, 0.25f));
    EXPECT_EQ(m.vertices[2].uv0, glm::vec2(0.75f, 0.75f));
    // Green 0.5 becomes 127.5 on the byte scale and is expected as 128, so the conversion rounds
    // and does not cut off.
    for (const UIVertex& v : m.vertices)
        EXPECT_EQ(v.color, (Color32{255, 128, 0, 255}));
}

TEST_F(ImageMesh, LinearFillsCutTheQuadAndItsUvs) {
    Place(100, 200, 200, 100);
    struct Case {
        const char* name;
        int32_t method, origin;
        float amount;
        // The corners that remain after the cut, in canvas units. Half from the right keeps x from
        // 200 to 300, for example.
        glm::vec2 min, max;
    };
    const Case cases[] = {
        {"horizontal half from the left", Image::Horizontal, 0, 0.5f, {100, 200}, {200, 300}},
        {"horizontal half from the right", Image::Horizontal, 1, 0.5f, {200, 200}, {300, 300}},
        {"horizontal over 1 is whole", Image::Horizontal, 0, 1.5f, {100, 200}, {300, 300}},
        {"vertical quarter from the bottom", Image::Vertical, 0, 0.25f, {100, 200}, {300, 225}},
        {"vertical quarter from the top", Image::Vertical, 1, 0.25f, {100, 275}, {300, 300}},
        {"no fill: whole, whatever the amount", Image::None, 0, 0.3f, {100, 200}, {300, 300}},
        {"unknown method draws whole", 42, 0, 0.3f, {100, 200}, {300, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image->fillMethod = c.method;
        image->fillOrigin = c.origin;
        // An amount of 1.5 acts like 1. With no fill method, or the unknown 42, the amount has no
        // effect at all.
        image->fillAmount = c.amount;
        const UIMesh& m = Build();
        ASSERT_EQ(m.vertices.size(), 4u);
        EXPECT_EQ(m.vertices[0].position, glm::vec3(c.min, 0));
        EXPECT_EQ(m.vertices[2].position, glm::vec3(c.max, 0));
        // No sprite: UVs 0..1 over the whole rectangle, so a cut quad shows the same part of the texture.
        EXPECT_EQ(m.vertices[0].uv0, (c.min - glm::vec2(100, 200)) / glm::vec2(200, 100));
        // The top quarter starts at y = 275, so its lower v is (275 - 200) / 100 = 0.75: the
        // texture is cut along with the quad and not squeezed into it.
        EXPECT_EQ(m.vertices[2].uv0, (c.max - glm::vec2(100, 200)) / glm::vec2(200, 100));
    }
}

TEST_F(ImageMesh, ZeroFillDrawsNothing) {
    Place(0, 0, 100, 100);
    // Image::None is left out because it ignores the amount and would still draw the whole quad.
    for (int32_t method :
         {Image::Horizontal, Image::Vertical, Image::Radial90, Image::Radial180, Image::Radial360}) {
        image->fillMethod = method;
        image->fillAmount = 0.0f;
        EXPECT_TRUE(Build().vertices.empty()) << method;
        EXPECT_TRUE(image->mesh().indices.empty()) << method;
    }
}

TEST_F(ImageMesh, Radial360IsAPieFromTheStartDirection) {
    // A square around (50, 50): the corners sit at 45 degrees.
    Place(0, 0, 100, 100);
    image->fillMethod = Image::Radial360;
    struct Case {
        float amount;
        bool clockwise;
        int32_t origin;
        // One triangle for each stretch of outline between corners. A full turn from the top
        // passes four corners and returns to its start, which makes five.
        size_t triangles;
        // The start direction minus 360 times the amount when clockwise, plus it otherwise. An
        // amount of 0.6 from the top gives 90 - 216 = -126 degrees.
        float endDegrees;  // direction of the last boundary vertex, counter-clockwise from +x
        // On this square the area follows the amount exactly at multiples of 45 degrees. The 216
        // degree pie ends between them, so it has no area to compare.
        std::optional<float> area;
    };
    const Case cases[] = {
        {0.125f, true, 0, 1, 45.0f, 1250.0f},  // ends exactly on the top-right corner
        {0.25f, true, 0, 2, 0.0f, 2500.0f},
        {0.5f, true, 0, 3, -90.0f, 5000.0f},
        {0.6f, true, 0, 3, 90.0f - 216.0f, std::nullopt},
        {1.0f, true, 0, 5, 90.0f, 10000.0f},
        {0.25f, false, 0, 2, 180.0f, 2500.0f},
        {0.25f, true, 1, 2, -90.0f, 2500.0f},    // starting to the right
        {0.375f, false, 3, 2, -45.0f, 3750.0f},  // from the left, down round to the bottom-right corner
    };
    // All cases share one image, so each must set the amount, direction and origin again.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "amount " << c.amount << " clockwise " << c.clockwise << " origin " << c.origin);
        image->fillAmount = c.amount;
        image->fillClockwise = c.clockwise;
        image->fillOrigin = c.origin;
        const UIMesh& m = Build();
        ASSERT_EQ(m.indices.size(), c.triangles * 3);
        EXPECT_EQ(m.vertices.front().position, glm::vec3(50, 50, 0)) << "the fan's centre";
        const glm::vec3 end = m.vertices.back().position;
        const float angle = std::atan2(end.y - 50.0f, end.x - 50.0f);
        const float expected = c.endDegrees * std::numbers::pi_v<float> / 180.0f;
        // The remainder folds whole turns away, so an end measured at -180 degrees still matches
        // an expected 180.
        EXPECT_NEAR(std::remainder(angle - expected, 2.0f * std::numbers::pi_v<float>), 0.0f, 1e-4f);
        // The last vertex must lie on a side of the square: the pie is cut by the rectangle and
        // not by a circle.
        EXPECT_TRUE(std::abs(end.x) < 1e-3f || std::abs(end.x - 100) < 1e-3f || std::abs(end.y) < 1e-3f ||
                    std::abs(end.y - 100) < 1e-3f)
            << "on the edge: " << end.x << ", " << end.y;
        EXPECT_EQ(m.vertices.back().uv0, glm::vec2(end.x, end.y) / 100.0f);
        if (c.area) {
            EXPECT_NEAR(Area(), *c.area, 0.05f);
        }
    }
}

TEST_F(ImageMesh, EveryRadialFillCoversTheRectangleWhenFull) {
    // Off the origin and twice as wide as high, so a lost offset or swapped sides would break the
    // area or the bounds.
    Place(10, 20, 200, 100);
    for (int32_t method : {Image::Radial90, Image::Radial180, Image::Radial360})
        for (int32_t origin = 0; origin < 4; ++origin)
            for (bool clockwise : {true, false}) {
                SCOPED_TRACE(::testing::Message()
                             << "method " << method << " origin " << origin << " clockwise " << clockwise);
                image->fillMethod = method;
                image->fillOrigin = origin;
                image->fillClockwise = clockwise;
                image->fillAmount = 1.0f;
                const UIMesh& m = Build();
                EXPECT_NEAR(Area(), 200.0f * 100.0f, 0.5f);
                // The area alone could come out right with a misplaced pie, so each vertex must
                // also stay inside the rectangle, give or take rounding.
                for (const UIVertex& v : m.vertices) {
                    EXPECT_GE(v.position.x, 10.0f - 1e-3f);
                    EXPECT_LE(v.position.x, 210.0f + 1e-3f);
                    EXPECT_GE(v.position.y, 20.0f - 1e-3f);
                    EXPECT_LE(v.position.y, 120.0f + 1e-3f);
                }
                // From here on m shows the half pie, so the checks of the full one have to come
                // before this.
                image->fillAmount = 0.5f;
                Build();
                EXPECT_LT(Area(), 200.0f * 100.0f - 1.0f) << "half a pie is less than the whole";
            }
}

TEST_F(ImageMesh, Radial90AndRadial180PivotOnTheirOrigin) {
    Place(0, 0, 100, 100);
    struct Case {
        const char* name;
        int32_t method, origin;
        bool clockwise;
        float amount;
        // The fan's first vertex and its last one. The last depends on origin, direction and
        // amount together.
        glm::vec2 centre, end;
    };
    // In the first case half of a quarter turn is 45 degrees clockwise from straight up, which
    // meets the square at its far corner (100, 100).
    const Case cases[] = {
        {"quarter pie from the bottom-left, clockwise from up",
         Image::Radial90,
         0,
         true,
         0.5f,
         {0, 0},
         {100, 100}},
        {"quarter pie from the bottom-left, counter-clockwise",
         Image::Radial90,
         0,
         false,
         1.0f,
         {0, 0},
         {0, 100}},
        {"quarter pie from the top-right", Image::Radial90, 2, true, 1.0f, {100, 100}, {0, 100}},
        {"half pie from the bottom, clockwise from the left",
         Image::Radial180,
         0,
         true,
         0.5f,
         {50, 0},
         {50, 100}},
        {"half pie from the left edge", Image::Radial180, 1, true, 1.0f, {0, 50}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image->fillMethod = c.method;
        image->fillOrigin = c.origin;
        image->fillClockwise = c.clockwise;
        image->fillAmount = c.amount;
        const UIMesh& m = Build();
        // Stops the case before front() and back() are read from an empty mesh. Three vertices are
        // the least that make a triangle.
        ASSERT_GE(m.vertices.size(), 3u);
        EXPECT_NEAR(m.vertices.front().position.x, c.centre.x, 1e-3f);
        EXPECT_NEAR(m.vertices.front().position.y, c.centre.y, 1e-3f);
        EXPECT_NEAR(m.vertices.back().position.x, c.end.x, 1e-3f);
        EXPECT_NEAR(m.vertices.back().position.y, c.end.y, 1e-3f);
    }
}

}  // namespace
}  // namespace cattery
