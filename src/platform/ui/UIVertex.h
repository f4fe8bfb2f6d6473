#pragma once
// What the interface hands the renderer. A graphic's mesh is an indexed triangle list of UIVertex in
// canvas units (origin at the canvas's bottom left, y up, z 0), drawn with the graphic's UITexture.
//
// UIVertex is 24 bytes, standard layout, for glVertexAttribPointer:
//   offset  0  position  3 x float
//   offset 12  color     4 x uint8 (r, g, b, a), normalised
//   offset 16  uv0       2 x float, GL texture coordinates of the texture as uploaded (see UITexture)
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <type_traits>
#include <vector>

#include "platform/core/Color.h"

namespace cattery {

class Texture;
class FontAtlas;

// A colour in 8-bit channels, as vertices carry it.
struct Color32 {
    uint8_t r = 255, g = 255, b = 255, a = 255;

    constexpr Color32() = default;
    constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_ = 255) : r(r_), g(g_), b(b_), a(a_) {}
    // Clamped to 0..1 and rounded, so 50/255 comes back as 50.
    static Color32 From(const Color& c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }
    bool operator==(const Color32&) const = default;

private:
    static uint8_t Channel(float v) {
        const float c = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        return static_cast<uint8_t>(std::lround(c * 255.0f));
    }
};

struct UIVertex {
    glm::vec3 position{0.0f};
    Color32 color;
    glm::vec2 uv0{0.0f};

    bool operator==(const UIVertex&) const = default;
};
static_assert(sizeof(UIVertex) == 24 && std::is_standard_layout_v<UIVertex>);
static_assert(offsetof(UIVertex, color) == 12 && offsetof(UIVertex, uv0) == 16);

// One graphic's draw list: triangles as index triples into `vertices`.
struct UIMesh {
    std::vector<UIVertex> vertices;
    std::vector<uint32_t> indices;

    void Clear() {
        vertices.clear();
        indices.clear();
    }
};

// The texture a graphic is drawn with. At most one is set; with neither the vertices are drawn in
// their own colour.
//   texture    RGBA image (sprite or render target), uploaded bottom row first so that uv (0, 0) is its
//              bottom-left texel, the origin Sprite::rect is measured from.
//   fontAtlas  8-bit alpha image, uploaded as FontAtlas::pixels() gives it (uv (0, 0) is pixels()[0]);
//              drawn as the vertex colour with alpha multiplied by the texel.
struct UITexture {
    const Texture* texture = nullptr;
    const FontAtlas* fontAtlas = nullptr;

    bool operator==(const UITexture&) const = default;
};

}  // namespace cattery
