#include "player/PickManager.h"

namespace cattery {

void PickManager::Describe(TypeInfo<PickManager>&) {}

}  // namespace cattery
