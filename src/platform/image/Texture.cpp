#include "platform/image/Texture.h"

#include <stb/stb_image.h>

#include "platform/core/Log.h"
#include "platform/resources/Resources.h"

namespace cattery {

std::shared_ptr<Texture> LoadTextureFile(const std::filesystem::path& file) {
    int w = 0, h = 0, channels = 0;
    // The header is enough here: pixels are decoded by the renderer when it uploads the texture.
    if (!stbi_info(file.c_str(), &w, &h, &channels)) {
        Log::Error("texture \"{}\": not a readable image ({})", file.string(), stbi_failure_reason());
        return nullptr;
    }
    auto t = std::make_shared<Texture>(w, h);
    t->file = file;
    return t;
}

void RegisterTextureLoader() {
    Resources::RegisterLoader<Texture>(
        {".png"}, [](const std::filesystem::path& file, const std::string&) -> std::shared_ptr<Resource> {
            return LoadTextureFile(file);
        });
}

}  // namespace cattery
