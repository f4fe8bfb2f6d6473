#include "platform/ui/Text.h"

namespace cattery {

void Text::Describe(TypeInfo<Text>& t) {
    t.Base<Graphic>()
        .Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("supportRichText", &Text::supportRichText);
}

}  // namespace cattery
