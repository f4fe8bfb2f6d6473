// Shop floors, both tiling in x and y: every noise wraps on the tile, and plank joints and tile edges
// repeat with the image size.
#include "Generators.h"

namespace cattery::assetgen {
namespace {

constexpr int kSize = 512;

// Warm honey-coloured planks in 8 rows, two planks a row with staggered joints.
Image MakePlanks() {
    constexpr int rows = 8;
    constexpr float rowH = static_cast<float>(kSize) / rows;
    Rng rng(0x9a11);
    float jointAt[rows];
    float tint[rows][2];
    for (int r = 0; r < rows; ++r) {
        jointAt[r] = rng.Range(0.0f, kSize / 2.0f);
        tint[r][0] = rng.Bell();
        tint[r][1] = rng.Bell();
    }
    const Rgba light = Hex(0xf6cf98), mid = Hex(0xe7b47a), dark = Hex(0xc98d56), gap = Hex(0x8a5a38);
    const Noise grainN(41), streakN(42), knotN(43);
    Image img(kSize, kSize);
    img.ForEach([&](int x, int y, float fx, float fy) {
        const int row = static_cast<int>(fy / rowH);
        const float inRow = fy - static_cast<float>(row) * rowH;
        const float half = kSize / 2.0f;
        const float along = std::fmod(fx - jointAt[row] + kSize, half);
        const int plank =
            static_cast<int>(std::fmod(fx - jointAt[row] + kSize, static_cast<float>(kSize)) / half);
        const float u = fx / kSize, v = fy / kSize;
        // Each plank samples the grain at its own offset so neighbours do not line up.
        const float off = static_cast<float>(row * 2 + plank) * 0.37f;
        // Grain runs along the plank: long streaks plus a few wavy growth lines across its width.
        const float streak = streakN.Fbm(u + off, v, 2, 96, 3);
        const float rings = inRow / rowH * 3.0f + (grainN.Fbm(u + off, v, 2, 8, 3) - 0.5f) * 3.5f;
        const float ringLine = std::abs(rings - std::floor(rings) - 0.5f);
        Rgba col = Mix(mid, light, SmoothStep(0.3f, 0.7f, streak));
        col = Mix(col, dark, SmoothStep(0.1f, 0.02f, ringLine) * 0.35f);
        col = Shade(col, 1.0f + 0.07f * tint[row][plank]);
        col = Mix(col, Hex(0xe59f6e), Clamp01(tint[(row + 3) % rows][1 - plank]) * 0.3f);
        // Bevels: light along each plank's top, shade along its bottom and at its end.
        const float bevelTop = SmoothStep(5.0f, 1.5f, inRow),
                    bevelBottom = SmoothStep(rowH - 5.0f, rowH - 1.5f, inRow);
        const float endDist = std::min(along, half - along);
        col = Mix(col, Hex(0xfff0d8), bevelTop * 0.35f);
        col = Mix(col, dark, std::max(bevelBottom, SmoothStep(5.0f, 1.5f, endDist)) * 0.4f);
        const float gapMask =
            std::max(SmoothStep(1.6f, 0.6f, std::min(inRow, rowH - inRow)), SmoothStep(1.6f, 0.6f, endDist));
        col = Mix(col, gap, gapMask * 0.85f);
        // Rare soft knots.
        const float knot = knotN.Fbm(u, v, 6, 6, 2);
        col = Mix(col, dark, SmoothStep(0.74f, 0.8f, knot) * 0.5f);
        img.At(x, y) = col;
    });
    return img;
}

// Pastel mint and cream tiles with soft bevels and light grout.
Image MakeTiles() {
    constexpr int tiles = 8;
    constexpr float tileSize = static_cast<float>(kSize) / tiles;
    const Rgba mint = Hex(0xbfead8), cream = Hex(0xfff4e2), grout = Hex(0xe9dfd2);
    const Noise speckle(51), cloud(52);
    Rng rng(53);
    float tint[tiles][tiles];
    for (auto& r : tint)
        for (float& t : r)
            t = rng.Bell();
    Image img(kSize, kSize);
    img.ForEach([&](int x, int y, float fx, float fy) {
        const int tx = static_cast<int>(fx / tileSize), ty = static_cast<int>(fy / tileSize);
        const float lx = fx - static_cast<float>(tx) * tileSize, ly = fy - static_cast<float>(ty) * tileSize;
        const float u = fx / kSize, v = fy / kSize;
        Rgba col = ((tx + ty) % 2 == 0) ? mint : cream;
        col = Shade(col, 1.0f + 0.025f * tint[ty][tx]);
        col = Mix(col, Hex(0xffffff), (cloud.Fbm(u, v, 4, 4, 3) - 0.5f) * 0.3f + 0.05f);
        // A rounded tile face inset from the grout, lit from the top left.
        const float half = tileSize / 2.0f;
        const float d = SdRoundBox(lx, ly, half, half, half - 2.0f, half - 2.0f, 7.0f);
        const float rim = SmoothStep(-7.0f, -1.0f, d);
        const float lightSide = Clamp01(((half - lx) + (half - ly)) / tileSize + 0.5f);
        col = Mix(col, Hex(0xffffff), rim * lightSide * 0.5f);
        col = Mix(col, Shade(col, 0.85f), rim * (1.0f - lightSide) * 0.6f);
        // A faint glossy streak across each tile.
        const float sheen = std::abs((lx - ly) / tileSize + 0.15f);
        col = Mix(col, Hex(0xffffff), SmoothStep(0.12f, 0.0f, sheen) * 0.18f);
        col = Shade(col, 1.0f + (speckle.Value(u * 256, v * 256, 256, 256) - 0.5f) * 0.04f);
        col = Mix(col, grout, Cover(-d));
        img.At(x, y) = col;
    });
    return img;
}

}  // namespace

void MakeFloors(std::vector<PngAsset>& out) {
    std::vector<PngAsset> floors(2);
    ParallelFor(2, [&](size_t i) {
        floors[i] = i == 0 ? PngAsset{"GroundTex/tex0.png", MakePlanks(), true}
                           : PngAsset{"GroundTex/tex1.png", MakeTiles(), true};
    });
    for (PngAsset& f : floors)
        out.push_back(std::move(f));
}

}  // namespace cattery::assetgen
