#include "platform/ui/Image.h"

namespace cattery {

void Image::Describe(TypeInfo<Image>& t) {
    t.Base<Graphic>()
        .Field("sprite", &Image::sprite)
        .Field("overrideSprite", &Image::overrideSprite)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillAmount", &Image::fillAmount)
        .Field("fillClockwise", &Image::fillClockwise);
}

}  // namespace cattery
