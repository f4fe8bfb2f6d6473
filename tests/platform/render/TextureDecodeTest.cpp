// Textures decoded ahead of their upload (while the window opens) hand the upload the same pixels it
// would read itself, once; the upload reads the file for those it finds undecoded.
#include "platform/render/TextureDecode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/app/World.h"
#include "platform/image/Texture.h"
#include "platform/render/ImageIO.h"

namespace cattery {
namespace {

struct TempPng {
    std::filesystem::path file;
    explicit TempPng(const std::string& name) {
        file = std::filesystem::temp_directory_path() / name;
        // 2 x 3, each texel telling its row and column apart (top row first, as files keep them).
        Image8 img;
        img.width = 2;
        img.height = 3;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                img.rgba.insert(img.rgba.end(), {uint8_t(10 * y), uint8_t(x), 7, 255});
        EXPECT_TRUE(WritePng(file, img));
    }
    ~TempPng() { std::filesystem::remove(file); }
};

TEST(TextureDecode, AheadOrAtTheUploadTheSamePixelsBottomRowFirst) {
    struct Case {
        const char* name;
        bool ahead;
    };
    const Case cases[] = {{"decoded ahead", true}, {"decoded at the upload", false}};
    for (const Case& c : cases) {
        World world;
        const World::Scope scope(world);
        const TempPng png(std::string("cattery_decode_") + (c.ahead ? "ahead" : "late") + ".png");
        const std::shared_ptr<Texture> t = LoadTextureFile(png.file);
        ASSERT_NE(t, nullptr) << c.name;
        if (c.ahead) DecodeTexturesAhead();
        EXPECT_EQ(t->decoded != nullptr, c.ahead) << c.name;
        std::string why;
        const std::shared_ptr<DecodedTexture> d = TakeDecoded(*t, &why);
        ASSERT_NE(d, nullptr) << c.name << ": " << why;
        EXPECT_EQ(t->decoded, nullptr) << c.name << ": the upload keeps no second copy";
        ASSERT_EQ(d->base.width, 2);
        ASSERT_EQ(d->base.height, 3);
        EXPECT_EQ(d->base.rgba[0], 20) << c.name << ": GL's first row is the file's last";
        EXPECT_EQ(d->base.rgba[2 * 2 * 4], 0) << c.name;
        EXPECT_EQ(d->base.rgba[4 + 1], 1) << c.name;
        ASSERT_EQ(d->below.size(), 1u) << c.name;
        EXPECT_EQ(d->below[0].width, 1);
        EXPECT_EQ(d->below[0].height, 1);
        // Taken once: a second upload (a context made again) reads the file itself.
        const std::shared_ptr<DecodedTexture> again = TakeDecoded(*t, &why);
        ASSERT_NE(again, nullptr) << c.name << ": " << why;
        EXPECT_EQ(again->base.rgba, d->base.rgba) << c.name;
        EXPECT_EQ(again->below[0].rgba, d->below[0].rgba) << c.name;
    }
}

// A file gone after its texture loaded is left to the upload, which says what is wrong; a texture nobody
// holds any more is passed over.
TEST(TextureDecode, WhatCannotBeDecodedAheadIsLeftToTheUpload) {
    World world;
    const World::Scope scope(world);
    const TempPng gone("cattery_decode_gone.png");
    const std::shared_ptr<Texture> t = LoadTextureFile(gone.file);
    ASSERT_NE(t, nullptr);
    std::filesystem::remove(gone.file);
    const TempPng dropped("cattery_decode_dropped.png");
    std::weak_ptr<Texture> unheld = LoadTextureFile(dropped.file);
    EXPECT_TRUE(unheld.expired());
    DecodeTexturesAhead();
    EXPECT_EQ(t->decoded, nullptr);
    std::string why;
    EXPECT_EQ(TakeDecoded(*t, &why), nullptr);
    EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace cattery
