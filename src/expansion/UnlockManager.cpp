#include "expansion/UnlockManager.h"

#include "core/SaveManager.h"
#include "expansion/UnlockUI.h"

namespace cattery {

// Interface only: the payments land with the unlock zones' work.
void UnlockManager::Awake() {}
void UnlockManager::Start() {}
void UnlockManager::Update() {}
void UnlockManager::OnTriggerEnter(Collider&) {}
void UnlockManager::OnTriggerExit(Collider&) {}
int64_t UnlockManager::FullStep() const {
    return 1;
}
int64_t UnlockManager::Paid() const {
    return 0;
}
void UnlockManager::CheckIfUnlockOk(bool) {}
void UnlockManager::UpdateGroundText() {}
void UnlockManager::ShakeCashAnim() {}
void UnlockManager::AddPaid(int64_t) {}

void UnlockManager::Describe(TypeInfo<UnlockManager>& t) {
    t.Field("isbed", &UnlockManager::isbed)
        .Field("savestr", &UnlockManager::savestr)
        .Field("needVale", &UnlockManager::needVale)
        .Field("解锁次数", &UnlockManager::解锁次数)
        .Field("unlockEfx", &UnlockManager::unlockEfx)
        .Field("petroom", &UnlockManager::petroom)
        .Field("unlockuiPrefab", &UnlockManager::unlockuiPrefab)
        .Field("unSpeed", &UnlockManager::unSpeed);
}

}  // namespace cattery
