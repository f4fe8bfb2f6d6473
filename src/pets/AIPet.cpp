/*
 * Drives a pet's idling through the flag auto_, which gates both the countdown in Update and the
 * movement in LimtedRange. Awake schedules SetAuto, which raises the flag and draws the first
 * action; after that Update has OneNewAnim draw a heading, a speed and an action each time
 * dealtime runs out. HideAuto lowers the flag and BackToBed schedules its return. Painting the
 * coat is independent of this cycle.
 */
#include "pets/AIPet.h"

#include <algorithm>
#include <charconv>

#include "platform/core/Log.h"
#include "platform/random/Random.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"

namespace cattery {
namespace {

struct Rect {
    float minX, maxX, minZ, maxZ;
};
constexpr Rect kBedBounds{-0.7f, 0.7f, -0.7f, 0.7f};
constexpr Rect kRoomBounds{-1.3f, 1.3f, -1.2f, 0.2f};

constexpr float kFirstIdleDelay = 1.2f;
constexpr float kBackToBedDelay = 0.5f;
constexpr float kTurnSeconds = 0.2f;

// Heading ranges (degrees about the vertical axis) that turn a pet in a corner back towards the middle.
struct Range {
    float min, max;
};
constexpr Range kHeadingA{90.0f, 145.0f};
constexpr Range kHeadingB{20.0f, 90.0f};
constexpr Range kHeadingC{-140.0f, -90.0f};
constexpr Range kHeadingD{-90.0f, -20.0f};

Range HeadingFor(bool inbed, float x, float z) {
    // The bed splits at z = 0, and z = 0 with x < 0 belongs to B, so only x >= 0 with z >= 0
    // reaches D. A pet at (-0.5, 0.3) gets A: 90 to 145 degrees points it towards +x and -z.
    if (inbed) {
        if (x < 0.0f && z > 0.0f) return kHeadingA;
        if (x < 0.0f && z <= 0.0f) return kHeadingB;
        if (x >= 0.0f && z < 0.0f) return kHeadingC;
        return kHeadingD;
    }
    // In a room the split sits at z = -0.4, and a pet exactly on it with x < 0 falls through to D.
    constexpr float split = -0.4f;
    if (x < 0.0f && z > split) return kHeadingA;
    if (x < 0.0f && z < split) return kHeadingB;
    if (x >= 0.0f && z < split) return kHeadingC;
    return kHeadingD;
}

bool Walks(int32_t action) {
    return action == 1 || action == 2 || action == 4 || action == 7;
}

}  // namespace

std::shared_ptr<Texture> AIPet::CoatTexture(std::string_view gene) {
    std::string path = "PetTexures/cat_";
    path += gene;
    return Resources::Load<Texture>(path);
}

void AIPet::Describe(TypeInfo<AIPet>& t) {
    // "auto" is a C++ keyword, so the member is auto_ while its described name stays "auto".
    t.Field("anim", &AIPet::anim)
        .Field("dealtime", &AIPet::dealtime)
        .Field("movespeed", &AIPet::movespeed)
        .Field("animType", &AIPet::animType)
        .Field("curType", &AIPet::curType)
        .Field("auto", &AIPet::auto_)
        .Field("forward", &AIPet::forward)
        .Field("inbed", &AIPet::inbed)
        .Field("ren", &AIPet::ren)
        .Field("babygen", &AIPet::babygen);
    t.Method("HideAuto", &AIPet::HideAuto).Method("BackToBed", &AIPet::BackToBed);
}

void AIPet::SetActionParameter(int32_t action, bool value) {
    if (!anim) return;
    // The longest int32_t, "-2147483648", takes 11 characters, so the conversion cannot fail.
    // to_chars writes no terminator, hence the view with an explicit length.
    char name[12];
    const auto r = std::to_chars(name, name + sizeof(name), action);
    anim->SetBool(std::string_view(name, size_t(r.ptr - name)), value);
}

void AIPet::Awake() {
    anim = GetComponent<Animator>();
    if (anim) {
        // "0" and every action's parameter: the first draw of an action then costs no allocation.
        anim->ReserveParameters(anim->parameters().size() + size_t(std::max(animType, 0)) + 1);
    } else {
        Log::Warning("AIPet on \"{}\": no Animator on the object; idle actions are not shown",
                     sceneObject().Path());
    }
    // This countdown stands still until auto_ is set.
    dealtime = 3.0f + Random::Range(0.0f, 1.0f);
    SetActionParameter(curType, true);
    movespeed = Random::Range(0.4f, 1.2f);
    Invoke(&AIPet::SetAuto, kFirstIdleDelay);
}

void AIPet::SetAuto() {
    auto_ = true;
    OneNewAnim();
}

void AIPet::OneNewAnim() {
    if (!auto_) return;
    const glm::vec3 p = transform().localPosition();
    const Range heading = HeadingFor(inbed, p.x, p.z);
    const float y = Random::Range(heading.min, heading.max);
    // The previous turn must end first, or two tweens could write the same rotation.
    turn_.Kill();
    turn_ = tween::LocalRotate(transform(), glm::vec3(0.0f, y, 0.0f), kTurnSeconds);
    movespeed = Random::Range(0.4f, 1.2f);
    // The old parameter goes false before the new one goes true: if the same action is drawn
    // twice, the reverse order would leave it off.
    if (curType != 0) SetActionParameter(curType, false);
    // The upper bound is left out, hence the + 1: animType 9 gives 1 to 9.
    curType = Random::Range(1, animType + 1);
    SetActionParameter(curType, true);
    forward = Walks(curType);
}

void AIPet::Update() {
    if (auto_) {
        dealtime -= Time::deltaTime();
        if (dealtime <= 0.0f) {
            dealtime = 3.0f + Random::Range(0.0f, 1.0f);
            OneNewAnim();
        }
    }
    // Runs after the draw, so a new action's speed and forward flag already count in this frame.
    LimtedRange();
}

void AIPet::LimtedRange() {
    if (!auto_) return;
    Transform& t = transform();
    const Rect& b = inbed ? kBedBounds : kRoomBounds;
    const glm::vec3 p = t.localPosition();
    glm::vec3 next(std::clamp(p.x, b.minX, b.maxX), 0.0f, std::clamp(p.z, b.minZ, b.maxZ));
    if (forward) {
        // One step along the pet's own forward axis, world distance movespeed * dt, expressed in the
        // parent's space (its rotation cancels out; its scale does not).
        glm::vec3 step = t.localRotation() * glm::vec3(0.0f, 0.0f, movespeed * Time::deltaTime());
        // Under a parent scaled by 2, a world step of 0.02 becomes 0.01 locally. An axis with zero
        // scale keeps its step undivided.
        if (const Transform* parent = t.parent()) {
            const glm::vec3 s = parent->lossyScale();
            step = glm::vec3(s.x != 0.0f ? step.x / s.x : step.x, s.y != 0.0f ? step.y / s.y : step.y,
                             s.z != 0.0f ? step.z / s.z : step.z);
        }
        next += step;
    }
    // A pet at rest inside its bounds lands where it stands; a write would still mark its parts moved.
    if (next != p) t.SetLocalPosition(next);
}

void AIPet::PaintTexture(std::shared_ptr<Texture> babytex, std::string gene) {
    // Stored before the check on ren, so the bed can still save the code of a pet that could not
    // be painted.
    babygen = std::move(gene);
    if (!ren) {
        Log::Warning("AIPet on \"{}\": no ren to paint the coat on", sceneObject().Path());
        return;
    }
    ren->material().mainTexture = std::move(babytex);
}

void AIPet::SetInBedAndPaint(std::shared_ptr<Texture> babytex, std::string gene) {
    PaintTexture(std::move(babytex), std::move(gene));
    inbed = true;
}

void AIPet::HideAuto() {
    // curType, forward and dealtime keep their values, so the countdown later resumes where it
    // stopped.
    SetActionParameter(curType, false);
    auto_ = false;
    // A pending SetAuto or BackRealAnim would otherwise raise auto_ again after this stop.
    CancelInvoke();
    turn_.Kill();
}

void AIPet::BackToBed() {
    // A SetAuto still pending from Awake is not cancelled: it then draws the first action while
    // the pet is already in bed mode.
    Invoke(&AIPet::BackRealAnim, kBackToBedDelay);
}

void AIPet::BackRealAnim() {
    // No action is drawn here; the next one comes when dealtime runs out or a pending SetAuto
    // fires.
    inbed = true;
    auto_ = true;
}

}  // namespace cattery
