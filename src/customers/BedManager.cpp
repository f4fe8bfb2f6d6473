#include "customers/BedManager.h"

namespace cattery {

void BedManager::AddBed(Bed* bed) {
    if (bed) beds.emplace_back(bed);
}

glm::vec3 BedManager::SerachValueAbleTarget(bool, bool, CustumerAI*) {
    return glm::vec3(0.0f);
}

void BedManager::Describe(TypeInfo<BedManager>& t) {
    t.Field("beds", &BedManager::beds);
}

}  // namespace cattery
