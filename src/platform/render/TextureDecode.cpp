/*
 * Turns an image file into upload-ready data: the rows are flipped first, then the opaque
 * rectangle and the smaller levels are computed from the flipped pixels, so they share one row
 * order. DecodeTexturesAhead parks results on the textures; TakeDecoded hands them over or decodes
 * on the spot.
 */
#include "platform/render/TextureDecode.h"

#include <algorithm>
#include <utility>

#include "platform/image/Texture.h"
#include "platform/render/ImageIO.h"

namespace cattery {

std::shared_ptr<DecodedTexture> DecodeTextureFile(const std::filesystem::path& file, std::string* why) {
    Image8 img;
    if (!ReadPng(file, img, why)) return nullptr;
    auto d = std::make_shared<DecodedTexture>();
    d->base.width = img.width;
    d->base.height = img.height;
    // Files keep the top row first; GL's first row is the bottom one, where UV v = 0 is.
    d->base.rgba.resize(img.rgba.size());
    const size_t row = size_t(img.width) * 4;
    for (int y = 0; y < img.height; ++y)
        std::copy_n(&img.rgba[size_t(img.height - 1 - y) * row], row, &d->base.rgba[size_t(y) * row]);
    d->opaque = LargestOpaqueRect(d->base.rgba.data(), img.width, img.height);
    d->below = MipLevelsBelow(d->base.rgba.data(), img.width, img.height);
    return d;
}

void DecodeTexturesAhead() {
    for (const std::shared_ptr<Texture>& t : LoadedFileTextures()) {
        if (t->decoded || t->file.empty()) continue;
        std::string why;
        // On failure the field stays null and this reason is dropped; TakeDecoded then reads the
        // file again.
        t->decoded = DecodeTextureFile(t->file, &why);
    }
}

std::shared_ptr<DecodedTexture> TakeDecoded(const Texture& t, std::string* why) {
    if (t.decoded) return std::exchange(t.decoded, nullptr);
    return DecodeTextureFile(t.file, why);
}

}  // namespace cattery
