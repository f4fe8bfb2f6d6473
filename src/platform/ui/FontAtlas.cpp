/*
 * Draws the glyphs of one font face into a single kWidth by kHeight coverage image on first use,
 * and answers later requests from a cache. GetGlyph looks the glyph up, asks Place for a free
 * spot, has stb_truetype draw the bitmap there, then widens changed_ and raises version_. Nothing
 * here evicts a glyph, so the image only fills up. The face is read-only after loading and can be
 * shared, while cache, shelves and pixels belong to one atlas. Without a face, metrics and glyph
 * requests give empty answers.
 */
#include "platform/ui/FontAtlas.h"

#include <fontconfig/fontconfig.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/core/Log.h"
#include "platform/core/WorldLocal.h"

namespace cattery {
namespace {

constexpr const char* kGamePattern = "sans-serif:lang=zh-cn";
// A glyph of the tip text: a font without it cannot show the game's Chinese messages.
constexpr char32_t kCjkProbe = U'未';
// Free texels around every glyph, so bilinear sampling never reaches a neighbour.
constexpr int32_t kPad = 1;

// The size takes the low 12 bits, so it must stay below 4096 or it would run into the codepoint.
// Codepoint 65 at size 32 gives 65 * 4096 + 32 = 266272.
uint64_t Key(char32_t codepoint, int32_t pixelSize) {
    return (static_cast<uint64_t>(codepoint) << 12) | static_cast<uint64_t>(pixelSize);
}

}  // namespace

struct FontAtlas::Face {
    // info keeps pointers into these bytes, so they must stay unchanged and live as long as info
    // does.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;
};

FontAtlas::FontAtlas(const std::filesystem::path& file, int32_t faceIndex)
    : FontAtlas(file, LoadFace(file, faceIndex)) {}

FontAtlas::FontAtlas(std::filesystem::path file, std::shared_ptr<const Face> face)
    : file_(std::move(file)), face_(std::move(face)) {
    if (face_) glyphs_.reserve(512);
}

std::shared_ptr<const FontAtlas::Face> FontAtlas::LoadFace(const std::filesystem::path& file,
                                                           int32_t faceIndex) {
    // Silent, because the default font's failed search has already been logged by then.
    if (file.empty()) return nullptr;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::Error("font {}: cannot be read; text draws no glyphs", file.string());
        return nullptr;
    }
    auto face = std::make_shared<Face>();
    face->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file must not reach stb, which would read header bytes; -1 sends it down the same
    // error path as a face index the file does not have.
    const int offset = face->data.empty() ? -1 : stbtt_GetFontOffsetForIndex(face->data.data(), faceIndex);
    if (offset < 0 || !stbtt_InitFont(&face->info, face->data.data(), offset)) {
        Log::Error("font {}: face {} is not a font stb_truetype can read; text draws no glyphs",
                   file.string(), faceIndex);
        return nullptr;
    }
    stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &face->lineGap);
    return face;
}

FontAtlas::~FontAtlas() = default;

std::optional<FontAtlas::FontFile> FontAtlas::FindFont(const char* pattern) {
    // A private configuration, destroyed after the query, leaves fontconfig's global state alone.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return std::nullopt;
    std::optional<FontFile> found;
    if (FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern))) {
        // Both substitutions must precede FcFontMatch, which expects a completed pattern.
        FcConfigSubstitute(config, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pat, &result)) {
            FcChar8* path = nullptr;
            int index = 0;
            // The path belongs to match, so found has to be filled before match is destroyed.
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
                if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
                found = FontFile{reinterpret_cast<const char*>(path), index};
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pat);
    }
    FcConfigDestroy(config);
    return found;
}

struct FontAtlas::WorldDefault {
    struct Shared {
        std::filesystem::path file;
        std::shared_ptr<const Face> face;
    };
    static const Shared& Font() {
        // The function-local static runs the font search and the file read once per process; each
        // WorldDefault then builds its own atlas on the shared face.
        static const Shared shared = [] {
            std::optional<FontFile> f = FindFont(kGamePattern);
            if (!f)
                Log::Error(
                    "no font found through fontconfig for \"{}\": text labels draw no glyphs (install "
                    "fonts-wqy-microhei)",
                    kGamePattern);
            Shared s{f ? f->file : std::filesystem::path{}, f ? LoadFace(f->file, f->index) : nullptr};
            if (s.face && !stbtt_FindGlyphIndex(&s.face->info, static_cast<int>(kCjkProbe)))
                Log::Warning("font {} has no Chinese glyphs: the game's Chinese texts show as missing glyphs",
                             s.file.string());
            return s;
        }();
        return shared;
    }

    FontAtlas atlas{Font().file, Font().face};
};

FontAtlas& FontAtlas::Default() {
    return WorldLocal<WorldDefault>().atlas;
}

FontMetrics FontAtlas::Metrics(int32_t pixelSize) const {
    if (!face_ || pixelSize < 1) return {};
    const float scale =
        stbtt_ScaleForMappingEmToPixels(&face_->info, static_cast<float>(std::min(pixelSize, kMaxPixelSize)));
    // descent is negative for a font that reaches below the baseline, so subtracting it adds
    // height. With 1000 units per em, ascent 800, descent -200 and gap 100, size 20 gives 16, -4
    // and 22.
    return {face_->ascent * scale, face_->descent * scale,
            static_cast<float>(face_->ascent - face_->descent + face_->lineGap) * scale};
}

bool FontAtlas::HasGlyph(char32_t codepoint) const {
    return face_ && stbtt_FindGlyphIndex(&face_->info, static_cast<int>(codepoint)) != 0;
}

uint8_t FontAtlas::Pixel(int32_t x, int32_t y) const {
    if (pixels_.empty() || x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
    return pixels_[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
}

// Packs cells onto horizontal shelves: first the lowest shelf that fits closely, then a new shelf,
// and only when no height is left for one, the first taller shelf with room. A glyph 20 high needs
// a cell of 21 and accepts shelves from 21 to 21 + 5 + 2 = 28. False means all three failed.
bool FontAtlas::Place(int32_t w, int32_t h, int32_t& x, int32_t& y) {
    const int32_t cellW = w + kPad, cellH = h + kPad;
    // A shelf no more than a quarter taller than the glyph, so small sizes do not waste tall rows.
    Shelf* best = nullptr;
    for (Shelf& s : shelves_)
        if (s.height >= cellH && s.height <= cellH + cellH / 4 + 2 && s.x + cellW <= kWidth &&
            (!best || s.height < best->height))
            best = &s;
    if (!best && nextShelfY_ + cellH <= kHeight) {
        shelves_.push_back({nextShelfY_, cellH, kPad});
        nextShelfY_ += cellH;
        best = &shelves_.back();
    }
    if (!best)
        for (Shelf& s : shelves_)
            if (s.height >= cellH && s.x + cellW <= kWidth) {
                best = &s;
                break;
            }
    if (!best) return false;
    x = best->x;
    y = best->y;
    best->x += cellW;
    return true;
}

const Glyph* FontAtlas::GetGlyph(char32_t codepoint, int32_t pixelSize) {
    if (!face_ || pixelSize < 1) return nullptr;
    // Clamped before the key is made, so all larger sizes share the entry of kMaxPixelSize.
    pixelSize = std::min(pixelSize, kMaxPixelSize);
    const uint64_t key = Key(codepoint, pixelSize);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;

    const stbtt_fontinfo& info = face_->info;
    const float scale = stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(pixelSize));
    Glyph g;
    // A codepoint the font lacks gets index 0, the font's missing-glyph shape, and is cached under
    // its own key like any other.
    g.glyphIndex = static_cast<uint32_t>(stbtt_FindGlyphIndex(&info, static_cast<int>(codepoint)));
    const int index = static_cast<int>(g.glyphIndex);
    int advance = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&info, index, &advance, &lsb);
    g.advance = static_cast<float>(advance) * scale;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // An empty glyph such as a space keeps a zero box, so it takes no room in the atlas and is
    // cached with its advance alone.
    if (!stbtt_IsGlyphEmpty(&info, index))
        stbtt_GetGlyphBitmapBox(&info, index, scale, scale, &x0, &y0, &x1, &y1);
    const int32_t w = x1 - x0, h = y1 - y0;
    if (w > 0 && h > 0) {
        int32_t ax = 0, ay = 0;
        if (!Place(w, h, ax, ay)) {
            if (!reportedFull_)
                Log::Error("font atlas of {} is full ({}x{}): further glyphs are not drawn", file_.string(),
                           kWidth, kHeight);
            reportedFull_ = true;
            return nullptr;  // not cached: nothing is drawn for it, and the report stays single
        }
        // The image is allocated with the first glyph that has a bitmap; until then Pixel reads 0
        // everywhere.
        if (pixels_.empty()) pixels_.assign(static_cast<size_t>(kWidth) * kHeight, 0);
        stbtt_MakeGlyphBitmap(&info, &pixels_[static_cast<size_t>(ay) * kWidth + static_cast<size_t>(ax)], w,
                              h, kWidth, scale, scale, index);
        // stb's box is y-down from the baseline: y1 is the bitmap's bottom edge.
        g.offset = {static_cast<float>(x0), static_cast<float>(-y1)};
        // With y0 = -15 and y1 = 3 the glyph is 18 high and its offset puts the bottom edge 3
        // below the baseline.
        g.size = {static_cast<float>(w), static_cast<float>(h)};
        // stb writes the top row first, so uvMin is the glyph's top left corner although offset is
        // its bottom left.
        g.uvMin = {static_cast<float>(ax) / kWidth, static_cast<float>(ay) / kHeight};
        g.uvMax = {static_cast<float>(ax + w) / kWidth, static_cast<float>(ay + h) / kHeight};
        // Equal begin and end mean no rows are waiting. Otherwise the range grows to span both:
        // rows 10 to 30 joined by 40 to 60 become 10 to 60, the untouched ones between included.
        changed_ = changed_.begin == changed_.end
                       ? RowRange{ay, ay + h}
                       : RowRange{std::min(changed_.begin, ay), std::max(changed_.end, ay + h)};
        ++version_;
    }
    return &glyphs_.emplace(key, g).first->second;
}

}  // namespace cattery
