#pragma once
// The idle behaviour of every pet model (a baby in a breeding room, a pet on a display bed): it keeps the
// pet's gene code, paints the model with that code's coat, and while left to itself turns the pet to a
// new heading every 3 to 4 s, starts one of `animType` idle actions (bool parameters "1", "2", ... of the
// pet's Animator; "0" before the first) and keeps the pet inside a small rectangle of its parent's local
// space: the bed's pet anchor (x and z in -0.7..0.7) or the room's baby pool (x in -1.3..1.3, z in
// -1.2..0.2). Actions 1, 2, 4 and 7 walk it forward.
//
// Timing: idle starts 1.2 s after creation (SetAuto), and 0.5 s after BackToBed in bed mode; HideAuto
// stops it at once and cancels whichever of those is pending. Each frame the position is clamped to the
// bounds (height forced to 0) before that frame's walking step, so a walker may stand one step outside
// until the next frame. Nothing of this is saved.
#include <memory>
#include <string>
#include <string_view>

#include "platform/anim/Animator.h"
#include "platform/image/Texture.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scene/TypeInfo.h"
#include "platform/tween/Tween.h"

namespace cattery {

class AIPet : public Component {
public:
    Ref<Animator> anim;            // found on the pet's own object at creation
    float dealtime = 2.0f;         // seconds to the next idle action; replaced at creation
    float movespeed = 0.0f;        // walking speed, units per second, 0.4 to 1.2
    int32_t animType = 9;          // number of idle actions
    int32_t curType = 0;           // current action, 1 to animType; 0 before the first
    bool auto_ = false;            // the idle behaviour is running ("auto" in scene data)
    bool forward = false;          // the current action walks
    bool inbed = false;            // bed bounds rather than room bounds
    Ref<SkinnedMeshRenderer> ren;  // scene: the model whose material takes the coat
    std::string babygen;           // the pet's gene code; saved by the bed it lies on

    // The coat for a gene code ("PetTexures/cat_" + code); null for an unknown combination.
    static std::shared_ptr<Texture> CoatTexture(std::string_view gene);

    void Awake() override;
    void Update() override;

    // Stores the gene code and paints the model; a null texture leaves it unpainted.
    void PaintTexture(std::shared_ptr<Texture> babytex, std::string babygen);
    // The same, and bed mode from now on.
    void SetInBedAndPaint(std::shared_ptr<Texture> babytex, std::string babygen);
    // Stops the idle behaviour: the current action's parameter goes false and nothing moves the pet.
    void HideAuto();
    // Idle again in bed mode 0.5 s from now.
    void BackToBed();
    bool AUTO() const { return auto_; }

    static void Describe(TypeInfo<AIPet>& t);

private:
    void SetAuto();
    void OneNewAnim();
    void BackRealAnim();
    void LimtedRange();
    void SetActionParameter(int32_t action, bool value);

    TweenHandle turn_;  // this pet's own heading turn, so HideAuto stops it and nothing else
};

}  // namespace cattery
