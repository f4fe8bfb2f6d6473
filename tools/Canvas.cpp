/*
 * Implements the pixel, noise and shape arithmetic with which the generator's images are drawn. A
 * shape function turns a pixel position into a signed distance, which the header's Cover or
 * SoftCover can turn into coverage for Image::Blend, and Blend composites through Over. Noise is a
 * pure function of seed and position, while Rng carries state, so its results depend on the order
 * of calls. Colours stay unclamped floats with straight alpha until WritePng rounds them to bytes.
 */
#include "Canvas.h"

#include <stb/stb_image_write.h>

#include <stdexcept>

namespace cattery::assetgen {

Rgba Hsv(float h, float s, float v, float a) {
    // Keeps the fraction only, so any hue is valid: -0.25 becomes 0.75.
    h = h - std::floor(h);
    auto channel = [&](float n) {
        const float k = std::fmod(n + h * 6.0f, 6.0f);
        // For h = 1/3 with s = v = 1, k is 1 for red, 5 for green and 3 for blue. That gives 0, 1,
        // 0, which is pure green.
        return v - v * s * Clamp01(std::min(k, 4.0f - k));
    };
    return {channel(5.0f), channel(3.0f), channel(1.0f), a};
}

Rgba Over(Rgba dst, Rgba src) {
    const float a = src.a + dst.a * (1.0f - src.a);
    // Both inputs are fully clear; the division by a below would fail.
    if (a <= 0.0f) return {0, 0, 0, 0};
    const float kd = dst.a * (1.0f - src.a);
    // Dividing by a returns to straight alpha. White at 0.5 over black at 0.5 gives alpha 0.75 and
    // a grey of 0.5 / 0.75 = 0.667.
    return {(src.r * src.a + dst.r * kd) / a, (src.g * src.a + dst.g * kd) / a,
            (src.b * src.a + dst.b * kd) / a, a};
}

// Coverage scales the colour's own alpha. The position is not checked, so callers must stay inside
// the image.
void Image::Blend(int x, int y, Rgba c, float k) {
    if (k <= 0.0f) return;
    c.a *= Clamp01(k);
    At(x, y) = Over(At(x, y), c);
}

void WritePng(const std::filesystem::path& file, const Image& img, bool opaque) {
    // An opaque image simply drops its alpha; the colours are not composited onto anything.
    const int channels = opaque ? 3 : 4;
    std::vector<unsigned char> bytes(static_cast<size_t>(img.width * img.height * channels));
    size_t i = 0;
    auto byte = [](float v) { return static_cast<unsigned char>(std::lround(Clamp01(v) * 255.0f)); };
    for (const Rgba& c : img.px) {
        bytes[i++] = byte(c.r);
        bytes[i++] = byte(c.g);
        bytes[i++] = byte(c.b);
        if (!opaque) bytes[i++] = byte(c.a);
    }
    if (!stbi_write_png(file.c_str(), img.width, img.height, channels, bytes.data(), img.width * channels))
        throw std::runtime_error("cannot write " + file.string());
}

// The state only steps by a constant and the mixing works on a copy, so a seed of 0 is fine.
// Generators must not be shared between threads, or the sequence would vary from run to run.
uint64_t Rng::Next() {
    // splitmix64: good enough for art and identical everywhere.
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

uint32_t Noise::Hash(int x, int y) const {
    // The casts make negative coordinates and the large products wrap as unsigned values instead
    // of overflowing an int.
    uint32_t h =
        static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^ seed_ * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

float Noise::Value(float x, float y, int periodX, int periodY) const {
    // Gradient noise: value noise shows its square lattice in thresholded patches, this does not.
    const float fx = std::floor(x), fy = std::floor(y);
    const float tx = x - fx, ty = y - fy;
    // C++ remainders keep the sign, so the period is added once more: -1 with period 8 gives 7.
    // Periods must be positive.
    auto wrap = [](int i, int p) { return ((i % p) + p) % p; };
    // The right neighbour wraps too. With period 8, cell 7 blends towards cell 0, and this is what
    // makes the tile seamless.
    const int x0 = wrap(static_cast<int>(fx), periodX), x1 = wrap(x0 + 1, periodX);
    const int y0 = wrap(static_cast<int>(fy), periodY), y1 = wrap(y0 + 1, periodY);
    auto grad = [&](int ix, int iy, float dx, float dy) {
        // Eight directions are plenty at these sizes and keep this free of trigonometry.
        static constexpr float g[8][2] = {{1, 0},
                                          {-1, 0},
                                          {0, 1},
                                          {0, -1},
                                          {0.7071f, 0.7071f},
                                          {-0.7071f, 0.7071f},
                                          {0.7071f, -0.7071f},
                                          {-0.7071f, -0.7071f}};
        // The top three bits of the hash choose one of the eight directions.
        const float* d = g[Hash(ix, iy) >> 29];
        return d[0] * dx + d[1] * dy;
    };
    // Slope and curvature are 0 at both ends, so cell borders do not show.
    auto fade = [](float t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    const float sx = fade(tx), sy = fade(ty);
    const float n00 = grad(x0, y0, tx, ty), n10 = grad(x1, y0, tx - 1, ty);
    const float n01 = grad(x0, y1, tx, ty - 1), n11 = grad(x1, y1, tx - 1, ty - 1);
    const float top = n00 + (n10 - n00) * sx, bottom = n01 + (n11 - n01) * sx;
    // Lattice points give exactly 0.5. If all four gradients point at the cell centre, the sum
    // there is 0.707 and the result 1.03, so the clamp is needed.
    return Clamp01(0.5f + 0.75f * (top + (bottom - top) * sy));
}

float Noise::Fbm(float u, float v, int cellsX, int cellsY, int octaves, float gain) const {
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        // The cell counts serve as both frequency and period, so each octave repeats exactly over
        // the tile.
        sum += amp * Value(u * static_cast<float>(cellsX), v * static_cast<float>(cellsY), cellsX, cellsY);
        norm += amp;
        amp *= gain;
        cellsX *= 2;
        cellsY *= 2;
    }
    // Dividing by the summed weights keeps the range: three octaves at gain 0.5 weigh 1.75. At
    // least one octave is required.
    return sum / norm;
}

float SdCircle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

float SdRoundBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
    const float qx = std::abs(x - cx) - hw + r, qy = std::abs(y - cy) - hh + r;
    // The first term measures outside the box, the second inside. With half size 10 by 6 and r =
    // 2, the centre gives 0 - 4 - 2 = -6, the distance to the nearest edge. r must not exceed the
    // smaller half size.
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

float SdStar5(float x, float y, float cx, float cy, float r, float inner, float round) {
    // Worked in y-up space with a point on +y, folding the plane into one tenth of the star.
    const float k1x = 0.809016994f, k1y = -0.587785252f;
    const float k2x = -k1x, k2y = k1y;
    float px = std::abs(x - cx), py = cy - y;
    // Reflects only points beyond the fold line; the max leaves the others where they are.
    float d = std::max(k1x * px + k1y * py, 0.0f);
    px -= 2 * d * k1x;
    py -= 2 * d * k1y;
    d = std::max(k2x * px + k2y * py, 0.0f);
    px -= 2 * d * k2x;
    py -= 2 * d * k2y;
    px = std::abs(px);
    // The star is shrunk by round and grown again in the return, so its tips still reach r.
    const float rr = r - round;
    py -= rr;
    const float bax = inner * -k1y, bay = inner * k1x - 1.0f;
    const float h = std::clamp((px * bax + py * bay) / (bax * bax + bay * bay), 0.0f, rr);
    const float ex = px - bax * h, ey = py - bay * h;
    // The cross product tells which side of the edge the point is on.
    const float s = (py * bax - px * bay) < 0 ? -1.0f : 1.0f;
    return std::hypot(ex, ey) * s - round;
}

float SdSegment(float x, float y, float ax, float ay, float bx, float by, float r) {
    const float pax = x - ax, pay = y - ay, bax = bx - ax, bay = by - ay;
    // The position along the segment, held to 0 .. 1 so that the ends become round caps. The two
    // ends must differ, or this divides 0 by 0.
    const float h = Clamp01((pax * bax + pay * bay) / (bax * bax + bay * bay));
    return std::hypot(pax - bax * h, pay - bay * h) - r;
}

float SdTriangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy) {
    const float e0x = bx - ax, e0y = by - ay, e1x = cx - bx, e1y = cy - by, e2x = ax - cx, e2y = ay - cy;
    const float v0x = x - ax, v0y = y - ay, v1x = x - bx, v1y = y - by, v2x = x - cx, v2y = y - cy;
    auto proj = [](float vx, float vy, float ex, float ey, float& ox, float& oy) {
        const float h = Clamp01((vx * ex + vy * ey) / (ex * ex + ey * ey));
        ox = vx - ex * h;
        oy = vy - ey * h;
    };
    float p0x, p0y, p1x, p1y, p2x, p2y;
    proj(v0x, v0y, e0x, e0y, p0x, p0y);
    proj(v1x, v1y, e1x, e1y, p1x, p1y);
    proj(v2x, v2y, e2x, e2y, p2x, p2y);
    // The winding sign lets the corners come in either order.
    const float s = (e0x * e2y - e0y * e2x) < 0 ? -1.0f : 1.0f;
    // Squared distances are enough for comparing, which leaves a single square root at the end.
    const float dist = std::min({p0x * p0x + p0y * p0y, p1x * p1x + p1y * p1y, p2x * p2x + p2y * p2y});
    const float side =
        std::min({s * (v0x * e0y - v0y * e0x), s * (v1x * e1y - v1y * e1x), s * (v2x * e2y - v2y * e2x)});
    // side is negative once the point lies outside any edge. For corners (0,0), (4,0), (0,3), the
    // point (1,1) has side 3 and distance 1 to each edge, so the result is -1.
    return side < 0 ? std::sqrt(dist) : -std::sqrt(dist);
}

float SdPaw(float x, float y, float cx, float cy, float s) {
    // The pad: a wide rounded blob in the lower part; toes in an arc above it.
    const float padX = (x - cx) / 1.25f, padY = y - (cy + 0.18f * s);
    // Squeezing x makes the pad an ellipse, about 0.31 s by 0.25 s in half size. Its distance is
    // therefore approximate away from the outline.
    float d = std::hypot(padX, padY) * 1.1f - 0.27f * s;
    // Offsets are fractions of s with negative y upwards: at s = 100 the outer toes sit 36 pixels
    // to the side and 12 above the centre.
    const float toes[4][2] = {{-0.36f, -0.12f}, {-0.13f, -0.33f}, {0.13f, -0.33f}, {0.36f, -0.12f}};
    for (const auto& t : toes)
        d = std::min(d, SdCircle(x, y, cx + t[0] * s, cy + t[1] * s, 0.12f * s));
    return d;
}

}  // namespace cattery::assetgen
