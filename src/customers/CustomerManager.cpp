#include "customers/CustomerManager.h"

#include <algorithm>

#include "customers/CustumerAI.h"

namespace cattery {

void CustomerManager::Awake() {
    instance = this;
}

void CustomerManager::Update() {
    SpawnCustomersAuto();
}

void CustomerManager::RemoveByDes(CustumerAI* aI) {
    auto it = std::find_if(custumerAIs.begin(), custumerAIs.end(),
                           [&](const Ref<CustumerAI>& c) { return c.get() == aI; });
    if (it != custumerAIs.end()) custumerAIs.erase(it);
}

void CustomerManager::SpawnCustomersAuto() {}
void CustomerManager::SpawnOneCustomer() {}
bool CustomerManager::CanSpawnGoOn() const {
    return true;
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
