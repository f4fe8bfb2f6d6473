#pragma once
// A texture's smaller levels, made on the CPU. Asking the software GL driver for them (glGenerateMipmap)
// drew every level with blit shaders it compiled afresh at each start, a sixth of a second before the
// first frame. Each level is the one above sampled bilinearly at its texel centres, with the weights and
// rounding of that driver's 8-bit filtering, so the levels are the same bytes it made.
#include <cstdint>
#include <vector>

namespace cattery {

struct MipLevel {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4
};

// The level below an RGBA8 level of `width` x `height`: each side halved, rounded down, at least 1.
MipLevel HalveLevel(const uint8_t* rgba, int width, int height);

// Every level below level 0 down to 1 x 1, largest first; none for a 1 x 1 image.
std::vector<MipLevel> MipLevelsBelow(const uint8_t* rgba, int width, int height);

}  // namespace cattery
