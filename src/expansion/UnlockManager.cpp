/*
 * Drains the player's money into a stored paid amount while the player is inside the trigger, then
 * swaps the zone for its bed or room. Trigger events only set the paying state; Update does the
 * charging, and after each charge refreshes the label and tests for completion. The stored amount
 * is the record of progress, with currentNeedValue as a working copy of what is left. Start runs
 * the same completion test, so a zone already paid is replaced along the same path as one paid in
 * play.
 */
#include "expansion/UnlockManager.h"

#include <fmt/format.h>

#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "core/StoredInt64.h"
#include "customers/CustomerManager.h"
#include "expansion/UnlockUI.h"
#include "pets/Bed.h"
#include "pets/PetRoom.h"
#include "platform/core/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "settings/MultiHaptic.h"

namespace cattery {
namespace {

constexpr const char* kPlayerTag = "Player";
constexpr const char* kLabelRootTag = "UIRoot2";
constexpr float kEffectSeconds = 2.0f;

}  // namespace

void UnlockManager::Awake() {
    // A bed zone waits for the area reveal to show it; its Start runs then.
    if (isbed) sceneObject().SetActive(false);
    // Built here because Start's completion test already reads the stored amount through this key.
    paidKey_ = "currBuildValue_" + savestr;
    if (!PlayerPrefs::HasKey(paidKey_)) PlayerPrefs::SetString(paidKey_, "0");
    if (解锁次数 < 1)
        Log::Error("UnlockManager on \"{}\": 解锁次数 is {}; paid as 1 step", sceneObject().Path(), 解锁次数);
    // Every key of the zone and of what it becomes ends in the save string: without one, zones would
    // share their progress.
    if (savestr.empty()) Log::Error("UnlockManager on \"{}\": no savestr", sceneObject().Path());
}

void UnlockManager::Start() {
    SceneObject* root = scene().FindWithTag(kLabelRootTag);
    if (!root) {
        Log::Error("UnlockManager on \"{}\": no object tagged \"{}\" to hold the price label",
                   sceneObject().Path(), kLabelRootTag);
    } else if (!unlockuiPrefab) {
        Log::Error("UnlockManager on \"{}\": no unlockuiPrefab; the zone shows no price",
                   sceneObject().Path());
    } else {
        uiTrans = root;
        SceneObject* label = scene().Instantiate(*unlockuiPrefab, &root->transform());
        // Under the rest of the interface: an open panel or the tip banner covers the price.
        label->transform().SetSiblingIndex(0);
        // The label hangs under the tagged UI root, not under the zone, so this reference is
        // needed to hide it when the zone goes.
        unlockuiLabel = label;
        unlockUI = label->GetComponent<UnlockUI>();
        if (unlockUI)
            unlockUI->unlockparent = &sceneObject();
        else
            Log::Error("UnlockManager on \"{}\": the label \"{}\" has no UnlockUI", sceneObject().Path(),
                       unlockuiPrefab->path);
    }
    saveManager = SaveManager::instance;
    if (!saveManager)
        Log::Error("UnlockManager on \"{}\": no SaveManager; nothing is paid", sceneObject().Path());
    // Passing true skips the pop-in and the helper update for a zone that was paid earlier.
    CheckIfUnlockOk(true);
    UpdateGroundText();
}

void UnlockManager::OnTriggerEnter(Collider& other) {
    if (!other.CompareTag(kPlayerTag)) return;
    ++playerInside_;
    currentNeedValue = needVale - Paid();
    unlocking = true;
}

void UnlockManager::OnTriggerExit(Collider& other) {
    // The zero test ignores an exit with no counted entry; the count would otherwise go negative
    // and later entries would not balance.
    if (!other.CompareTag(kPlayerTag) || playerInside_ == 0) return;
    // Another collider of the player may still be inside: it keeps paying.
    if (--playerInside_ == 0) unlocking = false;
}

void UnlockManager::OnDisable() {
    // A zone switched off hears no exits; it starts counting afresh when shown again.
    playerInside_ = 0;
    unlocking = false;
}

float UnlockManager::NominalStep() const {
    return static_cast<float>(needVale) / static_cast<float>(解锁次数 < 1 ? 1 : 解锁次数);
}

// For example, 1005 over 10 steps has a nominal step of 100.5 and a full step of 100; 5 over 10
// steps has 0.5, raised to 1.
int64_t UnlockManager::FullStep() const {
    const float s = NominalStep();
    // 2^63 as a float: anything at or past it does not convert.
    if (!(s < 9.223372e18f)) return s > 0.0f ? INT64_MAX : 1;
    // A price below its step count would make steps of 0 that never finish the zone.
    const int64_t full = static_cast<int64_t>(s);
    return full < 1 ? 1 : full;
}

int64_t UnlockManager::Paid() const {
    const int64_t paid = ParseStoredInt64(paidKey_);
    if (paid < 0) {
        Log::Error("save: \"{}\" holds {}, below 0; read as 0", paidKey_, paid);
        return 0;
    }
    return paid;
}

void UnlockManager::AddPaid(int64_t amount) {
    // The stored amount is read again for each addition, and the sum saturates: a total that
    // wrapped below 0 would read back as 0 and lose the progress.
    StoreInt64(paidKey_, SaturatingAdd(Paid(), amount));
}

void UnlockManager::Charge(int64_t amount) {
    saveManager->UpdateMoney(-amount);
    AddPaid(amount);
}

void UnlockManager::Update() {
    // Time gathers only while the player is inside and has money, so waiting elsewhere does not
    // build up towards a charge.
    if (unlocked_ || !unlocking || !saveManager || !saveManager->HaveMoney()) return;
    curUnSpeed += Time::deltaTime();
    if (curUnSpeed < unSpeed) return;
    // The surplus is dropped: at most one step a frame.
    curUnSpeed = 0.0f;

    const int64_t m = saveManager->MyMoney();
    const float s = NominalStep();
    const int64_t full = FullStep();
    // A balance below the remainder gives a full step, or everything it has when that is no more
    // than the nominal step. A remainder smaller than the nominal step is paid exactly; otherwise
    // one full step goes. With a step of 100 and 1000 due, a balance of 250 pays 100, 100, then
    // 50. With 1005 over 10 steps, ten charges of 100 leave 5, and since 100.5 > 5 the last charge
    // is exactly 5.
    if (m < currentNeedValue) {
        Charge(s < static_cast<float>(m) ? full : m);
        currentNeedValue = needVale - Paid();
    } else if (s > static_cast<float>(currentNeedValue)) {
        Charge(currentNeedValue);
        currentNeedValue = 0;
    } else {
        Charge(full);
        currentNeedValue = needVale - Paid();
    }
    MultiHaptic::HapTic(2);
    UpdateGroundText();
    CheckIfUnlockOk(false);
    ShakeCashAnim();
}

void UnlockManager::UpdateGroundText() {
    if (!unlockUI) return;
    // At 250 paid of 1000 the text is made from the remaining 750 while the fill is 0.25: one
    // counts down as the other grows.
    const int64_t paid = Paid();
    if (unlockUI->textMesh)
        unlockUI->textMesh->text = fmt::format("${}", SaveManager::NumDispose(needVale - paid, 2));
    // A price of 0 or less is paid from the start.
    if (unlockUI->fill)
        unlockUI->fill->SetFillAmount(needVale > 0 ? static_cast<float>(paid) / static_cast<float>(needVale)
                                                   : 1.0f);
}

void UnlockManager::ShakeCashAnim() {
    if (!unlockUI || !unlockUI->cashObj) return;
    SceneObject& cash = *unlockUI->cashObj;
    tween::Sequence(cash)
        .Append(tween::Scale(cash.transform(), 1.2f, 0.08f))
        .Append(tween::Scale(cash.transform(), 1.0f, 0.08f));
}

void UnlockManager::CheckIfUnlockOk(bool init) {
    if (unlocked_ || Paid() < needVale) return;
    // Set before anything is built: the object lasts until the frame ends, and this flag keeps
    // Update from charging, or this method from building, a second time.
    unlocked_ = true;
    Transform& zone = transform();
    const glm::vec3 position = zone.position();
    const glm::vec3 angles = zone.eulerAngles();

    SceneObject* made = nullptr;
    if (!petroom) {
        // The payment is kept: with the template back in the scene data the zone turns at the next start.
        Log::Error("UnlockManager on \"{}\": no petroom template; nothing is built", sceneObject().Path());
    } else {
        made = scene().Instantiate(*petroom);
        if (isbed) {
            if (Bed* bed = made->GetComponent<Bed>())
                bed->Init(savestr);
            else
                Log::Error("UnlockManager on \"{}\": \"{}\" has no Bed", sceneObject().Path(), petroom->path);
        } else {
            if (PetRoom* room = made->GetComponent<PetRoom>())
                room->Init(savestr);
            else
                Log::Error("UnlockManager on \"{}\": \"{}\" has no PetRoom", sceneObject().Path(),
                           petroom->path);
        }
        Transform& t = made->transform();
        t.SetEulerAngles(angles);
        t.SetPosition(position);
        if (isbed) t.SetLocalScale(glm::vec3(1.0f));
        t.SetParent(zone.parent(), true);
        if (!init) PopIn(*made);
    }
    if (!init && !isbed && saveManager) saveManager->UpdateAllHelpers();

    // Reached even when no template was found, so a fully paid zone is removed in either case.
    scene().Destroy(&sceneObject());
    if (unlockuiLabel) unlockuiLabel->SetActive(false);

    GameManager* game = GameManager::instance.get();
    if (!game) {
        Log::Error("UnlockManager on \"{}\": no GameManager to count the unlock", sceneObject().Path());
        return;
    }
    // Restored zones report here too, so the director hears of them as well as of zones paid in
    // play. Only a bed sets canSpawnCus; a room leaves it as it is.
    if (isbed) {
        if (game->customerManager)
            game->customerManager->canSpawnCus = true;
        else
            Log::Error("UnlockManager on \"{}\": GameManager has no customerManager; customers stay away",
                       sceneObject().Path());
        game->AddUnlockNum2();
    } else {
        game->AddUnlockNum();
    }
}

void UnlockManager::PopIn(SceneObject& made) {
    Transform& t = made.transform();
    // Starts from nothing, overshoots to 1.1 and settles at 1 after 0.4 s in all.
    t.SetLocalScale(glm::vec3(0.0f));
    tween::Sequence(made).Append(tween::Scale(t, 1.1f, 0.2f)).Append(tween::Scale(t, 1.0f, 0.2f));
    if (!unlockEfx) return;
    const Transform& zone = transform();
    SceneObject* efx = scene().Instantiate(*unlockEfx, zone.position(), zone.rotation());
    efx->transform().SetLocalScale(glm::vec3(1.0f));
    // The effect is an object of its own that does not go away with the zone, so it gets its own
    // timed removal.
    scene().Destroy(efx, kEffectSeconds);
}

// Only authored values are listed; the progress of a zone comes back from its stored key, not from
// scene data.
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
