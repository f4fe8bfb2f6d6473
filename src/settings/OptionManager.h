#pragma once
// The options panel of the game screen and the game's sound effects. The options button slides a small
// panel with two switches into view and it slides away again by itself 5 s later; the switches turn the
// sound effects and the haptic pulses on and off, remembered in the store as "Sound" and "Haptic"
// (1 on, anything else off). The effects are one-shots on `as_other`, which the sound switch mutes: a
// muted effect still plays, silently. `as_back` is left alone. Nothing in the game calls these
// operations: the scene binds them to its buttons and, through named scene events, to what happens.
//
// The panel is open or hidden by its position alone: the local x of its RectTransform (its
// anchoredPosition), 0 open and ±200 hidden, the side given by `左侧`.
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/TypeInfo.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"

namespace cattery {

class OptionManager : public Component {
public:
    static constexpr float kSlideSeconds = 0.2f;
    static constexpr float kAutoHideSeconds = 5.0f;
    static constexpr float kHiddenOffset = 200.0f;

    // The panel sits at the left edge and slides out to the left; false: the right edge.
    bool 左侧 = false;
    // Set at creation; reads false once the component is gone. One per thread: each game's own.
    static inline thread_local Ref<OptionManager> instance;
    Ref<SceneObject> popDownPanel;
    Ref<Image> Img_sound;
    Ref<Image> Img_haptic;
    Ref<AudioSource> as_other;
    Ref<AudioSource> as_back;
    std::shared_ptr<AudioClip> ac_click;
    std::shared_ptr<AudioClip> ac_hold;
    std::shared_ptr<AudioClip> ac_success;
    std::shared_ptr<AudioClip> ac_failed;
    std::shared_ptr<AudioClip> ac_package;
    std::shared_ptr<AudioClip> ac_packagept;
    std::shared_ptr<AudioClip> ac_money;
    // [0] on, [1] off.
    std::vector<std::shared_ptr<Sprite>> sp_sound;
    std::vector<std::shared_ptr<Sprite>> sp_haptic;

    // Creation: registers the instance, writes "Sound" and "Haptic" as 1 when "Sound" is missing, then
    // shows the switches and mutes or unmutes the effects.
    void Awake() override;
    void OnDestroy() override;

    void InitSoundAndHaptic();
    void OnClickOption();
    void OnClickSound();
    void OnClickHaptic();

    void OnClick();
    void OnFall();
    void OnSuccess();
    void OnFailed();
    void OnPackage();
    void OnPackagePut();
    void OnCash();

    // The panel's local x now (mid-slide, the value in between); 0 without a panel.
    float PanelX() const;

    static void Describe(TypeInfo<OptionManager>& t);

private:
    void HidePanel();
    void SlideTo(float x);
    void PlayEffect(const std::shared_ptr<AudioClip>& clip);
    float HiddenX() const { return 左侧 ? -kHiddenOffset : kHiddenOffset; }

    TweenHandle slide_;
};

}  // namespace cattery
