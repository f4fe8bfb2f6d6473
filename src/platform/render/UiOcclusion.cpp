#include "platform/render/UiOcclusion.h"

#include <algorithm>
#include <cmath>

namespace cattery {

PixelRect LargestOpaqueRect(const uint8_t* rgba, int w, int h) {
    PixelRect best{0, 0, 0, 0};
    if (!rgba || w <= 0 || h <= 0) return best;
    // Each row as the base of a histogram of opaque runs upwards; the largest rectangle under it by the
    // usual stack of rising bars.
    std::vector<int> height(size_t(w) + 1, 0), stack;
    stack.reserve(size_t(w) + 1);
    int64_t bestArea = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = rgba + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; ++x)
            height[size_t(x)] = row[size_t(x) * 4 + 3] == 255 ? height[size_t(x)] + 1 : 0;
        stack.clear();
        for (int x = 0; x <= w; ++x) {
            const int hx = height[size_t(x)];  // the sentinel at w is 0 and empties the stack
            while (!stack.empty() && height[size_t(stack.back())] >= hx) {
                const int top = height[size_t(stack.back())];
                stack.pop_back();
                const int left = stack.empty() ? 0 : stack.back() + 1;
                const int64_t area = int64_t(top) * (x - left);
                if (area > bestArea) {
                    bestArea = area;
                    best = {left, y + 1 - top, x, y + 1};
                }
            }
            stack.push_back(x);
        }
    }
    return best;
}

namespace {

// One axis of a quad: positions p0 < p1 carry texel coordinates t0, t1 (either way round). The part of
// [p0, p1] whose texels lie in [o0, o1], or false. The texel range is narrowed by one texel on each side:
// bilinear filtering reads half a texel around the sample, and the interpolated coordinate may round.
bool OpaqueSpan(float p0, float p1, float t0, float t1, float o0, float o1, float& lo, float& hi) {
    const float s0 = o0 + 1.0f, s1 = o1 - 1.0f;
    if (t1 == t0) {
        if (t0 < s0 || t0 > s1) return false;
        lo = p0;
        hi = p1;
        return true;
    }
    const float a = (std::max(std::min(t0, t1), s0) - t0) / (t1 - t0);
    const float b = (std::min(std::max(t0, t1), s1) - t0) / (t1 - t0);
    const float u = std::min(a, b), v = std::max(a, b);
    if (!(std::max(std::min(t0, t1), s0) < std::min(std::max(t0, t1), s1))) return false;
    lo = p0 + (p1 - p0) * std::clamp(u, 0.0f, 1.0f);
    hi = p0 + (p1 - p0) * std::clamp(v, 0.0f, 1.0f);
    return hi > lo;
}

}  // namespace

void OpaqueQuads(const UIMesh& mesh, bool untextured, glm::ivec2 texSize, const PixelRect& opaqueTexels,
                 float scale, glm::vec2 offset, std::vector<PixelRect>& out) {
    if (!untextured && (Empty(opaqueTexels) || texSize.x <= 0 || texSize.y <= 0)) return;
    if (!(scale > 0.0f)) return;
    const std::vector<uint32_t>& idx = mesh.indices;
    const std::vector<UIVertex>& vs = mesh.vertices;
    // Quads as AddQuad, glyphs and the mask's cut leave them: triangles (a, b, c) and (c, d, a).
    for (size_t k = 0; k + 6 <= idx.size(); k += 6) {
        if (idx[k + 3] != idx[k + 2] || idx[k + 5] != idx[k]) continue;
        const uint32_t q[4] = {idx[k], idx[k + 1], idx[k + 2], idx[k + 4]};
        if (std::max({q[0], q[1], q[2], q[3]}) >= vs.size()) continue;
        const UIVertex* v[4] = {&vs[q[0]], &vs[q[1]], &vs[q[2]], &vs[q[3]]};
        bool opaque = true;
        float x0 = v[0]->position.x, x1 = x0, y0 = v[0]->position.y, y1 = y0;
        for (const UIVertex* p : v) {
            opaque = opaque && p->color.a == 255;
            x0 = std::min(x0, p->position.x);
            x1 = std::max(x1, p->position.x);
            y0 = std::min(y0, p->position.y);
            y1 = std::max(y1, p->position.y);
        }
        if (!opaque || !(x1 > x0) || !(y1 > y0)) continue;
        // Axis-aligned, with u following x alone and v following y alone: every corner on the box, and
        // corners on the same side share that side's coordinate.
        float u0 = 0, u1 = 0, w0 = 0, w1 = 0;
        bool seenX0 = false, seenX1 = false, seenY0 = false, seenY1 = false, aligned = true;
        for (const UIVertex* p : v) {
            const glm::vec2 pos(p->position);
            const glm::vec2 uv = p->uv0 * glm::vec2(texSize);
            auto side = [&](bool& seen, float& keep, float value) {
                if (seen && keep != value) aligned = false;
                seen = true;
                keep = value;
            };
            if (pos.x == x0)
                side(seenX0, u0, uv.x);
            else if (pos.x == x1)
                side(seenX1, u1, uv.x);
            else
                aligned = false;
            if (pos.y == y0)
                side(seenY0, w0, uv.y);
            else if (pos.y == y1)
                side(seenY1, w1, uv.y);
            else
                aligned = false;
        }
        if (!aligned || !seenX0 || !seenX1 || !seenY0 || !seenY1) continue;
        float lx = x0, hx = x1, ly = y0, hy = y1;
        if (!untextured) {
            // Magnified only: at a texel or more a pixel the base level is the one sampled.
            if (std::abs(u1 - u0) > (x1 - x0) * scale || std::abs(w1 - w0) > (y1 - y0) * scale) continue;
            if (!OpaqueSpan(x0, x1, u0, u1, float(opaqueTexels.x), float(opaqueTexels.z), lx, hx) ||
                !OpaqueSpan(y0, y1, w0, w1, float(opaqueTexels.y), float(opaqueTexels.w), ly, hy))
                continue;
        }
        // Whole pixels only, one more in on each side: multisampled pixels are covered at every sample.
        const PixelRect r{
            int(std::ceil(lx * scale + offset.x)) + 1, int(std::ceil(ly * scale + offset.y)) + 1,
            int(std::floor(hx * scale + offset.x)) - 1, int(std::floor(hy * scale + offset.y)) - 1};
        if (!Empty(r)) out.push_back(r);
    }
}

void DropContained(std::vector<PixelRect>& rects) {
    auto inside = [](const PixelRect& a, const PixelRect& b) {
        return !Empty(b) && a.x >= b.x && a.y >= b.y && a.z <= b.z && a.w <= b.w;
    };
    // Dropped ones are emptied in place; whatever held them is still there, or held in turn.
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = 0; j < rects.size(); ++j)
            // Of two equal rectangles the first stays.
            if (j != i && inside(rects[i], rects[j]) && (rects[i] != rects[j] || j < i)) {
                rects[i] = PixelRect(0);
                break;
            }
    rects.erase(std::remove_if(rects.begin(), rects.end(), [](const PixelRect& r) { return Empty(r); }),
                rects.end());
}

}  // namespace cattery
