// Texture levels made on the CPU: the same bytes the software GL driver's glGenerateMipmap makes, so
// making them ourselves changes nothing on screen.
#include "platform/render/MipChain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "platform/app/GlWindow.h"
#include "platform/render/Gl.h"

namespace cattery {
namespace {

// The standard fixes the sequence mt19937 gives for a seed, so the bytes are the same on every
// platform. Rows are packed without padding, four bytes to a texel, alpha as random as the
// colours.
std::vector<uint8_t> Noise(int width, int height, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> px(size_t(width) * size_t(height) * 4);
    for (uint8_t& v : px)
        v = uint8_t(rng() & 0xff);
    return px;
}

// Sizes of the shop's own textures and the odd shapes deep levels reach (odd sides, one texel wide).
struct Size {
    int width;
    int height;
};
constexpr Size kSizes[] = {{256, 256}, {256, 320}, {512, 112}, {192, 96}, {160, 96},
                           {80, 80},   {7, 7},     {5, 3},     {1, 9},    {13, 2}};

// The expected size is carried from level to level, so one missing or repeated level puts the
// following ones out of step.
TEST(MipChain, EachLevelHalvesBothSidesDownToOneTexel) {
    for (const Size s : kSizes) {
        const std::vector<uint8_t> px = Noise(s.width, s.height, 1);
        const std::vector<MipLevel> levels = MipLevelsBelow(px.data(), s.width, s.height);
        int w = s.width, h = s.height;
        for (const MipLevel& m : levels) {
            // Halving rounds down and stops at 1, each side on its own: 5 x 3 gives 2 x 1 and then
            // 1 x 1, while 1 x 9 goes through 1 x 4 and 1 x 2.
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
            EXPECT_EQ(m.width, w) << s.width << "x" << s.height;
            EXPECT_EQ(m.height, h) << s.width << "x" << s.height;
            EXPECT_EQ(m.rgba.size(), size_t(w) * size_t(h) * 4);
        }
        // This catches a chain that stops early, an empty one included, since w and h would still
        // hold a larger size.
        EXPECT_EQ(w, 1) << s.width << "x" << s.height;
        EXPECT_EQ(h, 1) << s.width << "x" << s.height;
    }
    // The result holds only levels below the given one, and a single texel has none.
    EXPECT_TRUE(MipLevelsBelow(Noise(1, 1, 1).data(), 1, 1).empty());
}

TEST(MipChain, LevelsAreTheBytesTheDriverMakes) {
    // SDL picks its video driver when video starts, so the variable has to be set before the
    // window opens.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string why;
    WindowOptions o;
    o.hidden = true;
    o.fitToDisplay = false;
    o.width = 16;
    o.height = 16;
    // The window must stay alive to the end of the test, because the GL calls below need its
    // context.
    const auto gl = GlWindow::Open(o, &why);
    ASSERT_NE(gl, nullptr) << "no GL context on the offscreen driver: " << why;
    const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // Other drivers filter their own way: there the levels are only close.
    const int tolerance = renderer.find("llvmpipe") != std::string::npos ? 0 : 1;
    uint32_t seed = 7;
    for (const Size s : kSizes) {
        // The seed moves on with each size, so no two textures share their noise.
        const std::vector<uint8_t> px = Noise(s.width, s.height, ++seed);
        GLuint tex = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s.width, s.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        {
            // The block ends right after the call, so this object lives only while the driver
            // makes its levels.
            [[maybe_unused]] const GlWindow::DriverAllocations driver;
            glGenerateMipmap(GL_TEXTURE_2D);
        }
        const std::vector<MipLevel> levels = MipLevelsBelow(px.data(), s.width, s.height);
        for (size_t i = 0; i < levels.size(); ++i) {
            const MipLevel& m = levels[i];
            std::vector<uint8_t> driver(m.rgba.size());
            // The list starts below the base texture, so levels[0] is compared with GL level 1.
            glGetTexImage(GL_TEXTURE_2D, GLint(i + 1), GL_RGBA, GL_UNSIGNED_BYTE, driver.data());
            int worst = 0;
            size_t differ = 0;
            for (size_t k = 0; k < driver.size(); ++k) {
                const int d = std::abs(int(driver[k]) - int(m.rgba[k]));
                worst = std::max(worst, d);
                differ += d != 0;
            }
            EXPECT_LE(worst, tolerance) << s.width << "x" << s.height << " level " << i + 1 << ": " << differ
                                        << " of " << driver.size() << " bytes differ on " << renderer;
        }
        glDeleteTextures(1, &tex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
    }
    // GL keeps an error flag until it is read, so this single check covers the calls made in the
    // loop.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
}  // namespace cattery
