/*
 * Describes the customer spot's locked flag to the type system.
 */
#include "pets/BedPos.h"

namespace cattery {

void BedPos::Describe(TypeInfo<BedPos>& t) {
    t.Field("locked", &BedPos::locked);
}

}  // namespace cattery
