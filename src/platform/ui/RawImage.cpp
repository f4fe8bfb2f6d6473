#include "platform/ui/RawImage.h"

namespace cattery {

void RawImage::Describe(TypeInfo<RawImage>& t) {
    t.Base<Graphic>().Field("texture", &RawImage::texture);
}

}  // namespace cattery
