#pragma once
// A text label. With supportRichText the label reads <color=#rrggbb>, <color=#rrggbbaa> and <b> tags
// (closed by </color> and </b>, nestable) and does not show them; a tag it does not know, or a closing
// tag with nothing open, is shown as typed. Without supportRichText every tag is shown as typed.
//
// The mesh is one quad per visible glyph (two for bold: a second draw shifted right), laid out in canvas
// units inside the element's rectangle: fontSize is the em size, lines break at "\n" and, with
// horizontalOverflow = Wrap, after spaces or before Chinese characters when the next glyph would cross
// the right edge. Glyphs come from a FontAtlas (the game's default font unless `font` is set).
#include <string>
#include <vector>

#include "platform/ui/FontAtlas.h"
#include "platform/ui/Graphic.h"

namespace cattery {

class Text : public Graphic {
public:
    // Stored as ints so scene data can give them as numbers; the values are fixed.
    enum Alignment : int32_t {
        UpperLeft = 0,
        UpperCenter = 1,
        UpperRight = 2,
        MiddleLeft = 3,
        MiddleCenter = 4,
        MiddleRight = 5,
        LowerLeft = 6,
        LowerCenter = 7,
        LowerRight = 8,
    };
    enum HorizontalOverflow : int32_t { Wrap = 0, Overflow = 1 };

    Text() { color = Color(50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f); }

    std::string text;
    int32_t fontSize = 14;
    bool supportRichText = true;
    int32_t alignment = UpperLeft;
    int32_t horizontalOverflow = Overflow;
    // A multiple of the font's own line height.
    float lineSpacing = 1.0f;
    // Not scene data: tests and tools give a label another font. Null: FontAtlas::Default().
    FontAtlas* font = nullptr;

    FontAtlas& atlas() const { return font ? *font : FontAtlas::Default(); }
    UITexture mainTexture() const override { return {nullptr, &atlas()}; }

    // Of the last build: glyphs that drew a quad (a bold glyph counts once), and lines.
    int32_t glyphCount() const { return glyphCount_; }
    int32_t lineCount() const { return lineCount_; }

    static void Describe(TypeInfo<Text>& t);

protected:
    void OnPopulateMesh(VertexHelper& vh) override;
    bool InputsChanged() override;

private:
    struct Item {
        const Glyph* glyph;  // null for a line break
        float advance;
        float x;
        int32_t line;
        Color32 color;
        bool bold;
        bool space;
        bool breaksBefore;  // a line may break before this glyph
    };

    void Parse(FontAtlas& atlas, int32_t pixelSize);
    void BreakLines(float maxWidth);

    // Reused by every build, so a label stops allocating once it has laid out its longest text.
    std::vector<Item> items_;
    std::vector<float> lineWidths_;
    int32_t glyphCount_ = 0;
    int32_t lineCount_ = 0;

    std::string lastText_;
    int32_t lastFontSize_ = 0;
    bool lastRichText_ = false;
    int32_t lastAlignment_ = 0;
    int32_t lastOverflow_ = 0;
    float lastLineSpacing_ = 0.0f;
    const FontAtlas* lastFont_ = nullptr;
};

}  // namespace cattery
