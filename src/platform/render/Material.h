#pragma once
// What a renderer draws with. Authored materials are shared resources; a renderer's material() is its own
// copy, so changing one floor tile's texture leaves the others and the authored material alone.
#include <memory>

#include "platform/core/Color.h"
#include "platform/image/Texture.h"
#include "platform/resources/Resource.h"

namespace cattery {

class Material : public Resource {
public:
    std::shared_ptr<Texture> mainTexture;
    Color color = Color::White();
};

}  // namespace cattery
