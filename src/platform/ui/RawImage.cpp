/*
 * Builds one quad from uvRect, turning its width and height into a far UV corner; the texture
 * plays no part in the mesh, so swapping it alone causes no rebuild.
 */
#include "platform/ui/RawImage.h"

namespace cattery {

void RawImage::OnPopulateMesh(VertexHelper& vh) {
    const UiRect r = rect();
    AddQuad(vh, r.min, r.max, {uvRect.x, uvRect.y}, {uvRect.x + uvRect.z, uvRect.y + uvRect.w},
            Color32::From(color));
}

bool RawImage::InputsChanged() {
    if (uvRect == lastUvRect_) return false;
    lastUvRect_ = uvRect;
    return true;
}

void RawImage::Describe(TypeInfo<RawImage>& t) {
    t.Base<Graphic>().Field("texture", &RawImage::texture);
}

}  // namespace cattery
