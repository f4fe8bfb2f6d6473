#pragma once
// A text label. With supportRichText the front end reads <color=#rrggbb>..</color> and <b>..</b> tags;
// without it the tags are shown as typed.
#include <string>

#include "platform/ui/Graphic.h"

namespace cattery {

class Text : public Graphic {
  public:
    Text() { color = Color(50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f); }

    std::string text;
    int32_t fontSize = 14;
    bool supportRichText = true;

    static void Describe(TypeInfo<Text>& t);
};

}  // namespace cattery
