#include "customers/BedManager.h"

namespace cattery {

void BedManager::AddBed(Bed* bed) {
    if (bed) beds.emplace_back(bed);
}

void BedManager::Describe(TypeInfo<BedManager>& t) {
    t.Field("beds", &BedManager::beds);
}

}  // namespace cattery
