#pragma once
// Glyphs of one font face, rasterised on demand into a CPU-side 8-bit alpha image that the renderer
// uploads (again whenever version() moves). A glyph is rasterised once per pixel size and keeps its
// place for the atlas's life, so its UVs never change. A font that cannot be found or read leaves the
// atlas without glyphs: text draws nothing, after one logged error, instead of failing.
#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace cattery {

// Placement of one glyph at the size it was rasterised, in pixels (= canvas units at that font size).
struct Glyph {
    // 0 when the font has no glyph for the code point (its missing-glyph shape is drawn).
    uint32_t glyphIndex = 0;
    float advance = 0.0f;
    // From the pen on the baseline to the bitmap's bottom-left corner, y up.
    glm::vec2 offset{0.0f};
    // Zero for blank glyphs such as the space.
    glm::vec2 size{0.0f};
    // Atlas UVs of the bitmap's top-left (uvMin) and bottom-right (uvMax) corners.
    glm::vec2 uvMin{0.0f};
    glm::vec2 uvMax{0.0f};
};

// Vertical metrics at a pixel size; descent is negative (below the baseline).
struct FontMetrics {
    float ascent = 0.0f;
    float descent = 0.0f;
    float lineHeight = 0.0f;
};

class FontAtlas {
public:
    static constexpr int32_t kWidth = 2048;
    static constexpr int32_t kHeight = 2048;
    // Sizes are clamped to this, so a glyph always fits the atlas.
    static constexpr int32_t kMaxPixelSize = 512;

    struct FontFile {
        std::filesystem::path file;
        int32_t index = 0;  // face in a collection (.ttc)
    };

    // Loads face `faceIndex` of the file. An empty path is a machine without fonts (quiet: the caller
    // reports it); a file that cannot be read or parsed logs an error naming it.
    explicit FontAtlas(const std::filesystem::path& file, int32_t faceIndex = 0);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // The game's font: fontconfig's best match for "sans-serif:lang=zh-cn", so Chinese text renders.
    // One atlas per world (games on two threads rasterise into their own), made on first use over a
    // face read once for the process; when nothing is found it logs one error and stays without glyphs.
    static FontAtlas& Default();
    // fontconfig's match for a pattern such as "sans-serif:lang=zh-cn"; empty when nothing is installed.
    static std::optional<FontFile> FindFont(const char* pattern);

    bool hasFont() const { return face_ != nullptr; }
    const std::filesystem::path& file() const { return file_; }

    FontMetrics Metrics(int32_t pixelSize) const;
    // True when the font has a real glyph for the code point.
    bool HasGlyph(char32_t codepoint) const;
    // Rasterises on first use. Null without a font, for sizes below 1, or when the atlas is full (logged
    // once). Valid for the atlas's life.
    const Glyph* GetGlyph(char32_t codepoint, int32_t pixelSize);

    int32_t width() const { return kWidth; }
    int32_t height() const { return kHeight; }
    // kWidth x kHeight bytes, row by row from uv v = 0; null until the first glyph is drawn.
    const uint8_t* pixels() const { return pixels_.empty() ? nullptr : pixels_.data(); }
    uint8_t Pixel(int32_t x, int32_t y) const;
    // Moves whenever pixels change.
    uint64_t version() const { return version_; }
    // Rows [begin, end) changed since the last ClearChangedRows, for a partial upload.
    struct RowRange {
        int32_t begin = 0;
        int32_t end = 0;
    };
    RowRange changedRows() const { return changed_; }
    void ClearChangedRows() { changed_ = {}; }
    size_t glyphCount() const { return glyphs_.size(); }

private:
    struct Face;
    struct WorldDefault;
    struct Shelf {
        int32_t y, height, x;
    };
    // A face is only read once loaded, so atlases may share one.
    FontAtlas(std::filesystem::path file, std::shared_ptr<const Face> face);
    static std::shared_ptr<const Face> LoadFace(const std::filesystem::path& file, int32_t faceIndex);
    bool Place(int32_t w, int32_t h, int32_t& x, int32_t& y);

    std::filesystem::path file_;
    std::shared_ptr<const Face> face_;
    std::unordered_map<uint64_t, Glyph> glyphs_;
    std::vector<uint8_t> pixels_;
    std::vector<Shelf> shelves_;
    int32_t nextShelfY_ = 1;
    uint64_t version_ = 0;
    RowRange changed_;
    bool reportedFull_ = false;
};

}  // namespace cattery
