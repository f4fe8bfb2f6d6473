// The mesh builder (vertex stream in, triangle stream out) and the shadow effect's copy step.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/Shadow.h"
#include "platform/ui/VertexHelper.h"

namespace cattery {
namespace {

// Feeds made-up vertices through a VertexHelper and a Shadow and compares what comes out, vertex
// by vertex. V derives the uv from the position, so a misplaced vertex differs in more than one
// field. The helper holds vertices and indices: GetUIVertexStream expands them into a flat
// triangle list, while FillMesh hands over the indexed form. ApplyShadow instead edits a plain
// vertex list in place and lengthens it.
UIVertex V(float x, float y, uint8_t alpha = 255) {
    return {{x, y, 0.0f}, {10, 20, 30, alpha}, {x / 100.0f, y / 100.0f}};
}

TEST(VertexHelper, IndexedTrianglesComeOutAsAStreamOfThreeVerticesEach) {
    const UIVertex a = V(0, 0), b = V(0, 10), c = V(10, 10), d = V(10, 0);
    VertexHelper vh;
    for (const UIVertex& v : {a, b, c, d})
        vh.AddVert(v.position, v.color, v.uv0);
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
    EXPECT_EQ(vh.currentVertCount(), 4);
    EXPECT_EQ(vh.currentIndexCount(), 6);

    std::vector<UIVertex> stream = {V(99, 99)};  // replaced, not appended to
    vh.GetUIVertexStream(stream);
    // Six indices give six vertices: 0, 1, 2 and 2, 3, 0 become a, b, c and c, d, a, so the two
    // corners the triangles share are written out twice.
    EXPECT_EQ(stream, (std::vector<UIVertex>{a, b, c, c, d, a}));

    VertexHelper quad;
    const UIVertex corners[4] = {a, b, c, d};
    quad.AddUIVertexQuad(corners);
    std::vector<UIVertex> fromQuad;
    quad.GetUIVertexStream(fromQuad);
    EXPECT_EQ(fromQuad, stream) << "a quad is the same two triangles";
}

TEST(VertexHelper, StreamsAppendAfterWhatIsThereAndFillTheMesh) {
    VertexHelper vh;
    const UIVertex quad[4] = {V(0, 0), V(0, 1), V(1, 1), V(1, 0)};
    vh.AddUIVertexQuad(quad);
    // Seven vertices: two whole triangles, the seventh is dropped.
    const std::vector<UIVertex> tris = {V(5, 5), V(5, 6), V(6, 6), V(7, 7), V(7, 8), V(8, 8), V(9, 9)};
    vh.AddUIVertexTriangleStream(tris);
    const std::vector<UIVertex> extra = {V(20, 20), V(20, 21), V(21, 21)};
    const std::vector<int32_t> extraIdx = {2, 1, 0};
    // The indices count from the start of extra, so the helper shifts them by the 10 vertices it
    // already holds: 2, 1, 0 become 12, 11, 10, with the reversed order kept.
    vh.AddUIVertexStream(extra, extraIdx);
    EXPECT_EQ(vh.currentVertCount(), 4 + 6 + 3);

    UIMesh mesh;
    // A stale vertex: the count of 13 after the fill shows that FillMesh replaces the old
    // contents.
    mesh.vertices = {V(1, 2)};
    vh.FillMesh(mesh);
    EXPECT_EQ(mesh.vertices.size(), 13u);
    EXPECT_EQ(mesh.vertices[4], tris[0]);
    EXPECT_EQ(mesh.vertices[10], extra[0]);
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 7, 8, 9, 12, 11, 10}));

    vh.Clear();
    EXPECT_EQ(vh.currentVertCount(), 0);
    EXPECT_EQ(vh.currentIndexCount(), 0);
    vh.FillMesh(mesh);
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_TRUE(mesh.indices.empty());
}

TEST(Color32, RoundsAndClampsChannels) {
    // 0.5 * 255 is 127.5 and rounds up to 128; 0.8 * 255 gives 204.
    EXPECT_EQ(Color32::From(Color(50.0f / 255.0f, 0.5f, 1.0f, 0.8f)), (Color32{50, 128, 255, 204}));
    EXPECT_EQ(Color32::From(Color(-1.0f, 2.0f, 0.0f, 1.0f)), (Color32{0, 255, 0, 255}));
}

TEST(Shadow, CopyStepShiftsAndRecoloursTheRangeAndAppendsItsOriginals) {
    const Color32 shadow{51, 102, 153, 204};
    const std::vector<UIVertex> input = {V(0, 0, 255), V(1, 0, 128), V(2, 0, 1), V(3, 0, 0)};
    struct Case {
        const char* name;
        bool useGraphicAlpha;
        int32_t start, end;
        // Alpha of the shifted vertices 0..3; only those in [start, end) are used.
        uint8_t alpha[4];
    };
    const Case cases[] = {
        // 204 * a / 255 in integers: 128 gives 102 (not 102.4 rounded elsewhere), 1 gives 0.
        {"whole list, graphic alpha", true, 0, 4, {204, 102, 0, 0}},
        {"whole list, own alpha", false, 0, 4, {204, 204, 204, 204}},
        {"middle of the list", true, 1, 3, {0, 102, 0, 0}},
        {"empty range", true, 2, 2, {0, 0, 0, 0}},
    };
    Shadow effect;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        effect.useGraphicAlpha = c.useGraphicAlpha;
        // The call changes the list, so each case starts from a new copy of input.
        std::vector<UIVertex> verts = input;
        effect.ApplyShadow(verts, shadow, c.start, c.end, 2.5f, -4.0f);
        // An ASSERT, since the loops below index up to this size and would read past the end of a
        // shorter list.
        ASSERT_EQ(verts.size(), input.size() + static_cast<size_t>(c.end - c.start));
        for (int32_t i = 0; i < 4; ++i) {
            const UIVertex& in = input[static_cast<size_t>(i)];
            const UIVertex& out = verts[static_cast<size_t>(i)];
            if (i < c.start || i >= c.end) {
                EXPECT_EQ(out, in) << "outside the range, vertex " << i;
                continue;
            }
            EXPECT_EQ(out.position, in.position + glm::vec3(2.5f, -4.0f, 0.0f)) << i;
            EXPECT_EQ(out.color, (Color32{51, 102, 153, c.alpha[i]})) << i;
            EXPECT_EQ(out.uv0, in.uv0) << i;
        }
        // The originals follow the first four entries in their old order: for the range 1 to 3,
        // verts[4] is input vertex 1 and verts[5] is vertex 2.
        for (int32_t i = c.start; i < c.end; ++i)
            EXPECT_EQ(verts[4 + static_cast<size_t>(i - c.start)], input[static_cast<size_t>(i)])
                << "unchanged copy of vertex " << i;
    }
}

}  // namespace
}  // namespace cattery
