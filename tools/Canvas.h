#pragma once
// Drawing helpers for the asset generator: float RGBA images, tileable value noise and anti-aliased
// signed-distance shapes. Colours are authored straight in sRGB; alpha is straight (not premultiplied).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cattery::assetgen {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

inline Rgba Hex(uint32_t rgb, float a = 1.0f) {
    return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
            static_cast<float>(rgb & 0xff) / 255.0f, a};
}
inline Rgba Mix(Rgba x, Rgba y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
// Scales the colour only, never the alpha.
inline Rgba Shade(Rgba c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}
inline Rgba WithAlpha(Rgba c, float a) {
    return {c.r, c.g, c.b, a};
}
// Hue in turns; a bright pastel rainbow for s below 1.
Rgba Hsv(float h, float s, float v, float a = 1.0f);

inline float Clamp01(float x) {
    return std::clamp(x, 0.0f, 1.0f);
}
inline float SmoothStep(float e0, float e1, float x) {
    const float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}
// Pixel coverage of a shape from its signed distance in pixels (negative inside).
inline float Cover(float d) {
    return Clamp01(0.5f - d);
}
// A wider, blurred edge: for soft shadows and fur patches.
inline float SoftCover(float d, float width) {
    return SmoothStep(width, -width, d);
}

struct Image {
    Image() = default;
    Image(int w, int h, Rgba fill = {0, 0, 0, 0})
        : width(w), height(h), px(static_cast<size_t>(w * h), fill) {}
    int width = 0;
    int height = 0;
    std::vector<Rgba> px;  // row 0 is the top row, as PNG stores it

    Rgba& At(int x, int y) { return px[static_cast<size_t>(y * width + x)]; }
    const Rgba& At(int x, int y) const { return px[static_cast<size_t>(y * width + x)]; }
    // Composites c over the pixel with coverage k.
    void Blend(int x, int y, Rgba c, float k);
    // Calls f(x, y) for each pixel centre (x + 0.5, y + 0.5), in pixel units.
    template <class F>
    void ForEach(F&& f) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                f(x, y, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
    }
};

Rgba Over(Rgba dst, Rgba src);

// Writes an 8-bit PNG, RGB when `opaque`, else RGBA, into an existing folder; throws on failure.
void WritePng(const std::filesystem::path& file, const Image& img, bool opaque);

// Small, fixed PRNG so every build writes the same bytes.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    float Uniform() { return static_cast<float>(Next() >> 40) / static_cast<float>(1u << 24); }
    float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }
    // Sum of uniforms: a cheap bell curve in [-1, 1].
    float Bell() { return (Uniform() + Uniform() + Uniform()) / 1.5f - 1.0f; }

private:
    uint64_t state_;
};

// Gradient noise on a lattice that wraps every `period` cells in x and y, so the result tiles when the caller
// samples one period across the image. fbm doubles both the frequency and the period per octave.
class Noise {
public:
    explicit Noise(uint32_t seed) : seed_(seed) {}
    // x, y in lattice cells; returns [0, 1].
    float Value(float x, float y, int periodX, int periodY) const;
    // u, v in [0, 1) across the tile; returns about [0, 1].
    float Fbm(float u, float v, int cellsX, int cellsY, int octaves, float gain = 0.5f) const;

private:
    uint32_t Hash(int x, int y) const;
    uint32_t seed_;
};

// Signed distances in pixels; negative inside.
float SdCircle(float x, float y, float cx, float cy, float r);
// Rounded box given by its centre, half size and corner radius.
float SdRoundBox(float x, float y, float cx, float cy, float hw, float hh, float r);
// Five-pointed star, a point up, with outer radius r and inner radius r * inner, rounded by `round`.
float SdStar5(float x, float y, float cx, float cy, float r, float inner, float round);
// A capsule from (ax, ay) to (bx, by).
float SdSegment(float x, float y, float ax, float ay, float bx, float by, float r);
// Triangle with corners a, b, c.
float SdTriangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy);
// A paw print of overall size s centred at (cx, cy): one pad and four toes (union).
float SdPaw(float x, float y, float cx, float cy, float s);

// Runs f(0) .. f(n - 1) on all cores; the first exception thrown is rethrown here once all have stopped.
template <class F>
void ParallelFor(size_t n, F&& f) {
    std::atomic<size_t> next{0};
    std::exception_ptr error;
    std::mutex errorLock;
    auto work = [&] {
        for (size_t i; (i = next++) < n;) {
            try {
                f(i);
            } catch (...) {
                std::lock_guard lock(errorLock);
                if (!error) error = std::current_exception();
            }
        }
    };
    {
        const size_t threads = std::min<size_t>(n, std::max(1u, std::thread::hardware_concurrency()));
        std::vector<std::jthread> pool;
        for (size_t t = 1; t < threads; ++t)
            pool.emplace_back(work);
        work();
    }
    if (error) std::rethrow_exception(error);
}

}  // namespace cattery::assetgen
