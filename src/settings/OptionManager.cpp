/*
 * Applies two stored switches to icons and mute, slides the panel and plays the effects. The
 * store, not a member, holds the switch states: Awake settles them and InitSoundAndHaptic shows
 * them, while a later tap writes the flag and derives icon and mute from the value it read before.
 * OnClickOption picks a direction from the panel's position, SlideTo replaces whatever slide is
 * running, and a delayed HidePanel closes the panel. The effect operations differ only in the clip
 * they hand to PlayEffect.
 */
#include "settings/OptionManager.h"

#include "core/SaveChecks.h"
#include "platform/core/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/ui/RectTransform.h"
#include "settings/MultiHaptic.h"

namespace cattery {
namespace {

// An absent image or a sprite list too short for the index leaves the picture as it is, so a scene
// with the gaps logged in Awake still runs.
void Show(const Ref<Image>& image, const std::vector<std::shared_ptr<Sprite>>& sprites, size_t which) {
    if (image && which < sprites.size()) image->sprite = sprites[which];
}

}  // namespace

void OptionManager::Awake() {
    instance = this;
    const std::string where = sceneObject().Path();
    if (sp_sound.size() != 2 || sp_haptic.size() != 2)
        Log::Error(
            "{}: OptionManager needs 2 sprites each in sp_sound and sp_haptic (on, off), has {} and {}",
            where, sp_sound.size(), sp_haptic.size());
    if (!popDownPanel)
        Log::Error("{}: OptionManager has no popDownPanel; the options button does nothing", where);
    if (!Img_sound || !Img_haptic) Log::Error("{}: OptionManager lacks Img_sound or Img_haptic", where);
    if (!as_other) Log::Error("{}: OptionManager has no as_other; its sound effects are never heard", where);
    if (!PlayerPrefs::HasKey("Sound")) {
        PlayerPrefs::SetInt("Sound", 1);
        PlayerPrefs::SetInt("Haptic", 1);
    }
    // The sound reads on at 1 and the pulse off at 0: any other value would split them.
    CheckSavedFlag("Sound");
    CheckSavedFlag("Haptic");
    // Comes after the defaults and the flag checks, because it reads both keys back from the
    // store.
    InitSoundAndHaptic();
}

void OptionManager::OnDestroy() {
    // Clears only its own registration; another instance that has since taken the slot keeps it.
    if (instance.get() == this) instance = nullptr;
}

void OptionManager::InitSoundAndHaptic() {
    const bool sound = PlayerPrefs::GetInt("Sound") == 1;
    Show(Img_sound, sp_sound, sound ? 0 : 1);
    if (as_other) as_other->SetMute(!sound);
    Show(Img_haptic, sp_haptic, PlayerPrefs::GetInt("Haptic") == 1 ? 0 : 1);
}

void OptionManager::OnClickSound() {
    const bool wasOn = PlayerPrefs::GetInt("Sound") == 1;
    PlayerPrefs::SetInt("Sound", wasOn ? 0 : 1);
    Show(Img_sound, sp_sound, wasOn ? 1 : 0);
    // Mute is the opposite of the new state, which is the old state itself: on before the tap
    // means muted after it.
    if (as_other) as_other->SetMute(wasOn);
    MultiHaptic::HapTic(1);
}

void OptionManager::OnClickHaptic() {
    const bool wasOn = PlayerPrefs::GetInt("Haptic") == 1;
    PlayerPrefs::SetInt("Haptic", wasOn ? 0 : 1);
    Show(Img_haptic, sp_haptic, wasOn ? 1 : 0);
    // Reads the value just written: switching off gives no pulse.
    MultiHaptic::HapTic(1);
}

float OptionManager::PanelX() const {
    if (!popDownPanel) return 0.0f;
    // Must read the same coordinate that SlideTo animates, or the open-or-hidden test would not
    // follow the slide.
    if (const auto* rt = popDownPanel->GetComponent<RectTransform>()) return rt->anchoredPosition.x;
    return popDownPanel->transform().localPosition().x;
}

void OptionManager::OnClickOption() {
    if (!popDownPanel) return;
    const float x = PanelX();
    // Only the sign on the hiding side counts. With 左侧 false, a tap mid-slide at x = 60 still
    // finds the panel hidden and sends it to 0; only at 0 or below does a tap close it.
    const bool hidden = 左侧 ? x < 0.0f : x > 0.0f;
    if (hidden) {
        SlideTo(0.0f);
        Invoke(&OptionManager::HidePanel, kAutoHideSeconds);
    } else {
        SlideTo(HiddenX());
        // Without this, a panel opened at 0 s, closed at 3 s and reopened at 4 s would be hidden
        // at 5 s by the first opening's timer.
        CancelInvoke(&OptionManager::HidePanel);
    }
}

void OptionManager::HidePanel() {
    SlideTo(HiddenX());
}

void OptionManager::SlideTo(float x) {
    if (!popDownPanel) return;
    // A slide still under way would fight the new one for the position.
    slide_.Kill();
    SceneObject& panel = *popDownPanel;
    if (auto* rt = panel.GetComponent<RectTransform>()) {
        // The slide holds a Ref and tests it at each step, so one that outlives the RectTransform
        // writes nothing.
        Ref<RectTransform> target(rt);
        slide_ = tween::Float(panel, rt->anchoredPosition.x, x, kSlideSeconds, [target](float v) {
            if (target) target->anchoredPosition.x = v;
        });
    } else {
        slide_ = tween::LocalMoveX(panel.transform(), x, kSlideSeconds);
    }
}

void OptionManager::PlayEffect(const std::shared_ptr<AudioClip>& clip) {
    if (as_other) as_other->PlayOneShot(clip);
}

void OptionManager::OnClick() {
    PlayEffect(ac_click);
}
void OptionManager::OnFall() {
    PlayEffect(ac_hold);
}
void OptionManager::OnSuccess() {
    PlayEffect(ac_success);
}
void OptionManager::OnFailed() {
    PlayEffect(ac_failed);
}
void OptionManager::OnPackage() {
    PlayEffect(ac_package);
}
void OptionManager::OnPackagePut() {
    PlayEffect(ac_packagept);
}
void OptionManager::OnCash() {
    PlayEffect(ac_money);
}

// The scene binds by these strings, so a renamed member should keep its string unless the scene
// data changes too.
void OptionManager::Describe(TypeInfo<OptionManager>& t) {
    t.Field("左侧", &OptionManager::左侧)
        .Field("popDownPanel", &OptionManager::popDownPanel)
        .Field("Img_sound", &OptionManager::Img_sound)
        .Field("Img_haptic", &OptionManager::Img_haptic)
        .Field("as_other", &OptionManager::as_other)
        .Field("as_back", &OptionManager::as_back)
        .Field("ac_click", &OptionManager::ac_click)
        .Field("ac_hold", &OptionManager::ac_hold)
        .Field("ac_success", &OptionManager::ac_success)
        .Field("ac_failed", &OptionManager::ac_failed)
        .Field("ac_package", &OptionManager::ac_package)
        .Field("ac_packagept", &OptionManager::ac_packagept)
        .Field("ac_money", &OptionManager::ac_money)
        .Field("sp_sound", &OptionManager::sp_sound)
        .Field("sp_haptic", &OptionManager::sp_haptic)
        .Method("OnClickOption", &OptionManager::OnClickOption)
        .Method("OnClickSound", &OptionManager::OnClickSound)
        .Method("OnClickHaptic", &OptionManager::OnClickHaptic)
        .Method("HidePanel", &OptionManager::HidePanel)
        .Method("OnClick", &OptionManager::OnClick)
        .Method("OnFall", &OptionManager::OnFall)
        .Method("OnSuccess", &OptionManager::OnSuccess)
        .Method("OnFailed", &OptionManager::OnFailed)
        .Method("OnPackage", &OptionManager::OnPackage)
        .Method("OnPackagePut", &OptionManager::OnPackagePut)
        .Method("OnCash", &OptionManager::OnCash);
}

}  // namespace cattery
