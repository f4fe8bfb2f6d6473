/*
 * Builds the smaller mip levels of an RGBA image, each from the one before, down to 1 x 1.
 * MipLevelsBelow drives the chain; HalveLevel makes one level from bilinear samples, whose
 * positions and weights Taps works out once per column and row.
 */
#include "platform/render/MipChain.h"

#include <algorithm>
#include <cmath>

namespace cattery {
namespace {

// Where a destination column (or row) samples its source: the lower source texel, clamped to the edge
// like the texel above it, and the 8-bit weight of that texel above.
struct Tap {
    int lo = 0;
    int hi = 0;
    int weight = 0;  // 0..256, of `hi`
};

// Maps destination texel centres into the source. From 5 to 2, texel 0 lands at 0.5 * 2.5 - 0.5 =
// 0.75, so it blends texels 0 and 1 with weight 192.
std::vector<Tap> Taps(int from, int to) {
    std::vector<Tap> taps(static_cast<size_t>(to));
    for (int i = 0; i < to; ++i) {
        const float at = (float(i) + 0.5f) * float(from) / float(to) - 0.5f;
        const float lo = std::floor(at);
        Tap& t = taps[size_t(i)];
        t.weight = int(std::lround((at - lo) * 256.0f));
        t.lo = std::clamp(int(lo), 0, from - 1);
        // A side already at 1 would reach for texel 1 here; clamped to 0, it is read unchanged.
        t.hi = std::clamp(int(lo) + 1, 0, from - 1);
    }
    return taps;
}

// Adding 128, half of 256, rounds to nearest: from 10 to 5 at weight 128, -512 >> 8 is -2, giving
// 8.
int Lerp(int a, int b, int weight) {
    // An arithmetic shift: the difference may be negative.
    return a + (((b - a) * weight + 128) >> 8);
}

}  // namespace

MipLevel HalveLevel(const uint8_t* rgba, int width, int height) {
    MipLevel out;
    out.width = std::max(1, width / 2);
    out.height = std::max(1, height / 2);
    out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
    const std::vector<Tap> xs = Taps(width, out.width);
    const std::vector<Tap> ys = Taps(height, out.height);
    const size_t row = size_t(width) * 4;
    uint8_t* to = out.rgba.data();
    for (const Tap& y : ys) {
        const uint8_t* top = rgba + size_t(y.lo) * row;
        const uint8_t* bottom = rgba + size_t(y.hi) * row;
        for (const Tap& x : xs) {
            const size_t l = size_t(x.lo) * 4, r = size_t(x.hi) * 4;
            for (size_t c = 0; c < 4; ++c) {
                const int upper = Lerp(top[l + c], top[r + c], x.weight);
                const int lower = Lerp(bottom[l + c], bottom[r + c], x.weight);
                *to++ = uint8_t(Lerp(upper, lower, y.weight));
            }
        }
    }
    return out;
}

std::vector<MipLevel> MipLevelsBelow(const uint8_t* rgba, int width, int height) {
    std::vector<MipLevel> levels;
    levels.reserve(size_t(std::log2(float(std::max(width, height)))) + 1);
    while (width > 1 || height > 1) {
        levels.push_back(HalveLevel(rgba, width, height));
        const MipLevel& made = levels.back();
        // The next level reads the pixels just stored; the caller's image serves only the first.
        rgba = made.rgba.data();
        width = made.width;
        height = made.height;
    }
    return levels;
}

}  // namespace cattery
