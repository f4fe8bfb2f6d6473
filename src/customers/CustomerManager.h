#pragma once
// The customer spawner: once a bed exists (a bed's zone sets canSpawnCus), it tries every tt + 1.5 .. 3
// seconds to bring one customer in from a random template "Customers/顾客_prefab k", unless four are
// already still looking. Customers leave the list when they are destroyed.
#include <cstdint>
#include <vector>

#include "platform/scene/TypeInfo.h"

namespace cattery {

class CustumerAI;

class CustomerManager : public Component {
public:
    // Set at creation; reads false once the component is gone. One per thread: each game's own.
    static inline thread_local Ref<CustomerManager> instance;

    std::vector<Ref<CustumerAI>> custumerAIs;
    bool canSpawnCus = false;
    Ref<SceneObject> curtomerPool;  // scene
    int32_t cusType = 8;
    float tt = 1.5f;
    float curtt = 0.0f;

    // Takes a customer out of the list; customers call it when they are destroyed.
    void RemoveByDes(CustumerAI* aI);
    // Brings one customer in from a random template, whoever is still looking: the spawner's own step
    // without its limit (benchmarks fill the shop with it). Null when the template is missing or broken.
    CustumerAI* BringOneCustomer();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    static void Describe(TypeInfo<CustomerManager>& t);

private:
    void SpawnCustomersAuto();
    void SpawnOneCustomer();
    bool CanSpawnGoOn() const;
};

}  // namespace cattery
