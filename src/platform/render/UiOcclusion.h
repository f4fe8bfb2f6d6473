#pragma once
// Where the interface is sure to paint the screen with opaque pixels, so that nothing under it needs
// drawing. A quad counts only where its pixels cannot depend on what lies below: axis-aligned, every
// vertex alpha 1, untextured or showing a part of its texture that is opaque texel for texel, and that
// part magnified, so no mip level mixes in the transparent rim. The rectangles err inwards: a pixel left
// out is merely drawn twice, a pixel wrongly let in would show a hole.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/ui/UIVertex.h"

namespace cattery {

// x0, y0, x1, y1 with x1 > x0 and y1 > y0 when not empty; half-open.
using PixelRect = glm::ivec4;

inline bool Empty(const PixelRect& r) {
    return r.z <= r.x || r.w <= r.y;
}

// The largest rectangle of texels with alpha 255 in an RGBA image of w x h (rows in any order: the
// rectangle is in the same rows), empty when there is none.
PixelRect LargestOpaqueRect(const uint8_t* rgba, int w, int h);

// What `mesh` (canvas units, placed in the window by `scale` and `offset`) covers with opaque pixels,
// appended to `out` in window pixels (y up). `texSize` and `opaqueTexels` describe its texture, texels
// from uv (0, 0); `untextured` quads are opaque wherever their vertices are.
void OpaqueQuads(const UIMesh& mesh, bool untextured, glm::ivec2 texSize, const PixelRect& opaqueTexels,
                 float scale, glm::vec2 offset, std::vector<PixelRect>& out);

// Drops the rectangles that lie inside another: the union stays the same.
void DropContained(std::vector<PixelRect>& rects);

}  // namespace cattery
