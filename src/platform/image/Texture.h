#pragma once
// A texture resource. Only the size is known until the desktop front end uploads it; `file` is what it
// decodes then (empty for textures made in memory: render targets, test doubles).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/resources/Resource.h"

namespace cattery {

struct DecodedTexture;

class Texture : public Resource {
public:
    Texture() = default;
    Texture(int32_t w, int32_t h) : width(w), height(h) {}

    int32_t width = 0;
    int32_t height = 0;
    std::filesystem::path file;
    // The file's pixels when they were decoded ahead of the upload (DecodeTexturesAhead), which takes
    // them: decoding is no GL work, so it can be done while the window still opens.
    mutable std::shared_ptr<DecodedTexture> decoded;
};

// The textures this world loaded from files that are still alive, oldest first.
std::vector<std::shared_ptr<Texture>> LoadedFileTextures();

// Reads a ".png" header; null with a logged error naming the file when it is not a readable image.
std::shared_ptr<Texture> LoadTextureFile(const std::filesystem::path& file);

// Lets Resources::Load<Texture>("GroundTex/tex0") find "GroundTex/tex0.png". Idempotent.
void RegisterTextureLoader();

}  // namespace cattery
