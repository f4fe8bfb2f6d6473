/*
 * Shows the staff panel and carries its button presses to SaveManager, which owns the counters,
 * prices and money. The purchases return nothing, so Buy judges each one by reading the stored
 * counter before and after it. Handlers and purchases may remove the panel while its own method is
 * still running, so the code checks that it still exists before touching it again.
 */
#include "core/HrPanel.h"

#include "core/SaveManager.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/SceneEvents.h"
#include "platform/scene/SceneObject.h"

namespace cattery {

void HrPanel::OnEnable() {
    if (SaveManager* s = SaveManager::instance.get()) s->UpdateHrPanel();
}

void HrPanel::Toggle() {
    sceneObject().SetActive(!sceneObject().activeSelf());
}

void HrPanel::Close() {
    sceneObject().SetActive(false);
}

void HrPanel::Buy(const char* key, void (*purchase)()) {
    const int32_t before = PlayerPrefs::GetInt(key);
    // The purchase may switch the panel off or destroy it (a hire's new helper runs its creation now).
    Ref<HrPanel> self(this);
    purchase();
    if (!self) return;
    // Counter 2 before and 3 after is a purchase; 5 and 5 is a refusal. With no SaveManager the
    // counter stays put too, so that also counts as refused.
    if (PlayerPrefs::GetInt(key) <= before) Refused();
}

void HrPanel::Refused() {
    Ref<HrPanel> self(this);
    // Invoked from a local copy, because a handler may destroy the panel and the member with it.
    const Event refused = onRefused;
    refused.Invoke();
    if (self) SceneEvents::Raise(*this, "StaffRefused");
}

void HrPanel::Hire() {
    Buy("helpernum", [] {
        if (SaveManager* s = SaveManager::instance.get()) s->HR_点击雇佣();
    });
}

void HrPanel::Speed() {
    Buy("helperspeed", [] {
        if (SaveManager* s = SaveManager::instance.get()) s->HR_点击升级速度();
    });
}

void HrPanel::Carry() {
    Buy("helpercarry", [] {
        if (SaveManager* s = SaveManager::instance.get()) s->HR_点击升级搬运();
    });
}

void HrPanel::Describe(TypeInfo<HrPanel>& t) {
    t.Field("onRefused", &HrPanel::onRefused)
        .Method("Toggle", &HrPanel::Toggle)
        .Method("Close", &HrPanel::Close)
        .Method("Hire", &HrPanel::Hire)
        .Method("Speed", &HrPanel::Speed)
        .Method("Carry", &HrPanel::Carry);
}

}  // namespace cattery
