#pragma once
// A sprite: a rectangle of a texture. Loaded from a ".png" it covers the whole image.
#include <glm/glm.hpp>
#include <memory>

#include "platform/render/Texture.h"
#include "platform/resources/Resource.h"

namespace cattery {

class Sprite : public Resource {
public:
    std::shared_ptr<Texture> texture;
    // x, y, width, height in texture pixels, origin at the bottom left.
    glm::vec4 rect{0.0f};
    // In units of the rectangle's size, (0.5, 0.5) is the centre.
    glm::vec2 pivot{0.5f};

    static std::shared_ptr<Sprite> Whole(std::shared_ptr<Texture> tex);
};

// Lets Resources::Load<Sprite>("LevelBack/3") find "LevelBack/3.png". Registers the texture loader too.
void RegisterSpriteLoader();

}  // namespace cattery
