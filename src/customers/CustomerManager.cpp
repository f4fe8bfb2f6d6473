#include "customers/CustomerManager.h"

namespace cattery {

void CustomerManager::Awake() {
    instance = this;
}

void CustomerManager::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void CustomerManager::Describe(TypeInfo<CustomerManager>& t) {
    t.Field("canSpawnCus", &CustomerManager::canSpawnCus)
        .Field("curtomerPool", &CustomerManager::curtomerPool)
        .Field("cusType", &CustomerManager::cusType)
        .Field("tt", &CustomerManager::tt)
        .Field("curtt", &CustomerManager::curtt);
}

}  // namespace cattery
