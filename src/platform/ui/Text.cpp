/*
 * Turns a label's UTF-8 text into glyph quads in three passes over items_. Parse decodes
 * characters and tags into items with a colour, boldness and advance; BreakLines gives each item a
 * line and an x and measures the lines; OnPopulateMesh places those lines in the rectangle and
 * emits the quads. The order is fixed, because each pass reads what the one before it stored.
 * InputsChanged compares the layout inputs with the copies it kept from its previous call.
 */
#include "platform/ui/Text.h"

#include <algorithm>
#include <string_view>

namespace cattery {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Deeper colour tags are shown as typed rather than tracked without bound.
constexpr int kMaxColorDepth = 16;

// One code point from s[i], advancing i; a malformed sequence reads as U+FFFD and skips one byte.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    int len = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        ++i;
        return kReplacement;
    }
    // The text ends inside the sequence. This must be tested before the loop, which would
    // otherwise read past the end.
    if (i + static_cast<size_t>(len) > s.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        // Each continuation byte adds six bits: E4 B8 AD gives 0x4, then 0x138, then 0x4E2D.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Smallest code point that needs each length, indexed by length. C0 80 decodes to 0, below
    // 0x80, so this overlong form is rejected, as are surrogates and values past U+10FFFF.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += static_cast<size_t>(len);
    return cp;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Chinese, Japanese and full-width characters: a line may break before any of them.
bool BreaksBefore(char32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF);
}

// The tags open at the current point of the text. colors is a stack whose top is colors[colorDepth
// - 1]; bold needs only a count, since nested bold looks the same.
struct RichState {
    Color32 colors[kMaxColorDepth];
    int colorDepth = 0;
    int boldDepth = 0;
};

// The length of the tag at s[i] (a '<') when it is read as markup, or 0 when it is shown as typed.
size_t ReadTag(std::string_view s, size_t i, RichState& st, Color32 base) {
    const std::string_view rest = s.substr(i);
    if (rest.starts_with("<b>")) {
        ++st.boldDepth;
        return 3;
    }
    // The depth tests here and below keep the counters from going negative. An unmatched closing
    // tag falls through to the kOpen test, fails it and returns 0.
    if (rest.starts_with("</b>") && st.boldDepth > 0) {
        --st.boldDepth;
        return 4;
    }
    if (rest.starts_with("</color>") && st.colorDepth > 0) {
        --st.colorDepth;
        return 8;
    }
    constexpr std::string_view kOpen = "<color=#";
    if (!rest.starts_with(kOpen) || st.colorDepth == kMaxColorDepth) return 0;
    const size_t close = rest.find('>', kOpen.size());
    if (close == std::string_view::npos) return 0;
    const std::string_view hex = rest.substr(kOpen.size(), close - kOpen.size());
    if (hex.size() != 6 && hex.size() != 8) return 0;
    // Alpha starts at 255, so six digits mean opaque. With eight, a tag alpha of 0x80 on a label
    // alpha of 128 gives 128 * 128 / 255 = 64. Nothing is pushed until all digits have parsed, so
    // a rejected tag leaves st unchanged.
    uint8_t ch[4] = {0, 0, 0, 255};
    for (size_t k = 0; k < hex.size(); k += 2) {
        const int hi = HexDigit(hex[k]), lo = HexDigit(hex[k + 1]);
        if (hi < 0 || lo < 0) return 0;
        ch[k / 2] = static_cast<uint8_t>(hi * 16 + lo);
    }
    // The tag sets the colour; the label's own alpha still applies, so fading a label fades its runs.
    st.colors[st.colorDepth++] = {ch[0], ch[1], ch[2], static_cast<uint8_t>(ch[3] * base.a / 255)};
    return close + 1;
}

}  // namespace

void Text::Parse(FontAtlas& atlas, int32_t pixelSize) {
    const Color32 base = Color32::From(color);
    // Extra advance that makes room for the second, shifted quad of a bold glyph: 1 up to size 24,
    // 2 at size 48. OnPopulateMesh computes the same shift, and the two formulas must stay equal.
    const float boldOffset = std::max(1.0f, static_cast<float>(pixelSize) / 24.0f);
    const std::string_view s = text;
    RichState st;
    size_t i = 0;
    while (i < s.size()) {
        if (supportRichText && s[i] == '<')
            if (const size_t n = ReadTag(s, i, st, base)) {
                i += n;
                continue;
            }
        const char32_t cp = DecodeUtf8(s, i);
        if (cp == U'\n') {
            // A null glyph marks the line break for the later passes.
            items_.push_back({nullptr, 0.0f, 0.0f, 0, base, false, false, false});
            continue;
        }
        if (cp < 0x20 || cp == 0x7F) continue;  // other control characters have no shape
        const Glyph* g = atlas.GetGlyph(cp, pixelSize);
        // A character the atlas returns no glyph for is dropped and takes no width.
        if (!g) continue;
        const bool bold = st.boldDepth > 0;
        items_.push_back({g, g->advance + (bold ? boldOffset : 0.0f), 0.0f, 0,
                          st.colorDepth > 0 ? st.colors[st.colorDepth - 1] : base, bold,
                          cp == U' ' || cp == 0x3000, BreaksBefore(cp)});
    }
}

void Text::BreakLines(float maxWidth) {
    int32_t line = 0;
    float pen = 0.0f;
    size_t lineStart = 0;
    size_t breakAt = 0;  // first item of the next line if this one breaks; == lineStart: none yet
    for (size_t k = 0; k < items_.size(); ++k) {
        Item& it = items_[k];
        if (!it.glyph) {
            // The break item belongs to the line it ends; the next line starts at the item after
            // it.
            it.line = line++;
            pen = 0.0f;
            lineStart = breakAt = k + 1;
            continue;
        }
        if (it.breaksBefore && k > lineStart) breakAt = k;
        // Spaces may hang over the edge instead of wrapping. The k > lineStart test keeps a glyph
        // wider than the whole line where it is, since moving it would only leave an empty line.
        if (maxWidth > 0.0f && !it.space && k > lineStart && pen + it.advance > maxWidth) {
            // With no break point on this line, the word is split right before the glyph that does
            // not fit.
            const size_t b = breakAt > lineStart ? breakAt : k;
            ++line;
            pen = 0.0f;
            for (size_t j = b; j < k; ++j) {
                items_[j].x = pen;
                items_[j].line = line;
                pen += items_[j].advance;
            }
            // Making both equal records that the new line has no break point yet.
            lineStart = breakAt = b;
        }
        it.x = pen;
        it.line = line;
        pen += it.advance;
        if (it.space) breakAt = k + 1;
    }
    // line is the zero-based index of the last line, so "a\n" counts as two lines, the second
    // empty.
    lineCount_ = line + 1;
    lineWidths_.assign(static_cast<size_t>(lineCount_), 0.0f);
    for (const Item& it : items_)
        if (it.glyph && !it.space) {
            // Spaces are left out, so centred and right-aligned lines are placed by their visible
            // glyphs.
            float& w = lineWidths_[static_cast<size_t>(it.line)];
            w = std::max(w, it.x + it.advance);
        }
}

void Text::OnPopulateMesh(VertexHelper& vh) {
    // Reset before the early return, so a label with nothing to draw reports zero glyphs and
    // lines.
    glyphCount_ = 0;
    lineCount_ = 0;
    items_.clear();
    FontAtlas& fa = atlas();
    const int32_t px = std::min(fontSize, FontAtlas::kMaxPixelSize);
    if (!fa.hasFont() || px < 1 || text.empty()) return;

    Parse(fa, px);
    const UiRect r = rect();
    BreakLines(horizontalOverflow == Wrap ? r.size().x : 0.0f);

    const FontMetrics m = fa.Metrics(px);
    const float lineHeight = m.lineHeight * lineSpacing;
    // Line spacing applies only between baselines. Three lines with a line height of 20, ascent 15
    // and descent -5 give 2 * 20 + 20 = 60.
    const float blockHeight = static_cast<float>(lineCount_ - 1) * lineHeight + (m.ascent - m.descent);
    const int32_t align =
        std::clamp(alignment, static_cast<int32_t>(UpperLeft), static_cast<int32_t>(LowerRight));
    // The alignment values form a grid of three columns: MiddleRight, 5, gives column 2 and row 1.
    const int32_t col = align % 3, row = align / 3;
    // y points up, so the first baseline lies one ascent below the top of the block, and later
    // lines subtract from it.
    const float firstBaseline = row == 0   ? r.max.y - m.ascent
                                : row == 1 ? r.center().y + blockHeight * 0.5f - m.ascent
                                           : r.min.y + blockHeight - m.ascent;
    const float boldOffset = std::max(1.0f, static_cast<float>(px) / 24.0f);

    for (const Item& it : items_) {
        // Line breaks and glyphs without a bitmap width draw nothing; their advance already
        // counted in BreakLines.
        if (!it.glyph || it.glyph->size.x <= 0.0f) continue;
        const float w = lineWidths_[static_cast<size_t>(it.line)];
        const float lineX = col == 0 ? r.min.x : (col == 1 ? r.center().x - w * 0.5f : r.max.x - w);
        const Glyph& g = *it.glyph;
        const glm::vec2 min{lineX + it.x + g.offset.x,
                            firstBaseline - static_cast<float>(it.line) * lineHeight + g.offset.y};
        // The atlas's rows run downwards: the bitmap's bottom edge has the larger v.
        const glm::vec2 uvBottomLeft{g.uvMin.x, g.uvMax.y}, uvTopRight{g.uvMax.x, g.uvMin.y};
        AddQuad(vh, min, min + g.size, uvBottomLeft, uvTopRight, it.color);
        if (it.bold) {
            const glm::vec2 shifted = min + glm::vec2(boldOffset, 0.0f);
            AddQuad(vh, shifted, shifted + g.size, uvBottomLeft, uvTopRight, it.color);
        }
        ++glyphCount_;
    }
}

// A call that finds a difference also stores the new values, so a second call without further
// edits returns false. The font is compared by the address of the atlas in use, which also notices
// a switch between `font` and the default.
bool Text::InputsChanged() {
    const FontAtlas* f = &atlas();
    if (text == lastText_ && fontSize == lastFontSize_ && supportRichText == lastRichText_ &&
        alignment == lastAlignment_ && horizontalOverflow == lastOverflow_ &&
        lineSpacing == lastLineSpacing_ && f == lastFont_)
        return false;
    lastText_ = text;
    lastFontSize_ = fontSize;
    lastRichText_ = supportRichText;
    lastAlignment_ = alignment;
    lastOverflow_ = horizontalOverflow;
    lastLineSpacing_ = lineSpacing;
    lastFont_ = f;
    return true;
}

void Text::Describe(TypeInfo<Text>& t) {
    t.Base<Graphic>()
        .Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("supportRichText", &Text::supportRichText)
        .Field("alignment", &Text::alignment)
        .Field("horizontalOverflow", &Text::horizontalOverflow)
        .Field("lineSpacing", &Text::lineSpacing);
}

}  // namespace cattery
