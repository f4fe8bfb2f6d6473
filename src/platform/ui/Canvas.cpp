#include "platform/ui/Canvas.h"

namespace cattery {

void Canvas::Describe(TypeInfo<Canvas>& t) {
    t.Field("size", &Canvas::size).Field("sortingOrder", &Canvas::sortingOrder);
}

}  // namespace cattery
