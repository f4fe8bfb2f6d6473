/*
 * Gathers interface geometry into one vertex list and one index list, cut into runs by texture.
 * Add and Quad first call Begin, which picks the run, then append vertices and indices and raise
 * that run's count. Text lays out glyphs and sends each visible one through Quad.
 */
#include "platform/render/UiBatch.h"

#include "platform/ui/FontAtlas.h"

namespace cattery {
namespace {

// Enough of UTF-8 for interface labels; a broken sequence reads as U+FFFD.
char32_t NextCodepoint(std::string_view s, size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    // The lead byte is already consumed, so callers advance even on a stray or cut-off sequence.
    if (extra < 0 || i + size_t(extra) > s.size()) return 0xFFFD;
    // The mask keeps the lead byte's payload bits. For E2 82 AC, extra is 2 and the mask 0x0F, so
    // cp goes 0x2, 0x82, 0x20AC.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return cp;
}

}  // namespace

void UiBatch::Clear() {
    vertices_.clear();
    indices_.clear();
    runs_.clear();
}

void UiBatch::Begin(const UITexture& texture) {
    // Only the last run is compared, which keeps drawing order: textures A, B, A give three runs.
    if (runs_.empty() || !(runs_.back().texture == texture))
        runs_.push_back({texture, static_cast<uint32_t>(indices_.size()), 0});
}

void UiBatch::Add(const UIMesh& mesh, const UITexture& texture, float z) {
    if (mesh.indices.empty()) return;
    Begin(texture);
    // Must be read before the insert: with 8 vertices present, mesh index 2 becomes 10.
    const uint32_t base = static_cast<uint32_t>(vertices_.size());
    vertices_.insert(vertices_.end(), mesh.vertices.begin(), mesh.vertices.end());
    for (size_t i = base; i < vertices_.size(); ++i)
        vertices_[i].position.z = z;
    for (uint32_t i : mesh.indices)
        indices_.push_back(base + i);
    runs_.back().indexCount += static_cast<uint32_t>(mesh.indices.size());
}

void UiBatch::Quad(glm::vec2 min, glm::vec2 max, Color c, const UITexture& texture, glm::vec2 uvMin,
                   glm::vec2 uvMax) {
    Begin(texture);
    const Color32 col = Color32::From(c);
    const uint32_t base = static_cast<uint32_t>(vertices_.size());
    vertices_.push_back({{min.x, min.y, 0.0f}, col, {uvMin.x, uvMin.y}});
    vertices_.push_back({{min.x, max.y, 0.0f}, col, {uvMin.x, uvMax.y}});
    vertices_.push_back({{max.x, max.y, 0.0f}, col, {uvMax.x, uvMax.y}});
    vertices_.push_back({{max.x, min.y, 0.0f}, col, {uvMax.x, uvMin.y}});
    for (uint32_t i : {0u, 1u, 2u, 2u, 3u, 0u})
        indices_.push_back(base + i);
    runs_.back().indexCount += 6;
}

void UiBatch::Text(glm::vec2 center, std::string_view utf8, int32_t pixelSize, Color c) {
    FontAtlas& atlas = FontAtlas::Default();
    if (!atlas.hasFont()) return;
    float width = 0.0f;
    for (size_t i = 0; i < utf8.size();)
        if (const Glyph* g = atlas.GetGlyph(NextCodepoint(utf8, i), pixelSize)) width += g->advance;
    const FontMetrics m = atlas.Metrics(pixelSize);
    // Centres the ascent-to-descent span: ascent 12 and descent -4 put the baseline 4 below the
    // centre, so the line reaches 8 either way.
    glm::vec2 pen(center.x - width * 0.5f, center.y - (m.ascent + m.descent) * 0.5f);
    const UITexture tex{nullptr, &atlas};
    for (size_t i = 0; i < utf8.size();) {
        const Glyph* g = atlas.GetGlyph(NextCodepoint(utf8, i), pixelSize);
        // The width pass skipped the same glyphs, so the centring still holds.
        if (!g) continue;
        if (g->size.x > 0.0f) {
            const glm::vec2 lo = pen + g->offset, hi = lo + g->size;
            // uvMin is the bitmap's top-left corner, uvMax its bottom-right.
            Quad(lo, hi, c, tex, {g->uvMin.x, g->uvMax.y}, {g->uvMax.x, g->uvMin.y});
        }
        pen.x += g->advance;
    }
}

}  // namespace cattery
