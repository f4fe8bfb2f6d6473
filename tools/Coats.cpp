// Coats are layered: base colour, soft patches, tabby stripes, belly, fur grain. The digits of a gene code
// read as colour genes (0 white, 1 ginger, 2 black, 8 grey tabby); each code gets its own recipe so that
// the twelve coats are told apart at a glance on a small model.
#include <cstdint>

#include "Generators.h"

namespace cattery::assetgen {
namespace {

constexpr int kSize = 256;

struct Patches {
    Rgba colour;
    float threshold = 2.0f;  // fbm above this is patch; fbm sits around 0.5, so 2 means none
    int cells = 3;
    float soft = 0.03f;
};

struct CoatRecipe {
    const char* code = "";
    uint32_t seed = 0;
    Rgba base;
    Rgba shadow;  // large-scale shading mixes the base towards this
    Patches a, b;
    Rgba stripe;
    int stripes = 0;  // across the tile; integer so the coat wraps
    float stripeWidth = 0.16f;
    float stripeStrength = 1.0f;
    Rgba belly;
    float bellyFrom = 2.0f;  // v where the belly starts; above 1 means none
    float bellyWave = 0.08f;
    float grain = 0.10f;
};

const Rgba kWhite = Hex(0xfdfaf4), kWhiteShadow = Hex(0xe6e0ef);
const Rgba kCream = Hex(0xffe7c2);
const Rgba kGinger = Hex(0xffa455), kGingerDark = Hex(0xe9712c), kGingerLight = Hex(0xffcf99);
const Rgba kBlack = Hex(0x3b3b4d), kBlackSheen = Hex(0x4b4d66);
const Rgba kGrey = Hex(0xa3a9b9), kGreyDark = Hex(0x5b6072), kGreyLight = Hex(0xd3d6e0);
const Rgba kSilver = Hex(0xe2e6ee), kSilverStripe = Hex(0x8a93a8);
const Rgba kSmoke = Hex(0x747a90), kSmokeStripe = Hex(0x2e2f3f);

CoatRecipe& Add(std::vector<CoatRecipe>& r, const char* code, uint32_t seed, Rgba base, Rgba shadow) {
    CoatRecipe c;
    c.code = code;
    c.seed = seed;
    c.base = base;
    c.shadow = shadow;
    c.belly = base;
    return r.emplace_back(c);
}

void Stripes(CoatRecipe& c, Rgba colour, int count, float width, float strength = 1.0f) {
    c.stripe = colour;
    c.stripes = count;
    c.stripeWidth = width;
    c.stripeStrength = strength;
}

void Belly(CoatRecipe& c, Rgba colour, float from, float wave = 0.08f) {
    c.belly = colour;
    c.bellyFrom = from;
    c.bellyWave = wave;
}

std::vector<CoatRecipe> Recipes() {
    std::vector<CoatRecipe> r;
    r.reserve(12);  // the references below stay valid
    // Solid coats and the plain tabby: the single genes.
    Add(r, "0", 11, kWhite, kWhiteShadow);
    CoatRecipe& ginger = Add(r, "1", 12, kGinger, kGingerDark);
    Stripes(ginger, kGingerDark, 6, 0.18f, 0.16f);  // ginger always shows a ghost of tabby
    Belly(ginger, kGingerLight, 0.78f);
    Belly(Add(r, "2", 13, kBlack, Hex(0x2a2a38)), kBlackSheen, 0.72f, 0.12f);
    CoatRecipe& tabby = Add(r, "8", 14, kGrey, Hex(0x8b90a3));
    Stripes(tabby, kGreyDark, 7, 0.17f);
    Belly(tabby, kGreyLight, 0.8f);

    // Two genes: bicolour, silver and marmalade tabbies, tortoiseshell, smoke.
    CoatRecipe& bicolour = Add(r, "01", 21, kGinger, kGingerDark);
    bicolour.a = {kWhite, 0.68f, 4, 0.02f};
    Belly(bicolour, kWhite, 0.5f, 0.22f);
    CoatRecipe& silver = Add(r, "08", 22, kSilver, Hex(0xc9cfdc));
    Stripes(silver, kSilverStripe, 9, 0.13f);
    Belly(silver, kWhite, 0.7f);
    CoatRecipe& tortie = Add(r, "12", 23, kBlack, Hex(0x2a2a38));
    tortie.a = {kGinger, 0.5f, 6, 0.035f};
    tortie.b = {kGingerLight, 0.66f, 10, 0.02f};
    CoatRecipe& marmalade = Add(r, "18", 24, kGinger, Hex(0xf08f45));
    Stripes(marmalade, Hex(0xd85f22), 6, 0.2f);
    Belly(marmalade, kCream, 0.75f);
    CoatRecipe& smoke = Add(r, "28", 25, kSmoke, Hex(0x5c6176));
    Stripes(smoke, kSmokeStripe, 7, 0.19f);
    Belly(smoke, Hex(0x9ca1b5), 0.78f);

    // Three genes: calico, cream tabby with white, torbie.
    CoatRecipe& calico = Add(r, "012", 31, kWhite, kWhiteShadow);
    calico.a = {kGinger, 0.55f, 3, 0.02f};
    calico.b = {kBlack, 0.6f, 3, 0.02f};
    Belly(calico, kWhite, 0.72f, 0.15f);
    CoatRecipe& cream = Add(r, "018", 32, kCream, Hex(0xf7d3a6));
    Stripes(cream, Hex(0xf3a66a), 7, 0.16f);
    Belly(cream, kWhite, 0.62f, 0.14f);
    CoatRecipe& torbie = Add(r, "128", 33, Hex(0xffb56e), kGingerDark);
    torbie.a = {Hex(0x7a6670), 0.5f, 4, 0.03f};
    Stripes(torbie, Hex(0x3a2c34), 8, 0.13f, 0.8f);
    Belly(torbie, kGingerLight, 0.82f);
    return r;
}

Image MakeCoat(const CoatRecipe& c) {
    Image img(kSize, kSize);
    const Noise shade(c.seed), warp(c.seed + 100), patchA(c.seed + 200), patchB(c.seed + 300),
        edge(c.seed + 400), grain(c.seed + 500), breaks(c.seed + 600);
    img.ForEach([&](int x, int y, float fx, float fy) {
        const float u = fx / kSize, v = fy / kSize;
        Rgba col = Mix(c.base, c.shadow, SmoothStep(0.35f, 0.75f, shade.Fbm(u, v, 2, 2, 3)) * 0.55f);
        // The spine is a touch darker, as on a real coat.
        col = Shade(col, 0.94f + 0.06f * SmoothStep(0.0f, 0.3f, v));

        if (c.a.threshold < 1.5f) {
            const float n = patchA.Fbm(u, v, c.a.cells, c.a.cells, 4);
            col = Mix(col, c.a.colour, SmoothStep(c.a.threshold - c.a.soft, c.a.threshold + c.a.soft, n));
        }
        if (c.b.threshold < 1.5f) {
            const float n = patchB.Fbm(u, v, c.b.cells, c.b.cells, 4);
            col = Mix(col, c.b.colour, SmoothStep(c.b.threshold - c.b.soft, c.b.threshold + c.b.soft, n));
        }

        if (c.stripes > 0) {
            // Mackerel stripes run from the spine down the flanks, wavy, thinning and breaking up lower down.
            const float w = (warp.Fbm(u, v, 3, 3, 3) - 0.5f) * 1.4f;
            const float s = u * static_cast<float>(c.stripes) + w + 0.25f * std::sin(v * 6.2831853f * 1.5f);
            const float f = std::abs(s - std::floor(s) - 0.5f);
            const float width = c.stripeWidth * (1.15f - 0.55f * v);
            float mask = SmoothStep(width + 0.04f, width - 0.02f, f);
            mask *= SmoothStep(0.3f, 0.42f, breaks.Fbm(u, v, 4, 4, 2) + 0.25f * (1.0f - v));
            // A solid dorsal line ties the stripes together along the back.
            mask = std::max(mask, SmoothStep(0.09f, 0.03f, v + (w * 0.03f)));
            col = Mix(col, c.stripe, mask * c.stripeStrength);
        }

        if (c.bellyFrom < 1.5f) {
            const float wave = (edge.Fbm(u, v, 4, 2, 3) - 0.5f) * 2.0f * c.bellyWave;
            col = Mix(col, c.belly, SmoothStep(c.bellyFrom - 0.03f, c.bellyFrom + 0.05f, v + wave));
        }

        // Fur grain: fine streaks stretched along v, the direction fur lies.
        const float g =
            grain.Value(u * 96.0f, v * 20.0f, 96, 20) * 0.6f + grain.Value(u * 192, v * 48, 192, 48) * 0.4f;
        col = Shade(col, 1.0f + (g - 0.5f) * 2.0f * c.grain);
        img.At(x, y) = {Clamp01(col.r), Clamp01(col.g), Clamp01(col.b), 1.0f};
    });
    return img;
}

}  // namespace

void MakeCoats(std::vector<PngAsset>& out) {
    const std::vector<CoatRecipe> recipes = Recipes();
    std::vector<PngAsset> coats(recipes.size());
    ParallelFor(recipes.size(), [&](size_t i) {
        coats[i] = {std::string("PetTexures/cat_") + recipes[i].code + ".png", MakeCoat(recipes[i]), true};
    });
    for (PngAsset& c : coats)
        out.push_back(std::move(c));
}

}  // namespace cattery::assetgen
