// The build's generated assets: present where the resource store looks, readable, and fit for their use
// (coats tell apart, floors tile, cards and sprites have their shapes, clips have headroom and no clicks).
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/image/Texture.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Sprite.h"

namespace cattery {
namespace {

namespace fs = std::filesystem;

// Suffixes of the coat textures' names, digits in ascending order. The image list, the loading
// test and the coat test all run over them, so a code added here needs a 256 by 256 PNG whose
// colour mix differs clearly from that of every other coat.
const std::array<const char*, 12> kGeneCodes = {"0",  "1",  "2",  "8",   "01",  "08",
                                                "12", "18", "28", "012", "018", "128"};

// The second search root is the build's generated folder (the first holds the authored assets).
fs::path GeneratedRoot() {
    const auto& roots = Resources::SearchPaths();
    // With fewer than two roots the path is empty, which the first test rejects before it looks
    // for files.
    return roots.size() >= 2 ? roots[1] : fs::path();
}

// Rows follow one another without padding, four bytes a pixel. At does no bounds check; in an
// image 256 wide, At(3, 2) points at byte (2 * 256 + 3) * 4 = 2060.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[static_cast<size_t>((y * width + x) * 4)]; }
};

// A failed decode leaves the pixels empty, and a missing file leaves the width at 0 as well.
// Callers therefore assert the width before they touch a pixel.
Pixels Decode(const fs::path& file) {
    Pixels p;
    int channels = 0;
    // Asking for 4 channels gives one layout for every file; an image stored without alpha comes
    // back with alpha 255. The deleter returns the buffer to stb on every path.
    std::unique_ptr<stbi_uc, void (*)(void*)> data(stbi_load(file.c_str(), &p.width, &p.height, &channels, 4),
                                                   stbi_image_free);
    if (data) p.rgba.assign(data.get(), data.get() + static_cast<size_t>(p.width * p.height * 4));
    return p;
}

struct ImageCase {
    std::string path;  // resource path, without the extension
    // 0 stands for a size that is not fixed; such an image only has to reach 32 pixels each way.
    int width, height;
};

// 33 images in all: 12 coats, 2 floors, 6 level cards and 13 interface sprites. A generated image
// missing from this list is not checked for presence or size.
std::vector<ImageCase> ExpectedImages() {
    std::vector<ImageCase> c;
    for (const char* code : kGeneCodes)
        c.push_back({std::string("PetTexures/cat_") + code, 256, 256});
    c.push_back({"GroundTex/tex0", 512, 512});
    c.push_back({"GroundTex/tex1", 512, 512});
    for (int level = 0; level <= 5; ++level)
        c.push_back({"LevelBack/" + std::to_string(level), 256, 320});
    for (const char* ui : {"UI/panel", "UI/button", "UI/tip_banner", "UI/cash", "UI/banknote", "UI/star",
                           "UI/star_empty", "UI/ring", "UI/joystick_base", "UI/joystick_knob",
                           "UI/unlock_badge", "UI/unlock_ring", "UI/staff_icon"})
        c.push_back({ui, 0, 0});
    return c;
}

TEST(GeneratedAssets, EveryImageIsAReadablePngOfItsSize) {
    const fs::path root = GeneratedRoot();
    ASSERT_FALSE(root.empty());
    for (const ImageCase& c : ExpectedImages()) {
        SCOPED_TRACE(c.path);
        const fs::path file = root / (c.path + ".png");
        ASSERT_TRUE(fs::is_regular_file(file)) << file;
        // Read with the platform's own texture loader rather than Decode, so the file is proved
        // readable by the code that uses it.
        auto tex = LoadTextureFile(file);
        ASSERT_TRUE(tex);
        if (c.width > 0) {
            EXPECT_EQ(tex->width, c.width);
            EXPECT_EQ(tex->height, c.height);
        } else {
            EXPECT_GE(tex->width, 32);
            EXPECT_GE(tex->height, 32);
        }
    }
}

TEST(GeneratedAssets, TheGameFindsThemByItsResourcePaths) {
    // Has to come before the first request for a Sprite below.
    RegisterSpriteLoader();
    for (const char* code : kGeneCodes) {
        auto coat = Resources::Load<Texture>(std::string("PetTexures/cat_") + code);
        ASSERT_TRUE(coat) << code;
        EXPECT_EQ(coat->width, 256);
    }
    EXPECT_TRUE(Resources::Load<Texture>("GroundTex/tex0"));
    for (int level = 0; level <= 5; ++level) {
        auto card = Resources::Load<Sprite>("LevelBack/" + std::to_string(level));
        ASSERT_TRUE(card) << level;
        // The rectangle's z is its width, so the sprite spans the full 256 pixels of the card.
        EXPECT_EQ(card->rect.z, 256.0f);
    }
    // The digits are those of "012" in another order: the lookup goes by the exact name and does
    // not sort them.
    EXPECT_FALSE(Resources::Load<Texture>("PetTexures/cat_201")) << "an unknown combination has no coat";
}

// A coarse colour histogram (4 levels a channel), normalised.
std::array<float, 64> Histogram(const Pixels& p) {
    std::array<float, 64> h{};
    const size_t n = static_cast<size_t>(p.width * p.height);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* c = &p.rgba[i * 4];
        // The top two bits of each channel pick the bin: (200, 100, 30) gives 3, 1 and 0, so bin 3
        // * 16 + 1 * 4 + 0 = 52. Each pixel adds 1/n, so the bins sum to 1 and images of different
        // sizes can be compared. Alpha plays no part.
        h[static_cast<size_t>((c[0] >> 6) * 16 + (c[1] >> 6) * 4 + (c[2] >> 6))] +=
            1.0f / static_cast<float>(n);
    }
    return h;
}

// Mean absolute difference of two columns (or rows), over the colour channels.
double LineDiff(const Pixels& p, bool columns, int a, int b) {
    // Length of the lines compared: columns run down the height, rows across the width.
    const int n = columns ? p.height : p.width;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t* pa = columns ? p.At(a, i) : p.At(i, a);
        const uint8_t* pb = columns ? p.At(b, i) : p.At(i, b);
        for (int k = 0; k < 3; ++k)
            sum += std::abs(int(pa[k]) - int(pb[k]));
    }
    // Averaged over three channels and n pixels, so the result lies between 0 for equal lines and
    // 255.
    return sum / (3.0 * n);
}

// The seam between the last and the first line is no rougher than the texture's own neighbouring lines.
void ExpectTiles(const Pixels& p, bool columns, const std::string& what) {
    const int n = columns ? p.width : p.height;
    double typical = 0;
    for (int i = 1; i < n; ++i)
        typical += LineDiff(p, columns, i - 1, i);
    // n lines have n - 1 neighbouring pairs, so at least two lines are needed; the callers' width
    // checks see to that.
    typical /= (n - 1);
    // The limit scales with the texture's own roughness: a typical step of 4 allows a seam of 11.
    // The added 1 leaves a nearly flat texture, whose typical step is close to 0, some room for
    // rounding.
    EXPECT_LE(LineDiff(p, columns, n - 1, 0), 2.5 * typical + 1.0)
        << what << " shows a seam across its " << (columns ? "width" : "height");
}

TEST(GeneratedAssets, CoatsAreOpaqueWrapAroundAndPairwiseDistinct) {
    const fs::path root = GeneratedRoot();
    std::vector<std::array<float, 64>> hist;
    for (const char* code : kGeneCodes) {
        const Pixels p = Decode(root / (std::string("PetTexures/cat_") + code + ".png"));
        ASSERT_EQ(p.width, 256) << code;
        // Starts at 3 and steps by 4, so it visits alpha bytes only.
        for (size_t i = 3; i < p.rgba.size(); i += 4)
            ASSERT_EQ(p.rgba[i], 255) << code;
        // Coats are held to wrapping left to right only; the join between top and bottom is not
        // compared.
        ExpectTiles(p, true, std::string("coat ") + code);
        hist.push_back(Histogram(p));
    }
    for (size_t a = 0; a < hist.size(); ++a)
        for (size_t b = a + 1; b < hist.size(); ++b) {
            // The sum is twice the share of pixels that would have to change bins to turn one mix
            // into the other, so 0.35 asks for more than 17.5 percent. Pattern is ignored: two
            // coats with the same colours in different places count as alike.
            float d = 0;
            for (size_t k = 0; k < 64; ++k)
                d += std::abs(hist[a][k] - hist[b][k]);
            // 0 for equal colour mixes, 2 for disjoint ones.
            EXPECT_GT(d, 0.35f) << "coats " << kGeneCodes[a] << " and " << kGeneCodes[b] << " look alike";
        }
}

TEST(GeneratedAssets, FloorsTileBothWays) {
    for (const char* floor : {"GroundTex/tex0", "GroundTex/tex1"}) {
        const Pixels p = Decode(GeneratedRoot() / (std::string(floor) + ".png"));
        ASSERT_EQ(p.width, 512) << floor;
        // A floor repeats along both axes, so the columns are compared first and then the rows.
        ExpectTiles(p, true, floor);
        ExpectTiles(p, false, floor);
    }
}

TEST(GeneratedAssets, LevelCardsAreRoundedAndEachLevelHasItsOwnColour) {
    std::vector<std::array<double, 3>> means;
    for (int level = 0; level <= 5; ++level) {
        SCOPED_TRACE(level);
        const Pixels p = Decode(GeneratedRoot() / ("LevelBack/" + std::to_string(level) + ".png"));
        ASSERT_EQ(p.width, 256);
        EXPECT_EQ(p.At(0, 0)[3], 0) << "rounded corner";
        EXPECT_EQ(p.At(p.width - 1, 0)[3], 0) << "rounded corner";
        EXPECT_EQ(p.At(p.width / 2, p.height / 2)[3], 255);
        std::array<double, 3> m{};
        int n = 0;
        // Only fully opaque pixels enter the mean, so the clear corners and soft edges do not pull
        // the card's colour. The centre pixel, expected opaque above, keeps n from being 0.
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (p.At(x, y)[3] == 255) {
                    for (int k = 0; k < 3; ++k)
                        m[size_t(k)] += p.At(x, y)[k];
                    ++n;
                }
        for (double& c : m)
            c /= n;
        means.push_back(m);
    }
    for (size_t a = 0; a < means.size(); ++a)
        for (size_t b = a + 1; b < means.size(); ++b) {
            // Straight-line distance between mean colours. A difference of 12 in every channel
            // gives about 20.8 and passes; 11 gives about 19.1 and fails.
            const double d =
                std::hypot(means[a][0] - means[b][0], means[a][1] - means[b][1], means[a][2] - means[b][2]);
            EXPECT_GT(d, 20.0) << "levels " << a << " and " << b;
        }
}

TEST(GeneratedAssets, SpritesHaveShapeAndTintableOnesAreNeutral) {
    struct SpriteCase {
        const char* path;
        // Set for sprites that must be pure grey, since tinting multiplies a colour into them and
        // a cast of their own would shift the result.
        bool tintable;
    };
    // The first entry spells out its type so that the list's element type can be deduced; the
    // others can then be plain braces.
    for (const SpriteCase c : {SpriteCase{"UI/panel", true},
                               {"UI/button", true},
                               {"UI/ring", true},
                               {"UI/unlock_ring", true},
                               {"UI/unlock_badge", false},
                               {"UI/joystick_base", true},
                               {"UI/tip_banner", false},
                               {"UI/cash", false},
                               {"UI/banknote", false},
                               {"UI/star", false},
                               {"UI/star_empty", false},
                               {"UI/joystick_knob", false}}) {
        SCOPED_TRACE(c.path);
        const Pixels p = Decode(GeneratedRoot() / (std::string(c.path) + ".png"));
        ASSERT_GT(p.width, 0);
        size_t clear = 0, visible = 0, tinted = 0;
        for (size_t i = 0; i < p.rgba.size(); i += 4) {
            const uint8_t* px = &p.rgba[i];
            clear += px[3] == 0;
            visible += px[3] > 60;
            // Neighbouring channels may differ by 1, as rounding can cause: (200, 201, 202) is
            // neutral, (200, 200, 202) is not. Fully clear pixels are skipped, as their colour is
            // not seen.
            if (px[3] > 0 && (std::abs(px[0] - px[1]) > 1 || std::abs(px[1] - px[2]) > 1)) ++tinted;
        }
        EXPECT_GT(clear, 0u) << "a sprite needs transparent surroundings";
        // rgba.size() / 4 is the pixel count, so more than a twentieth of the sprite must be
        // clearly visible.
        EXPECT_GT(visible, p.rgba.size() / 4 / 20) << "mostly empty";
        if (c.tintable) {
            EXPECT_EQ(tinted, 0u) << "a colour cast would tint wrong";
        }
    }
    // The ring is a ring: solid on its band, empty in the middle.
    const Pixels ring = Decode(GeneratedRoot() / "UI/ring.png");
    EXPECT_EQ(ring.At(ring.width / 2, ring.height / 2)[3], 0);
    // 54 pixels above the centre falls on the band at the ring's present size; drawing the ring at
    // another size or thickness means choosing this offset again.
    EXPECT_EQ(ring.At(ring.width / 2, ring.height / 2 - 54)[3], 255);
}

TEST(GeneratedAssets, StretchableSpritesCarryNineSliceBordersThatFit) {
    for (const char* name : {"panel", "button", "tip_banner"}) {
        SCOPED_TRACE(name);
        const fs::path root = GeneratedRoot() / "UI";
        std::ifstream in(root / (std::string(name) + ".json"));
        ASSERT_TRUE(in);
        const nlohmann::json j = nlohmann::json::parse(in);
        const Pixels p = Decode(root / (std::string(name) + ".png"));
        // The borders are in pixels of this image, so a description written for another size would
        // cut it in the wrong places.
        EXPECT_EQ(j.at("size").at(0).get<int>(), p.width);
        EXPECT_EQ(j.at("size").at(1).get<int>(), p.height);
        const auto& b = j.at("border");
        // A missing border key throws here and fails the test, rather than counting as 0.
        const int l = b.at("left"), r = b.at("right"), t = b.at("top"), bo = b.at("bottom");
        EXPECT_GT(l, 0);
        EXPECT_GT(t, 0);
        // Strictly less, so at least one column and one row remain between the borders to be
        // stretched.
        EXPECT_LT(l + r, p.width);
        EXPECT_LT(t + bo, p.height);
        // Stretching repeats the middle columns, so across the middle each row must be one colour.
        for (int y = t; y < p.height - bo; ++y)
            for (int x = l + 1; x < p.width - r; ++x)
                ASSERT_EQ(std::memcmp(p.At(l, y), p.At(x, y), 4), 0) << "row " << y << " varies at " << x;
        EXPECT_EQ(p.At(0, 0)[3], 0) << "rounded corner";
    }
}

// Header fields as the file states them, beside the real byte count in fileSize, so that the
// stated sizes can be checked against it.
struct Wav {
    uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0, byteRate = 0, riffSize = 0, dataSize = 0;
    std::vector<int16_t> samples;
    size_t fileSize = 0;
};

// Puts n bytes, at most 4, together with the lowest first, whatever the host's byte order: 44 AC
// 00 00 in hex becomes 0xAC44, which is 44100.
uint32_t Le(const unsigned char* p, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Reads a canonical 44-byte-header WAV; empty tags on a file of another layout.
Wav ReadWav(const fs::path& file, std::string& tags) {
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Wav w;
    w.fileSize = b.size();
    // A missing file reads as zero bytes and also ends here, with tags left as the caller passed
    // it.
    if (b.size() < 44) return w;
    // Joins bytes 0 to 3, 8 to 15 and 36 to 39, skipping the size at 4; a canonical file gives
    // "RIFFWAVEfmt data", where the blank belongs to the "fmt " tag.
    tags = std::string(b.begin(), b.begin() + 4) + std::string(b.begin() + 8, b.begin() + 16) +
           std::string(b.begin() + 36, b.begin() + 40);
    w.riffSize = Le(&b[4], 4);
    w.format = uint16_t(Le(&b[20], 2));
    w.channels = uint16_t(Le(&b[22], 2));
    w.rate = Le(&b[24], 4);
    w.byteRate = Le(&b[28], 4);
    w.blockAlign = uint16_t(Le(&b[32], 2));
    w.bits = uint16_t(Le(&b[34], 2));
    w.dataSize = Le(&b[40], 4);
    // Only a 16-byte format chunk puts the data tag at byte 36 and the samples at 44. Clearing the
    // tags makes the caller's first assertion stop on any other length.
    if (Le(&b[16], 4) != 16) tags.clear();
    // Takes whole 16-bit samples and ignores an odd last byte.
    for (size_t i = 44; i + 1 < b.size(); i += 2)
        w.samples.push_back(int16_t(Le(&b[i], 2)));
    return w;
}

TEST(GeneratedAssets, SoundClipsArePcmWavsWithHeadroomAndQuietEnds) {
    for (const char* clip : {"click", "fall", "success", "failed", "package", "packageput", "cash"}) {
        SCOPED_TRACE(clip);
        std::string tags;
        const Wav w = ReadWav(GeneratedRoot() / "Audio" / (std::string(clip) + ".wav"), tags);
        ASSERT_EQ(tags, "RIFFWAVEfmt data");
        // The RIFF size leaves out the 8 bytes of its own tag and size field.
        EXPECT_EQ(w.riffSize, w.fileSize - 8);
        EXPECT_EQ(w.format, 1);
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.rate, 44100u);
        EXPECT_EQ(w.bits, 16);
        EXPECT_EQ(w.blockAlign, 2);
        // 44100 samples a second at 2 bytes each.
        EXPECT_EQ(w.byteRate, 88200u);
        ASSERT_EQ(w.dataSize, w.fileSize - 44);
        // With one channel, samples divided by rate is the duration; the bounds below allow from
        // about 1323 to 66150 samples.
        const double seconds = double(w.samples.size()) / w.rate;
        EXPECT_GT(seconds, 0.03);
        EXPECT_LT(seconds, 1.5) << "a one-shot effect";
        int peak = 0;
        for (int16_t s : w.samples)
            peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 32767 / 10) << "audible";
        // 71 percent of full scale is 23264, about 3 dB below the maximum.
        EXPECT_LT(peak, 32767 * 71 / 100) << "leaves 3 dB of headroom for overlapping clips";
        // 330 is about one percent of full scale; a larger first or last sample would be a jump
        // from or to silence, heard as a click.
        EXPECT_LT(std::abs(int(w.samples.front())), 330) << "starts without a click";
        EXPECT_LT(std::abs(int(w.samples.back())), 330) << "ends without a click";
    }
}

}  // namespace
}  // namespace cattery
