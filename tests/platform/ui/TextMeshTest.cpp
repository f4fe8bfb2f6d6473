// Text labels: glyph quads from the atlas, rich text, alignment, line breaks, and the fallback for a
// machine without fonts. Tests that need real glyphs skip when no font is installed.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FontAtlas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace cattery {
namespace {

// Seven characters, each taking three bytes in UTF-8. The glyph counts below expect 7, so a label
// that walked over bytes instead of characters would give itself away.
constexpr const char* kTip = "未知基因组合：";

struct Box {
    // Starts inside out, so the first point added sets both corners. A box without points keeps
    // min above max.
    glm::vec2 min{1e9f}, max{-1e9f};
    void Add(glm::vec3 p) {
        min = glm::min(min, glm::vec2(p));
        max = glm::max(max, glm::vec2(p));
    }
};

// A 600 x 200 label centred on a 1000 x 1000 canvas: rectangle (200, 400) to (800, 600).
class TextMesh : public ::testing::Test {
protected:
    // Skipping here also skips the test's body, so the tests of this fixture can rely on a font
    // being there.
    void SetUp() override {
        if (!FontAtlas::Default().hasFont()) GTEST_SKIP() << "no font installed";
        canvas->AddComponent<Canvas>()->size = {1000, 1000};
        rt->sizeDelta = {600, 200};
        // The tests ask the atlas for metrics and glyphs at 40 as well, and their tolerances are
        // fractions of it, so those numbers have to change together with this one.
        text->fontSize = 40;
        text->color = Color(1, 1, 1, 1);
    }
    // Returns the label's own mesh, not a copy: the next call replaces its contents. Tests that
    // compare two texts therefore keep a Box of the first one.
    const UIMesh& Build(const std::string& s) {
        text->text = s;
        text->Rebuild();
        return text->mesh();
    }
    // Quad q's bounding box (glyph quads are four vertices each).
    Box Quad(size_t q) const {
        // There is no range check, so q must be below the number of quads, which is larger than
        // the number of glyphs when some are bold.
        Box b;
        for (size_t i = 0; i < 4; ++i)
            b.Add(text->mesh().vertices[q * 4 + i].position);
        return b;
    }
    Box All() const {
        Box b;
        for (const UIVertex& v : text->mesh().vertices)
            b.Add(v.position);
        return b;
    }

    // The scene must stay the first member: the objects and components below are created from it
    // in the order they are declared.
    Scene scene;
    SceneObject* canvas = scene.CreateObject("Canvas");
    SceneObject* label = scene.CreateObject("Label", &canvas->transform());
    RectTransform* rt = label->AddComponent<RectTransform>();
    Text* text = label->AddComponent<Text>();
};

TEST_F(TextMesh, OneQuadPerVisibleGlyphDrawnFromTheAtlas) {
    const UIMesh& m = Build("Money 200");
    EXPECT_EQ(text->glyphCount(), 8) << "the space has no quad";
    ASSERT_EQ(m.vertices.size(), 8u * 4);
    EXPECT_EQ(m.indices.size(), 8u * 6);
    EXPECT_EQ(text->lineCount(), 1);
    // Taken from the label's own texture, since the UVs checked below have meaning only in the
    // atlas that the label draws with.
    const FontAtlas& atlas = *text->mainTexture().fontAtlas;
    for (size_t q = 0; q < 8; ++q) {
        // The quad's UVs cover inked texels of the atlas.
        const glm::vec2 uvA = m.vertices[q * 4].uv0, uvB = m.vertices[q * 4 + 2].uv0;
        // Multiplying by the atlas size turns UVs into texels. Taking the smaller and the larger
        // value makes this work whichever way v runs between the two corners.
        const int x0 = static_cast<int>(std::min(uvA.x, uvB.x) * atlas.width());
        const int x1 = static_cast<int>(std::max(uvA.x, uvB.x) * atlas.width());
        const int y0 = static_cast<int>(std::min(uvA.y, uvB.y) * atlas.height());
        const int y1 = static_cast<int>(std::max(uvA.y, uvB.y) * atlas.height());
        int inked = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                inked += atlas.Pixel(x, y) > 128;
        // One texel of more than half coverage is enough. A quad pointing at an empty area of the
        // atlas would count none.
        EXPECT_GT(inked, 0) << "quad " << q;
        EXPECT_EQ(m.vertices[q * 4].color, (Color32{255, 255, 255, 255}));
    }
    // Begins at 1 because each quad is compared with the one before it.
    for (size_t q = 1; q < 8; ++q)
        EXPECT_GT(Quad(q).min.x, Quad(q - 1).min.x) << "left to right";
}

TEST_F(TextMesh, TheChineseTipRendersEveryGlyph) {
    // A 32-bit string has one element per character, so each can be looked up by itself, and a
    // character the font lacks is named by its code point.
    std::u32string tip = U"未知基因组合：";
    for (char32_t cp : tip)
        EXPECT_TRUE(FontAtlas::Default().HasGlyph(cp)) << "U+" << std::hex << static_cast<uint32_t>(cp);
    const UIMesh& m = Build(kTip);
    EXPECT_EQ(text->glyphCount(), 7);
    EXPECT_EQ(m.vertices.size(), 7u * 4);
}

TEST_F(TextMesh, RichTextColoursRunsAndHidesItsTags) {
    // Half of 255 is 127.5, which becomes 128 in the vertex colour. A tag without an alpha
    // replaces the colour and keeps this alpha; a tag with 80 hex, about one half, is multiplied
    // with it to give 64.
    text->color = Color(1, 1, 1, 0.5f);
    const Color32 base{255, 255, 255, 128};
    const Color32 red{255, 0, 0, 128}, blue{0, 0, 255, 128};
    struct Case {
        const char* input;
        bool rich;
        std::vector<Color32> glyphs;  // colour of each glyph
        std::vector<bool> bold;       // per glyph; empty: none
    };
    // A closing colour tag returns to the colour around it, which is why the third case reads red,
    // blue, red, base. In the fifth, bold ends while the colour goes on, so c is blue but not
    // bold. Text shown as typed counts each character of the tag: "</color>a" is 8 + 1 = 9 glyphs.
    const Case cases[] = {
        {"a<color=#ff0000>b</color>c", true, {base, red, base}, {}},
        {"<color=#00ff0080>x</color>", true, {{0, 255, 0, 64}}, {}},  // the tag's alpha times the label's
        {"<color=#FF0000>a<color=#0000ff>b</color>c</color>d", true, {red, blue, red, base}, {}},
        {"<color=#ff0000>unclosed", true, std::vector<Color32>(8, red), {}},
        {"<b>a<color=#0000ff>b</b>c</color>", true, {base, blue, blue}, {true, true, false}},
        // Shown as typed: a closing tag with nothing open, unknown tags, malformed colours.
        {"</color>a", true, std::vector<Color32>(9, base), {}},
        {"a</b>", true, std::vector<Color32>(5, base), {}},
        {"<colour=#ff0000>a", true, std::vector<Color32>(17, base), {}},
        {"<color=#ff00>a", true, std::vector<Color32>(14, base), {}},
        {"<color=#gg0000>a", true, std::vector<Color32>(16, base), {}},
        {"<b>a</b>", false, std::vector<Color32>(8, base), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        text->supportRichText = c.rich;
        const UIMesh& m = Build(c.input);
        // Fatal, like the vertex count below, because the loops index the mesh by the expected
        // glyphs.
        ASSERT_EQ(text->glyphCount(), static_cast<int32_t>(c.glyphs.size()));
        const size_t bolds = static_cast<size_t>(std::count(c.bold.begin(), c.bold.end(), true));
        ASSERT_EQ(m.vertices.size(), (c.glyphs.size() + bolds) * 4) << "a bold glyph is drawn twice";
        // Here g counts glyphs and q counts quads, and they drift apart at a bold glyph. In the
        // fifth case three glyphs, two of them bold, make five quads, and both copies must carry
        // the glyph's colour.
        size_t q = 0;
        for (size_t g = 0; g < c.glyphs.size(); ++g) {
            const size_t quads = !c.bold.empty() && c.bold[g] ? 2 : 1;
            for (size_t k = 0; k < quads; ++k, ++q)
                for (size_t i = 0; i < 4; ++i)
                    EXPECT_EQ(m.vertices[q * 4 + i].color, c.glyphs[g]) << "glyph " << g;
        }
    }
}

TEST_F(TextMesh, BoldIsASecondDrawShiftedRight) {
    Build("a");
    // Copied out now, because the next Build replaces the mesh.
    const Box plain = Quad(0);
    Build("<b>a</b>");
    ASSERT_EQ(text->mesh().vertices.size(), 8u);
    const Box first = Quad(0), second = Quad(1);
    // The first copy stays where the plain glyph was and only the second one moves, so bold text
    // does not start further left or right than plain text.
    EXPECT_EQ(first.min, plain.min);
    EXPECT_GT(second.min.x, first.min.x);
    EXPECT_EQ(second.min.y, first.min.y);
    EXPECT_EQ(second.max - second.min, first.max - first.min);
}

TEST_F(TextMesh, AlignmentPlacesTheBlockInTheRectangle) {
    const FontMetrics m = text->atlas().Metrics(40);
    struct Case {
        int32_t alignment;
        const char* name;
    };
    const Case cases[] = {
        {Text::UpperLeft, "upper left"},   {Text::UpperCenter, "upper centre"},
        {Text::UpperRight, "upper right"}, {Text::MiddleLeft, "middle left"},
        {Text::MiddleCenter, "centre"},    {Text::MiddleRight, "middle right"},
        {Text::LowerLeft, "lower left"},   {Text::LowerCenter, "lower centre"},
        {Text::LowerRight, "lower right"},
    };
    // This is 6 units. It applies across the line, where ink is measured; the check upwards uses
    // font metrics and gets by with 1.
    const float tol = 40.0f * 0.15f;  // side bearings and ink inside the line box
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        text->alignment = c.alignment;
        Build("Hello");
        const Box b = All();
        // Relies on the alignment values running row by row from the upper left, three to a row.
        // LowerCenter, for instance, is 7: 7 % 3 = 1 is the middle column and 7 / 3 = 2 the bottom
        // row.
        const int col = c.alignment % 3, row = c.alignment / 3;
        // Compares the edge that the alignment fixes: the left edge of the ink, its middle or its
        // right edge, expected at 200, 500 or 800.
        const float x = col == 0 ? b.min.x : (col == 1 ? (b.min.x + b.max.x) * 0.5f : b.max.x);
        EXPECT_NEAR(x, 200.0f + 300.0f * static_cast<float>(col), tol);
        // The line box (ascent over descent) against the rectangle's top, middle or bottom.
        const float baseline = Quad(0).min.y;  // 'H' stands on the baseline
        // The line box reaches from baseline + descent to baseline + ascent; descent is added, so
        // it is a negative number for the part below the baseline. The result is the top, middle
        // or bottom of the box, expected at 600, 500 or 400.
        const float y = row == 0
                            ? baseline + m.ascent
                            : (row == 1 ? baseline + (m.ascent + m.descent) * 0.5f : baseline + m.descent);
        EXPECT_NEAR(y, 600.0f - 100.0f * static_cast<float>(row), 1.0f);
        EXPECT_GE(b.min.y, 400.0f - 1.0f);
        EXPECT_LE(b.max.y, 600.0f + 1.0f);
    }
}

TEST_F(TextMesh, LinesBreakAtNewlinesAndStepByTheLineHeight) {
    const float lineHeight = text->atlas().Metrics(40).lineHeight;
    for (float spacing : {1.0f, 1.5f}) {
        SCOPED_TRACE(spacing);
        text->lineSpacing = spacing;
        Build("A\nA");
        ASSERT_EQ(text->glyphCount(), 2);
        EXPECT_EQ(text->lineCount(), 2);
        EXPECT_EQ(Quad(1).min.x, Quad(0).min.x);
        // The y axis points up, so the first line has the larger y and the difference is positive.
        EXPECT_NEAR(Quad(0).min.y - Quad(1).min.y, lineHeight * spacing, 1e-3f);
    }
    // The line spacing is still 1.5 from the last pass of the loop, hence the factor below. The
    // empty line has no quad, so Quad(1) is the second A, two line steps down.
    Build("A\n\nA");
    EXPECT_EQ(text->lineCount(), 3) << "an empty line still takes its height";
    EXPECT_NEAR(Quad(0).min.y - Quad(1).min.y, 2.0f * lineHeight * 1.5f, 1e-3f);
}

TEST_F(TextMesh, WrappingBreaksAfterSpacesOrBeforeChineseCharacters) {
    FontAtlas& atlas = text->atlas();
    // Measures text at the fixture's font size of 40. The widths of the cases are derived from the
    // installed font this way, because fixed numbers would suit one font only.
    auto advance = [&](const char32_t* s) {
        float w = 0.0f;
        for (; *s; ++s)
            w += atlas.GetGlyph(*s, 40)->advance;
        return w;
    };
    struct Case {
        const char* name;
        const char* input;
        float width;
        int32_t overflow;
        int32_t lines;
        // Spaces have no quads and are not counted: in "aaa bbb ccc" the first c is quad 6, not 8.
        size_t firstOfALine;  // quad index of a glyph that must start a new line
    };
    // The extra unit of width keeps a text that should just fit from breaking through rounding.
    // The Chinese tip fits three characters to a line, so its seven make lines of 3, 3 and 1, and
    // quad 3 begins the second.
    const Case cases[] = {
        {"words", "aaa bbb ccc", advance(U"aaa bbb") + 1.0f, Text::Wrap, 2, 6},
        {"overflow keeps one line", "aaa bbb ccc", advance(U"aaa bbb") + 1.0f, Text::Overflow, 1, 0},
        {"a word longer than the line breaks inside", "aaaaaa", advance(U"aaa") + 1.0f, Text::Wrap, 2, 3},
        {"chinese", kTip, advance(U"未知基") + 1.0f, Text::Wrap, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt->sizeDelta = {c.width, 200};
        text->horizontalOverflow = c.overflow;
        Build(c.input);
        EXPECT_EQ(text->lineCount(), c.lines);
        // The label is centred at x = 500, so changing its width moves its left edge as well.
        const float left = 500.0f - c.width * 0.5f;
        EXPECT_NEAR(Quad(c.firstOfALine).min.x, left, 40.0f * 0.15f) << "starts the line";
        // Quad 0 has no glyph before it, and subtracting 1 from an unsigned 0 would wrap round to
        // a huge index. The 20 units are half the font size, more than the bottoms of the letters
        // used here differ within one line.
        if (c.firstOfALine > 0) {
            EXPECT_LT(Quad(c.firstOfALine).min.y, Quad(c.firstOfALine - 1).min.y - 20.0f)
                << "on a lower line";
        }
    }
}

TEST(FontAtlas, GlyphsAreRasterisedOncePerSizeAndPackedApart) {
    // An atlas of its own: the shared default one may already hold these glyphs from other tests.
    const std::optional<FontAtlas::FontFile> f = FontAtlas::FindFont("sans-serif:lang=zh-cn");
    if (!f) GTEST_SKIP() << "no font installed";
    FontAtlas atlas(f->file, f->index);
    ASSERT_TRUE(atlas.hasFont());
    // Empties the range first, so that the rows reported below come from the glyph requested next.
    atlas.ClearChangedRows();
    const Glyph* a = atlas.GetGlyph(U'Q', 33);
    ASSERT_NE(a, nullptr);
    const uint64_t version = atlas.version();
    // The same pointer, not merely an equal glyph. The test goes on using it after many more
    // requests, so the atlas has to keep the glyphs it has handed out at their addresses.
    EXPECT_EQ(atlas.GetGlyph(U'Q', 33), a) << "cached";
    EXPECT_EQ(atlas.version(), version) << "no new pixels";
    const FontAtlas::RowRange rows = atlas.changedRows();
    // The range may be larger than the glyph but must contain its rows, or part of the bitmap
    // would be missing from what counts as changed.
    EXPECT_LE(rows.begin, static_cast<int32_t>(a->uvMin.y * atlas.height()));
    EXPECT_GE(rows.end, static_cast<int32_t>(a->uvMax.y * atlas.height()));

    // The pixel size is part of what identifies a glyph: the same letter at 66 is a new bitmap and
    // raises the version.
    const Glyph* big = atlas.GetGlyph(U'Q', 66);
    ASSERT_NE(big, nullptr);
    EXPECT_NE(big, a);
    EXPECT_GT(atlas.version(), version);
    EXPECT_NEAR(big->size.y, a->size.y * 2.0f, 2.0f) << "twice the size, twice the height";

    // A space is a glyph without a bitmap: not null, of zero size, but with an advance that moves
    // the text on. Null means that there is nothing to draw or measure.
    const Glyph* space = atlas.GetGlyph(U' ', 33);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->size, glm::vec2(0.0f));
    EXPECT_GT(space->advance, 0.0f);

    // Bitmaps of different glyphs never share texels.
    std::vector<const Glyph*> glyphs;
    for (char32_t cp : std::u32string(U"WMgjy未知基"))
        glyphs.push_back(atlas.GetGlyph(cp, 33));
    glyphs.push_back(a);
    glyphs.push_back(big);
    for (size_t i = 0; i < glyphs.size(); ++i)
        for (size_t j = i + 1; j < glyphs.size(); ++j) {
            const Glyph &p = *glyphs[i], &q = *glyphs[j];
            // Two rectangles are apart when one ends before the other begins on at least one axis.
            // The comparison allows them to share an edge.
            const bool apart = p.uvMax.x <= q.uvMin.x || q.uvMax.x <= p.uvMin.x || p.uvMax.y <= q.uvMin.y ||
                               q.uvMax.y <= p.uvMin.y;
            EXPECT_TRUE(apart) << i << " and " << j;
        }
}

TEST(FontAtlas, AFullAtlasReportsOnceAndDrawsNoMore) {
    const std::optional<FontAtlas::FontFile> f = FontAtlas::FindFont("sans-serif:lang=zh-cn");
    if (!f) GTEST_SKIP() << "no font installed";
    FontAtlas atlas(f->file, f->index);
    ASSERT_TRUE(atlas.hasFont());
    // Captures from before the first request, so the count below covers the whole run of refused
    // glyphs.
    LogCapture log;
    int missing = 0;
    // Ideographs at the largest size: about sixteen fit.
    for (char32_t cp = 0x4E00; cp < 0x4E00 + 40 * 37; cp += 37)
        missing += atlas.GetGlyph(cp, FontAtlas::kMaxPixelSize) == nullptr;
    EXPECT_GT(missing, 0);
    // Of the 40 requests many are refused, yet a single line is logged.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << log.All();
    // A refusal does not close the atlas: a later, smaller glyph can still be placed.
    EXPECT_NE(atlas.GetGlyph(U'a', 12), nullptr) << "small glyphs still fit in the gaps";
}

// Without a font (a bare machine, or a broken file) labels draw nothing and nothing fails.
class NoFont : public ::testing::Test {
protected:
    void TearDown() override {
        // The directory is set by the test itself, so an empty path means that nothing was created
        // and nothing is to be removed.
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

TEST_F(NoFont, LabelsDrawNothingAfterOneClearError) {
    dir = std::filesystem::temp_directory_path() / ("cattery-font-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "broken.ttf") << "not a font";
    struct Case {
        const char* name;
        std::filesystem::path file;
        const char* message;  // in the one error line, or null for none
    };
    // An empty path logs nothing and leaves the report to the caller, while a path that was given
    // but cannot be used is named in one error. "missing.ttc" is deliberately not written above.
    const Case cases[] = {
        {"nothing found (the caller reports it)", {}, nullptr},
        {"missing file", dir / "missing.ttc", "missing.ttc"},
        {"not a font", dir / "broken.ttf", "broken.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made before the atlas, because the constructor is what logs the error.
        LogCapture log;
        FontAtlas atlas(c.file);
        EXPECT_FALSE(atlas.hasFont());
        if (c.message) {
            EXPECT_EQ(log.Count(LogLevel::Error), 1u) << log.All();
            EXPECT_TRUE(log.Contains(c.message, LogLevel::Error)) << log.All();
        } else {
            EXPECT_EQ(log.Lines().size(), 0u) << log.All();
        }
        EXPECT_EQ(atlas.GetGlyph(U'a', 20), nullptr);
        EXPECT_FALSE(atlas.HasGlyph(U'a'));
        EXPECT_EQ(atlas.pixels(), nullptr);

        Scene scene;
        Text* t = scene.CreateObject("Label")->AddComponent<Text>();
        // Gives the label this atlas directly, so an installed font cannot slip in and draw the
        // text.
        t->font = &atlas;
        t->text = std::string("Money 200 ") + kTip;
        // True although the mesh is empty: the result tells that the label was rebuilt, not that
        // it has anything to draw.
        EXPECT_TRUE(t->Rebuild());
        EXPECT_TRUE(t->mesh().vertices.empty());
        EXPECT_EQ(t->glyphCount(), 0);
        // A different text makes the label go through its glyphs again. The error count must stay
        // at what the constructor logged, or a label that changes often would flood the log.
        t->text = "again";
        t->Rebuild();
        EXPECT_EQ(log.Count(LogLevel::Error), c.message ? 1u : 0u) << "rebuilds do not log";
    }
}

}  // namespace
}  // namespace cattery
