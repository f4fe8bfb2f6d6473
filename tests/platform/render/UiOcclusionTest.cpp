// Where the interface counts as opaque: the opaque part of a texture, the quads that show only that part,
// magnified, in full alpha, and the rectangles that add nothing to the union.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/UiOcclusion.h"

namespace cattery {
namespace {

// An RGBA image from rows of '#' (alpha 255) and '.' (alpha 128), first row first.
std::vector<uint8_t> Alpha(const std::vector<std::string>& rows) {
    std::vector<uint8_t> px;
    for (const std::string& r : rows)
        for (char c : r)
            px.insert(px.end(), {10, 20, 30, uint8_t(c == '#' ? 255 : 128)});
    return px;
}

TEST(UiOcclusion, LargestOpaqueRectIsTheBiggestBlockOfFullAlpha) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        PixelRect want;
    };
    const Case cases[] = {
        {"all opaque", {"###", "###"}, {0, 0, 3, 2}},
        {"none opaque", {"...", "..."}, {0, 0, 0, 0}},
        {"a see-through rim", {".....", ".###.", ".###.", "....."}, {1, 1, 4, 3}},
        // The wide short block beats the tall narrow one.
        {"two candidates", {"#.....", "#.....", "#.####", "#.####"}, {2, 2, 6, 4}},
        {"a hole splits the block", {"####", "##.#", "####"}, {0, 0, 2, 3}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> px = Alpha(c.rows);
        EXPECT_EQ(LargestOpaqueRect(px.data(), int(c.rows[0].size()), int(c.rows.size())), c.want) << c.what;
    }
    EXPECT_TRUE(Empty(LargestOpaqueRect(nullptr, 4, 4)));
}

UIMesh Quad(glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax, uint8_t alpha = 255) {
    const Color32 c(255, 255, 255, alpha);
    UIMesh m;
    m.vertices = {{{min.x, min.y, 0}, c, {uvMin.x, uvMin.y}},
                  {{min.x, max.y, 0}, c, {uvMin.x, uvMax.y}},
                  {{max.x, max.y, 0}, c, {uvMax.x, uvMax.y}},
                  {{max.x, min.y, 0}, c, {uvMax.x, uvMin.y}}};
    m.indices = {0, 1, 2, 2, 3, 0};
    return m;
}

TEST(UiOcclusion, OnlyMagnifiedFullAlphaQuadsOverOpaqueTexelsCount) {
    // A 16 x 16 texture, opaque in texels 4..12 on both axes.
    const glm::ivec2 tex(16, 16);
    const PixelRect opaque{4, 4, 12, 12};
    struct Case {
        const char* what;
        UIMesh mesh;
        bool untextured;
        float scale;
        glm::vec2 offset;
        std::vector<PixelRect> want;
    };
    const Case cases[] = {
        // Texels 5..11 (one in from the opaque edge) over 50..110 of the quad's 0..160, a pixel more in.
        {"the whole texture magnified",
         Quad({0, 0}, {160, 160}, {0, 0}, {1, 1}),
         false,
         1,
         {0, 0},
         {{51, 51, 109, 109}}},
        {"its middle stretched",
         Quad({0, 0}, {100, 50}, {0.5f, 0.5f}, {0.5f, 0.5f}),
         false,
         1,
         {0, 0},
         {{1, 1, 99, 49}}},
        {"mirrored", Quad({0, 0}, {160, 160}, {1, 1}, {0, 0}), false, 1, {0, 0}, {{51, 51, 109, 109}}},
        {"canvas scaled and moved",
         Quad({0, 0}, {160, 160}, {0, 0}, {1, 1}),
         false,
         2,
         {1, 3},
         {{102, 104, 220, 222}}},
        {"minified: a mip level blends in the rim",
         Quad({0, 0}, {8, 8}, {0, 0}, {1, 1}),
         false,
         1,
         {0, 0},
         {}},
        {"only the see-through rim", Quad({0, 0}, {100, 100}, {0, 0}, {0.2f, 0.2f}), false, 1, {0, 0}, {}},
        {"vertex alpha below one", Quad({0, 0}, {160, 160}, {0, 0}, {1, 1}, 254), false, 1, {0, 0}, {}},
        {"untextured: the quad itself",
         Quad({10, 20}, {30, 40}, {0, 0}, {0, 0}),
         true,
         1,
         {0, 0},
         {{11, 21, 29, 39}}},
        {"too thin for a whole pixel inside", Quad({10, 20}, {12, 40}, {0, 0}, {0, 0}), true, 1, {0, 0}, {}},
    };
    for (const Case& c : cases) {
        std::vector<PixelRect> out;
        OpaqueQuads(c.mesh, c.untextured, tex, opaque, c.scale, c.offset, out);
        EXPECT_EQ(out, c.want) << c.what;
    }
}

TEST(UiOcclusion, TrianglesThatAreNotAnAxisAlignedQuadDoNotCount) {
    UIMesh rotated = Quad({0, 0}, {100, 100}, {0, 0}, {1, 1});
    rotated.vertices[1].position = {10, 100, 0};  // a leaning side
    UIMesh swapped = Quad({0, 0}, {100, 100}, {0, 0}, {1, 1});
    std::swap(swapped.vertices[1].uv0, swapped.vertices[3].uv0);  // u runs along y: turned a quarter
    UIMesh fan = Quad({0, 0}, {100, 100}, {0, 0}, {1, 1});
    fan.indices = {0, 1, 2, 0, 2, 3};
    UIMesh broken = Quad({0, 0}, {100, 100}, {0, 0}, {1, 1});
    broken.indices = {0, 1, 7, 7, 3, 0};
    const UIMesh* meshes[] = {&rotated, &swapped, &fan, &broken};
    for (size_t i = 0; i < 4; ++i) {
        std::vector<PixelRect> out;
        OpaqueQuads(*meshes[i], false, {1, 1}, {0, 0, 1, 1}, 200.0f, {0, 0}, out);
        OpaqueQuads(*meshes[i], true, {1, 1}, {0, 0, 1, 1}, 1.0f, {0, 0}, out);
        EXPECT_TRUE(out.empty()) << "mesh " << i;
    }
    // The same quad untouched does count, so the cases above fail for their own fault.
    std::vector<PixelRect> out;
    OpaqueQuads(Quad({0, 0}, {100, 100}, {0, 0}, {1, 1}), true, {1, 1}, {0, 0, 1, 1}, 1.0f, {0, 0}, out);
    EXPECT_EQ(out.size(), 1u);
}

TEST(UiOcclusion, DropContainedKeepsTheUnion) {
    std::vector<PixelRect> rects = {
        {0, 0, 10, 10}, {2, 2, 5, 5}, {0, 0, 10, 10}, {8, 8, 20, 20}, {9, 9, 19, 19}};
    DropContained(rects);
    EXPECT_EQ(rects, (std::vector<PixelRect>{{0, 0, 10, 10}, {8, 8, 20, 20}}));
}

}  // namespace
}  // namespace cattery
