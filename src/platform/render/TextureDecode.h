#pragma once
// A texture file as the upload takes it: rows bottom first (GL's order), every smaller level, and its
// largest opaque rectangle. No GL work, so the window's start decodes the loaded textures while the GL
// context is still being made, and the first frame only uploads them.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/MipChain.h"
#include "platform/render/UiOcclusion.h"

namespace cattery {

class Texture;

struct DecodedTexture {
    MipLevel base;                // level 0, bottom row first
    std::vector<MipLevel> below;  // levels 1 .. down to 1 x 1
    PixelRect opaque{0};          // texels from uv (0, 0)
};

// Null with `why` set when the file is not a readable image.
std::shared_ptr<DecodedTexture> DecodeTextureFile(const std::filesystem::path& file, std::string* why);

// Decodes every texture the current world loaded from a file and still holds, unless it is already
// decoded or was uploaded; those that fail are left to the upload, which reports them.
void DecodeTexturesAhead();

// The decoded pixels of `t`: those made ahead, taken from it, or else the file's, read now. Null with
// `why` set when the file is not a readable image.
std::shared_ptr<DecodedTexture> TakeDecoded(const Texture& t, std::string* why);

}  // namespace cattery
