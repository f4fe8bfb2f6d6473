/*
 * Checks how ClipMesh cuts a UI mesh, in place, to an axis-aligned rectangle. The first test cuts
 * one evenly mapped quad, in two index layouts, and compares corners, UVs, colour and area with a
 * table. The second cuts loose triangles and a quad with uneven colours, and checks each vertex
 * used against formulas of its position, so it does not depend on how the result is split into
 * triangles. In both, one UiScratch serves all cases, so anything left over from one cut would
 * show up in the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/ui/Graphic.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/VertexHelper.h"
#include "support/MeshArea.h"

namespace cattery {
namespace {

// One quad over [0, 0]..[100, 100] with UVs 0.2..0.6 across and 0.4..0.8 up, as AddQuad makes it or as
// a triangle list (what a shadow leaves).
UIMesh QuadMesh(bool stream) {
    VertexHelper vh;
    AddQuad(vh, {0, 0}, {100, 100}, {0.2f, 0.4f}, {0.6f, 0.8f}, Color32{10, 20, 30, 255});
    if (stream) {
        // The stream holds three vertices per triangle, so the quad comes back as six vertices
        // with its shared corners repeated. The helper is cleared in between so that the mesh is
        // built from the list alone.
        std::vector<UIVertex> tris;
        vh.GetUIVertexStream(tris);
        vh.Clear();
        vh.AddUIVertexTriangleStream(tris);
    }
    UIMesh m;
    vh.FillMesh(m);
    return m;
}

float Area(const UIMesh& m) {
    return test::MeshArea(m);
}

TEST(RectMaskClip, AQuadPartlyOutsideKeepsItsInsideWithItsUvs) {
    struct Case {
        const char* name;
        UiRect clip;
        size_t vertices;  // 0: nothing left
        glm::vec2 min, max, uvMin, uvMax;
        bool whole = false;  // left as it was
    };
    // Expected UVs follow the cut linearly. For the band, y 10 and 30 of 100 give 0.4 + 0.4 * 0.1
    // = 0.44 and 0.4 + 0.4 * 0.3 = 0.52.
    const Case cases[] = {
        {"right half cut", {{-10, -10}, {50, 200}}, 4, {0, 0}, {50, 100}, {0.2f, 0.4f}, {0.4f, 0.8f}},
        {"top right corner kept",
         {{25, 75}, {500, 500}},
         4,
         {25, 75},
         {100, 100},
         {0.3f, 0.7f},
         {0.6f, 0.8f}},
        {"a band across", {{-5, 10}, {105, 30}}, 4, {0, 10}, {100, 30}, {0.2f, 0.44f}, {0.6f, 0.52f}},
        {"wholly inside", {{-1, -1}, {101, 101}}, 4, {0, 0}, {100, 100}, {0.2f, 0.4f}, {0.6f, 0.8f}, true},
        {"wholly outside", {{200, 200}, {300, 300}}, 0, {}, {}, {}, {}},
        {"touching an edge only", {{100, 0}, {200, 100}}, 0, {}, {}, {}, {}},
    };
    UiScratch scratch;
    // Both layouts share one table: a partly cut triangle list of six vertices must also come out
    // as four.
    for (bool stream : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << (stream ? " (triangle list)" : ""));
            UIMesh m = QuadMesh(stream);
            ClipMesh(m, c.clip, scratch);
            // Compared with a fresh mesh of the same layout, exactly and without tolerance. The
            // vertex count in the table is not used here, since an untouched triangle list keeps
            // its six.
            if (c.whole) {
                const UIMesh original = QuadMesh(stream);
                EXPECT_EQ(m.vertices, original.vertices);
                EXPECT_EQ(m.indices, original.indices);
                continue;
            }
            // A clip that starts at x = 100 shares only an edge with the quad. That counts as
            // nothing left, not as a quad of zero width.
            if (c.vertices == 0) {
                EXPECT_TRUE(m.indices.empty());
                EXPECT_TRUE(m.vertices.empty());
                continue;
            }
            // Cut as one quad: four corners in AddQuad's order, two triangles.
            ASSERT_EQ(m.vertices.size(), c.vertices);
            ASSERT_EQ(m.indices.size(), 6u);
            const glm::vec2 corners[4] = {c.min, {c.min.x, c.max.y}, c.max, {c.max.x, c.min.y}};
            const glm::vec2 uvs[4] = {c.uvMin, {c.uvMin.x, c.uvMax.y}, c.uvMax, {c.uvMax.x, c.uvMin.y}};
            const uint32_t order[6] = {m.indices[0], m.indices[1], m.indices[2],
                                       m.indices[3], m.indices[4], m.indices[5]};
            for (int k = 0; k < 4; ++k) {
                // Index positions 0, 1 and 2 name the first three corners. Position 3 starts the
                // second triangle at a corner already seen, so the fourth corner is read from
                // position 4.
                const UIVertex& v = m.vertices[order[k < 3 ? k : 4]];
                EXPECT_NEAR(v.position.x, corners[k].x, 1e-4f) << "corner " << k;
                EXPECT_NEAR(v.position.y, corners[k].y, 1e-4f) << "corner " << k;
                EXPECT_NEAR(v.uv0.x, uvs[k].x, 1e-6f) << "corner " << k;
                EXPECT_NEAR(v.uv0.y, uvs[k].y, 1e-6f) << "corner " << k;
                EXPECT_EQ(v.color, (Color32{10, 20, 30, 255}));
            }
            // The corner loop skips index positions 3 and 5, so a wrong second triangle shows up
            // here, as an area other than 50 * 100 = 5000 in the first case.
            EXPECT_NEAR(Area(m), (c.max.x - c.min.x) * (c.max.y - c.min.y), 1e-2f);
        }
}

TEST(RectMaskClip, TrianglesAreCutWithUvsAndColoursFromTheirEdges) {
    // Red grows to the right and blue upwards, 2.55 a unit; UVs are the position over 100.
    auto vertex = [](float x, float y) {
        // Coordinates must stay within 0..100: 2.55 * 100 is 255, the most a colour byte holds.
        return UIVertex{{x, y, 0},
                        Color32{uint8_t(std::lround(2.55f * x)), 0, uint8_t(std::lround(2.55f * y)), 255},
                        {x / 100, y / 100}};
    };
    struct Case {
        const char* name;
        std::vector<UIVertex> vertices;
        std::vector<uint32_t> indices;
        UiRect clip;
        float area;
        bool evenColours;
    };
    // The first area is the triangle's 5000 less the part beyond x = 50, a right triangle with
    // legs of 50: 5000 - 1250 = 3750.
    const Case cases[] = {
        {"a corner off",
         {vertex(0, 0), vertex(100, 0), vertex(0, 100)},
         {0, 1, 2},
         {{0, 0}, {50, 100}},
         3750,
         true},
        {"cut on all four sides",
         {vertex(0, 0), vertex(100, 0), vertex(0, 100)},
         {0, 1, 2},
         {{10, 10}, {60, 60}},
         // The square 10..60 less its corner beyond x + y = 100, a right triangle with legs of 20.
         2500 - 0.5f * 20 * 20,
         true},
        // Four colours that do not change evenly: cut as two triangles, not as a quad.
        {"an uneven quad",
         {vertex(0, 0), vertex(0, 100), {{100, 100, 0}, Color32{0, 0, 0, 255}, {1, 1}}, vertex(100, 0)},
         {0, 1, 2, 2, 3, 0},
         {{0, 0}, {100, 40}},
         4000,
         false},
    };
    UiScratch scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIMesh m;
        m.vertices = c.vertices;
        m.indices = c.indices;
        ClipMesh(m, c.clip, scratch);
        EXPECT_NEAR(Area(m), c.area, 1e-2f);
        ASSERT_FALSE(m.vertices.empty());
        for (uint32_t i : m.indices) {
            const UIVertex& v = m.vertices[i];
            EXPECT_GE(v.position.x, c.clip.min.x - 1e-4f);
            EXPECT_LE(v.position.x, c.clip.max.x + 1e-4f);
            EXPECT_GE(v.position.y, c.clip.min.y - 1e-4f);
            EXPECT_LE(v.position.y, c.clip.max.y + 1e-4f);
            EXPECT_NEAR(v.uv0.x, v.position.x / 100, 1e-5f);
            EXPECT_NEAR(v.uv0.y, v.position.y / 100, 1e-5f);
            // The uneven quad is black at (100, 100), where the formula would want 255 in red and
            // blue, so only its UVs and bounds are checked.
            if (c.evenColours) {
                // Colours are whole bytes: at x = 50 the exact 127.5 can only be stored as 127 or
                // 128, hence the tolerance of one step.
                EXPECT_NEAR(v.color.r, 2.55f * v.position.x, 1.0f) << v.position.x << ", " << v.position.y;
                EXPECT_NEAR(v.color.b, 2.55f * v.position.y, 1.0f) << v.position.x << ", " << v.position.y;
            }
        }
    }
}

}  // namespace
}  // namespace cattery
