#pragma once
// Base of the visible interface elements: what they share is a tint colour.
#include "platform/core/Color.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class Graphic : public Component {
  public:
    Color color = Color::White();

    static void Describe(TypeInfo<Graphic>& t) { t.Field("color", &Graphic::color); }
};

}  // namespace cattery
