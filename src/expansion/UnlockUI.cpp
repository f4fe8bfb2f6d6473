#include "expansion/UnlockUI.h"

namespace cattery {

// Interface only: the label's following lands with the unlock zones' work.
void UnlockUI::LateUpdate() {}

void UnlockUI::Describe(TypeInfo<UnlockUI>& t) {
    t.Field("cashObj", &UnlockUI::cashObj)
        .Field("textMesh", &UnlockUI::textMesh)
        .Field("fill", &UnlockUI::fill);
}

}  // namespace cattery
