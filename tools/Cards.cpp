// Catalogue cell backgrounds by star level: a rounded card whose colour climbs from grey to a rainbow.
// The pet portrait is drawn over the middle, so the card keeps its detail to the edges and a soft spot
// of light behind where the cat stands.
#include "Generators.h"

namespace cattery::assetgen {
namespace {

constexpr int kW = 256, kH = 320;

struct CardLook {
    Rgba top, bottom;
    bool rainbow = false;
    int sparkles = 0;
};

// A four-pointed twinkle (an astroid), r in pixels; returns coverage.
float Twinkle(float x, float y, float cx, float cy, float r) {
    const float dx = std::abs(x - cx) / r, dy = std::abs(y - cy) / r;
    const float f = std::sqrt(dx) + std::sqrt(dy);
    return SmoothStep(1.0f, 0.85f, f);
}

Image MakeCard(const CardLook& look, uint32_t seed) {
    Image img(kW, kH);
    const float left = 6, right = kW - 6, top = 6, bottom = kH - 12, radius = 34;
    const float cx = (left + right) / 2, cy = (top + bottom) / 2, hw = (right - left) / 2,
                hh = (bottom - top) / 2;
    Rng rng(seed);
    struct Spark {
        float x, y, r;
    };
    std::vector<Spark> sparks;
    for (int i = 0; i < look.sparkles; ++i)
        sparks.push_back(
            {rng.Range(left + 28, right - 28), rng.Range(top + 26, bottom - 40), rng.Range(7.0f, 14.0f)});
    struct Paw {
        float x, y, s;
    };
    std::vector<Paw> paws;
    for (int i = 0; i < 7; ++i)
        paws.push_back(
            {rng.Range(left + 20, right - 20), rng.Range(top + 20, bottom - 20), rng.Range(22.0f, 34.0f)});
    const Noise cloud(seed + 7);
    img.ForEach([&](int x, int y, float fx, float fy) {
        const float u = (fx - left) / (right - left), v = (fy - top) / (bottom - top);
        // Drop shadow below the card.
        const float ds = SdRoundBox(fx, fy, cx, cy + 4, hw, hh, radius);
        Rgba px{0.25f, 0.2f, 0.35f, 0.28f * SoftCover(ds, 4.0f)};
        const float d = SdRoundBox(fx, fy, cx, cy, hw, hh, radius);
        if (d < 1.0f) {
            Rgba col = Mix(look.top, look.bottom, SmoothStep(0.0f, 1.0f, v));
            if (look.rainbow) {
                const float h = 0.95f - (u * 0.35f + v * 0.65f) * 0.85f;
                col = Mix(Hsv(h, 0.42f, 1.0f), Hsv(h, 0.55f, 0.95f), v);
            }
            col = Mix(col, Hex(0xffffff), (cloud.Fbm(u, v, 3, 4, 3) - 0.5f) * 0.25f);
            // Faint paw prints as a pattern, under everything else.
            float paw = 0;
            for (const Paw& p : paws)
                paw = std::max(paw, Cover(SdPaw(fx, fy, p.x, p.y, p.s)));
            col = Mix(col, Hex(0xffffff), paw * 0.16f);
            // Spotlight behind the portrait and a gloss across the top.
            const float spot = std::hypot((fx - cx) / (hw * 0.85f), (fy - (top + hh * 1.25f)) / (hh * 0.45f));
            col = Mix(col, Hex(0xffffff), SmoothStep(1.0f, 0.2f, spot) * 0.35f);
            const float gloss = std::hypot((fx - cx) / (hw * 1.1f), (fy - top) / (hh * 0.55f));
            col = Mix(col, Hex(0xffffff), SmoothStep(1.0f, 0.6f, gloss) * 0.22f);
            for (const Spark& s : sparks)
                col = Mix(col, Hex(0xffffff), Twinkle(fx, fy, s.x, s.y, s.r) * 0.9f);
            // A white inner frame and a deeper rim give the card its thickness.
            const float frame = std::abs(d + 9.0f) - 2.5f;
            col = Mix(col, Hex(0xffffff), Cover(frame) * 0.8f);
            const Rgba rimCol = look.rainbow ? Hsv(0.95f - v * 0.8f, 0.6f, 0.85f) : Shade(look.bottom, 0.82f);
            col = Mix(col, rimCol, Cover(std::abs(d + 2.0f) - 2.0f));
            col.a = 1.0f;
            px = Over(px, WithAlpha(col, Cover(d)));
        }
        img.At(x, y) = px;
    });
    return img;
}

}  // namespace

void MakeLevelCards(std::vector<PngAsset>& out) {
    const CardLook looks[6] = {
        {Hex(0xf1f2f6), Hex(0xbcc1ce)},           {Hex(0xdcf7c4), Hex(0x8fd66f)},
        {Hex(0xd3eeff), Hex(0x72b6f3)},           {Hex(0xeedfff), Hex(0xae86ee), false, 2},
        {Hex(0xfff2ad), Hex(0xf5b534), false, 4}, {Hex(0xffffff), Hex(0xffffff), true, 6},
    };
    std::vector<PngAsset> cards(6);
    ParallelFor(cards.size(), [&](size_t level) {
        cards[level] = {"LevelBack/" + std::to_string(level) + ".png",
                        MakeCard(looks[level], 700u + static_cast<uint32_t>(level)), false};
    });
    for (PngAsset& c : cards)
        out.push_back(std::move(c));
}

}  // namespace cattery::assetgen
