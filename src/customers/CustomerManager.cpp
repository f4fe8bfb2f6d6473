/*
 * Brings customers in on a countdown and keeps the list of those present. When the timer runs out,
 * the number of customers still looking decides whether one more is created, parented to the pool,
 * listed and started through Init. A customer takes itself off the list when it is destroyed.
 */
#include "customers/CustomerManager.h"

#include <algorithm>
#include <string>

#include "customers/CustumerAI.h"
#include "platform/core/Log.h"
#include "platform/random/Random.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/time/Time.h"

namespace cattery {

namespace {
constexpr int kMostStillLooking = 4;
}

void CustomerManager::Awake() {
    instance = this;
    // The countdown stands still until canSpawnCus is set, so with tt at 1.5 the first try comes 3
    // to 4.5 seconds after that.
    curtt = tt + Random::Range(1.5f, 3.0f);
}

void CustomerManager::Update() {
    SpawnCustomersAuto();
}

void CustomerManager::RemoveByDes(CustumerAI* aI) {
    auto it = std::find_if(custumerAIs.begin(), custumerAIs.end(),
                           [&](const Ref<CustumerAI>& c) { return c.get() == aI; });
    if (it != custumerAIs.end()) custumerAIs.erase(it);
}

void CustomerManager::SpawnCustomersAuto() {
    if (!canSpawnCus) return;
    curtt -= Time::deltaTime();
    if (curtt > 0.0f) return;
    // Restarted before the limit is checked: a try refused because four are still looking waits
    // out another whole interval.
    curtt = tt + Random::Range(1.5f, 3.0f);
    SpawnOneCustomer();
}

void CustomerManager::SpawnOneCustomer() {
    if (CanSpawnGoOn()) BringOneCustomer();
}

CustumerAI* CustomerManager::BringOneCustomer() {
    // The upper end is excluded, hence the + 1: a cusType of 8 draws 1 to 8.
    const int k = Random::Range(1, cusType + 1);
    const std::string path = "Customers/顾客_prefab " + std::to_string(k);
    const TemplateRef t = Resources::Load<Template>(path);
    if (!t) {
        Log::Error("{}: customer template \"{}\" is missing", sceneObject().Path(), path);
        return nullptr;
    }
    SceneObject* obj = scene().Instantiate(*t);
    if (curtomerPool)
        obj->transform().SetParent(&curtomerPool->transform(), true);
    else
        Log::Error("{}: CustomerManager has no curtomerPool; the customer starts at the origin",
                   sceneObject().Path());
    // Zeroed after parenting, so the customer starts exactly where the pool stands.
    obj->transform().SetLocalPosition(glm::vec3(0.0f));
    CustumerAI* ai = obj->GetComponent<CustumerAI>();
    if (!ai) {
        Log::Error("customer template \"{}\" has no CustumerAI on its root", path);
        scene().Destroy(obj);
        return nullptr;
    }
    custumerAIs.emplace_back(ai);
    ai->Init(this, obj->transform().position());
    return ai;
}

bool CustomerManager::CanSpawnGoOn() const {
    // The test of c skips entries whose customer is already gone.
    const auto looking = std::count_if(custumerAIs.begin(), custumerAIs.end(),
                                       [](const Ref<CustumerAI>& c) { return c && c->DontHaveItemTarhet(); });
    return looking < kMostStillLooking;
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
