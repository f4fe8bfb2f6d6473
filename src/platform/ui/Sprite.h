#pragma once
// A sprite: a rectangle of a texture. Loaded from a ".png" it covers the whole image; a ".json" of the
// same name next to the image can give the border of a nine-slice sprite:
//   {"size": [128, 128], "border": {"left": 40, "bottom": 48, "right": 40, "top": 40}}
// ("size" is optional and, when given, must be the image's size).
#include <filesystem>
#include <glm/glm.hpp>
#include <memory>

#include "platform/image/Texture.h"
#include "platform/resources/Resource.h"

namespace cattery {

class Sprite : public Resource {
public:
    std::shared_ptr<Texture> texture;
    // x, y, width, height in texture pixels, origin at the bottom left.
    glm::vec4 rect{0.0f};
    // In units of the rectangle's size, (0.5, 0.5) is the centre.
    glm::vec2 pivot{0.5f};
    // Left, bottom, right, top in texture pixels: the parts a sliced image keeps at their size. Zero for
    // sprites that do not slice.
    glm::vec4 border{0.0f};

    bool hasBorder() const { return border != glm::vec4(0.0f); }

    static std::shared_ptr<Sprite> Whole(std::shared_ptr<Texture> tex);
};

// Reads the border file of a sprite (see above) into sprite.border. A missing file leaves the border at
// zero quietly; a file that cannot be used (not JSON, not an object, a missing or negative number, a size
// that is not the image's, borders wider or higher than the sprite) logs an error naming it and what is
// wrong, and leaves the border at zero. True when a border was read.
bool LoadSpriteBorder(Sprite& sprite, const std::filesystem::path& jsonFile);

// Lets Resources::Load<Sprite>("LevelBack/3") find "LevelBack/3.png", with the border from
// "LevelBack/3.json" when that file exists. Registers the texture loader too.
void RegisterSpriteLoader();

}  // namespace cattery
