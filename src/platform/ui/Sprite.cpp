#include "platform/ui/Sprite.h"

#include "platform/resources/Resources.h"

namespace cattery {

std::shared_ptr<Sprite> Sprite::Whole(std::shared_ptr<Texture> tex) {
    auto s = std::make_shared<Sprite>();
    if (tex) s->rect = {0.0f, 0.0f, static_cast<float>(tex->width), static_cast<float>(tex->height)};
    s->texture = std::move(tex);
    return s;
}

void RegisterSpriteLoader() {
    RegisterTextureLoader();
    Resources::RegisterLoader<Sprite>(
        {".png"},
        [](const std::filesystem::path&, const std::string& resourcePath) -> std::shared_ptr<Resource> {
            // Through the store, so the sprite and a texture view of the same path share one texture.
            auto tex = Resources::Load<Texture>(resourcePath);
            return tex ? Sprite::Whole(std::move(tex)) : nullptr;
        });
}

}  // namespace cattery
