#include "platform/render/RenderTexture.h"

#include "platform/resources/Resources.h"

namespace cattery {

namespace {

// The store's target at the path, made and added (as a render target and as a texture) if it has none.
std::shared_ptr<RenderTexture> TargetIn(ResourceStore& store, std::string_view path, int32_t w, int32_t h) {
    auto rt = std::dynamic_pointer_cast<RenderTexture>(store.LoadTyped(typeid(Texture), path));
    if (rt) return rt;
    rt = std::make_shared<RenderTexture>(w, h);
    store.Add<RenderTexture>(path, rt);
    store.Add<Texture>(path, rt);
    return rt;
}

}  // namespace

std::shared_ptr<RenderTexture> RenderTexture::Get(std::string_view path, int32_t w, int32_t h) {
    // Looking the target up as a Texture needs that type's loader, or the store complains.
    static const bool textures = (RegisterTextureLoader(), true);
    (void)textures;
    return TargetIn(Resources::Current(), path, w, h);
}

void RegisterRenderTargets(std::vector<std::string> paths, int32_t size) {
    // Targets exist only in memory: a path outside the registered ones loads null, without a message.
    Resources::RegisterLoader<RenderTexture>(
        {}, [](const std::filesystem::path&, const std::string&) { return std::shared_ptr<Resource>(); });
    RegisterTextureLoader();
    // Every world's store starts with them, and gets them back when its cache is cleared.
    Resources::RegisterSeed("render targets", [paths = std::move(paths), size](ResourceStore& store) {
        for (const std::string& p : paths)
            TargetIn(store, p, size, size);
    });
}

}  // namespace cattery
