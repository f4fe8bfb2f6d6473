#pragma once
// The customer spawner: once a bed exists (a bed's zone sets canSpawnCus), it tries every few seconds
// to bring one customer in from a random template. The spawning itself comes with the customers; for
// now the component holds its data and the switch.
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

    void Awake() override;
    void OnDestroy() override;

    static void Describe(TypeInfo<CustomerManager>& t);
};

}  // namespace cattery
