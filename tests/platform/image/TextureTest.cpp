/*
 * Writes small image files into a temporary folder and loads them by name through Resources, as
 * textures and as sprites. Names are given without the extension and relative to the search path,
 * so SetUp has to set that path and register the sprite loader before a test loads anything. A
 * sprite covers the whole image and shares the texture object that a direct load returns.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/image/Texture.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Sprite.h"
#include "support/TestFiles.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

using test::PngHeader;

class TextureFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir = std::filesystem::temp_directory_path() / ("cattery-tex-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "GroundTex");
        Resources::SetSearchPaths({dir});
        RegisterSpriteLoader();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void Write(const std::string& name, const std::vector<unsigned char>& bytes) {
        // The stream is a temporary, closed at the end of this statement, so the bytes are written
        // out before the next load.
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    test::TestWorld world;
    std::filesystem::path dir;
};

TEST_F(TextureFiles, PngLoadsWithItsSizeAndSpritesShareTheTexture) {
    Write("GroundTex/tex3.png", PngHeader(64, 32));
    auto tex = Resources::Load<Texture>("GroundTex/tex3");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width, 64);
    EXPECT_EQ(tex->height, 32);
    EXPECT_EQ(tex->path, "GroundTex/tex3");
    auto sprite = Resources::Load<Sprite>("GroundTex/tex3");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->texture, tex);
    EXPECT_EQ(sprite->rect, glm::vec4(0, 0, 64, 32));
}

TEST_F(TextureFiles, MissingFileIsQuietAndABrokenOneIsNamed) {
    LogCapture log;
    EXPECT_EQ(Resources::Load<Texture>("GroundTex/tex7"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u) << log.All();

    Write("GroundTex/bad.png", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    EXPECT_EQ(Resources::Load<Texture>("GroundTex/bad"), nullptr);
    EXPECT_EQ(Resources::Load<Sprite>("GroundTex/bad"), nullptr);
    // Both failures return null, so only the log tells a broken file from a missing one.
    EXPECT_TRUE(log.Contains("bad.png", LogLevel::Error)) << log.All();
}

}  // namespace
}  // namespace cattery
