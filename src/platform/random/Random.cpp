#include "platform/random/Random.h"

#include <algorithm>

#include "platform/core/CurrentWorld.h"

namespace cattery {

// PCG32 (XSH RR): small state, good statistical quality, identical results on every platform.
void Generator::Seed(uint64_t seed) {
    state_ = 0;
    inc_ = (seed << 1u) | 1u;
    NextU32();
    state_ += seed ^ 0x853c49e6748fea9bULL;
    NextU32();
}

uint32_t Generator::NextU32() {
    const uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    const uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const uint32_t rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Generator::Next(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    // Rejection keeps the draw unbiased for spans that do not divide 2^32.
    const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
    uint64_t r;
    do
        r = NextU32();
    while (r >= limit);
    return static_cast<int>(min + static_cast<int64_t>(r % span));
}

float Generator::Range(float min, float max) {
    // 24 bits over a closed interval: 0 and 1 are both reachable.
    const float u = static_cast<float>(NextU32() >> 8) / static_cast<float>((1u << 24) - 1u);
    // Rounding puts min + (max - min) a step above or below max for many ranges: pin the top, and keep
    // the draws next to it inside.
    if (u >= 1.0f) return max;
    const float v = min + (max - min) * u;
    return min <= max ? std::clamp(v, min, max) : std::clamp(v, max, min);
}

glm::vec3 Random::insideUnitSphere() {
    Generator& g = global();
    for (;;) {
        glm::vec3 p(g.Range(-1.0f, 1.0f), g.Range(-1.0f, 1.0f), g.Range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

namespace random_detail {

Generator& MakeCurrent() {
    CurrentWorld();
    return *tCurrent;
}

}  // namespace random_detail

}  // namespace cattery
