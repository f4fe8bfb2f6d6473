#include "player/PickManager.h"

#include "pets/Bed.h"
#include "pets/PetRoom.h"

namespace cattery {

// Interface only: the transfers land with the carrying work.
void PickManager::Awake() {
    currentFillSpeed = fillSpeed;
}
void PickManager::Update() {}
void PickManager::OnTriggerEnter(Collider&) {}
void PickManager::OnTriggerStay(Collider&) {}
void PickManager::OnTriggerExit(Collider&) {}
void PickManager::FlyToBack(SceneObject*) {}
void PickManager::SpawnToBack() {}
void PickManager::SpendOneMoney(int32_t) {}
void PickManager::InitColls() {}
void PickManager::FlyToHand(SceneObject*) {}
void PickManager::SaveCarried() const {}
void PickManager::RestoreCarried() {}

void PickManager::Describe(TypeInfo<PickManager>& t) {
    t.Field("currentCount", &PickManager::currentCount)
        .Field("currentCountmoy", &PickManager::currentCountmoy)
        .Field("gao", &PickManager::gao)
        .Field("fillSpeed", &PickManager::fillSpeed)
        .Field("handpos", &PickManager::handpos)
        .Field("backpos", &PickManager::backpos)
        .Field("moneyPrefab", &PickManager::moneyPrefab)
        .Field("hold", &PickManager::hold)
        .Field("汉堡横向", &PickManager::汉堡横向)
        .Field("xuni", &PickManager::xuni)
        .Field("initcolls", &PickManager::initcolls)
        .Field("carryPetPrefab", &PickManager::carryPetPrefab);
    t.Method("SpawnToBack", &PickManager::SpawnToBack);
}

}  // namespace cattery
