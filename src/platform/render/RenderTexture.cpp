#include "platform/render/RenderTexture.h"

#include <fmt/format.h>

#include "platform/resources/Resources.h"

namespace cattery {

std::shared_ptr<RenderTexture> RenderTexture::Get(std::string_view path, int32_t w, int32_t h) {
    // Looking the target up as a Texture needs that type's loader, or the store complains.
    static const bool textures = (RegisterTextureLoader(), true);
    (void)textures;
    auto rt = std::dynamic_pointer_cast<RenderTexture>(Resources::LoadTyped(typeid(Texture), path));
    if (rt) return rt;
    rt = std::make_shared<RenderTexture>(w, h);
    Resources::Add<RenderTexture>(path, rt);
    Resources::Add<Texture>(path, rt);
    return rt;
}

void RegisterRenderTargets(int count, int32_t size) {
    // Targets exist only in memory: a path outside the registered ones loads null, without a message.
    Resources::RegisterLoader<RenderTexture>(
        {}, [](const std::filesystem::path&, const std::string&) { return std::shared_ptr<Resource>(); });
    RegisterTextureLoader();
    // Every world's store starts with them, and gets them back when its cache is cleared.
    Resources::RegisterSeed("render targets", [count, size](ResourceStore& store) {
        auto add = [&](const std::string& path) {
            if (store.Load<RenderTexture>(path)) return;
            auto rt = std::make_shared<RenderTexture>(size, size);
            store.Add<RenderTexture>(path, rt);
            store.Add<Texture>(path, rt);
        };
        for (int i = 0; i < count; ++i)
            add(fmt::format("RenderTex/{}", i));
        add("RenderTex/show");
    });
}

}  // namespace cattery
