/*
 * Makes texture resources from image files and remembers, per world, which are still alive.
 * LoadTextureFile reads the size and adds a weak reference to the world's list, which
 * LoadedFileTextures turns back into owning pointers; the list itself keeps no texture alive.
 * RegisterTextureLoader hooks the loading into the resource system.
 */
#include "platform/image/Texture.h"

#include <stb/stb_image.h>

#include "platform/core/Log.h"
#include "platform/core/WorldLocal.h"
#include "platform/resources/Resources.h"

namespace cattery {
namespace {

struct FileTextures {
    std::vector<std::weak_ptr<Texture>> all;
};

}  // namespace

std::shared_ptr<Texture> LoadTextureFile(const std::filesystem::path& file) {
    int w = 0, h = 0, channels = 0;
    // The header is enough here: pixels are decoded by the renderer when it uploads the texture.
    if (!stbi_info(file.c_str(), &w, &h, &channels)) {
        Log::Error("texture \"{}\": not a readable image ({})", file.string(), stbi_failure_reason());
        return nullptr;
    }
    auto t = std::make_shared<Texture>(w, h);
    t->file = file;
    std::vector<std::weak_ptr<Texture>>& all = WorldLocal<FileTextures>().all;
    // Dropping dead entries at each load keeps the list from growing with every texture ever
    // loaded, and erase_if preserves the order of the rest.
    std::erase_if(all, [](const std::weak_ptr<Texture>& x) { return x.expired(); });
    all.push_back(t);
    return t;
}

std::vector<std::shared_ptr<Texture>> LoadedFileTextures() {
    std::vector<std::shared_ptr<Texture>> out;
    for (const std::weak_ptr<Texture>& x : WorldLocal<FileTextures>().all)
        if (auto t = x.lock()) out.push_back(std::move(t));
    return out;
}

void RegisterTextureLoader() {
    Resources::RegisterLoader<Texture>(
        {".png"}, [](const std::filesystem::path& file, const std::string&) -> std::shared_ptr<Resource> {
            return LoadTextureFile(file);
        });
}

}  // namespace cattery
