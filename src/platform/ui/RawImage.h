#pragma once
// Shows a whole texture, such as a render target of the portrait cameras.
#include <memory>

#include "platform/render/Texture.h"
#include "platform/ui/Graphic.h"

namespace cattery {

class RawImage : public Graphic {
  public:
    std::shared_ptr<Texture> texture;

    static void Describe(TypeInfo<RawImage>& t);
};

}  // namespace cattery
