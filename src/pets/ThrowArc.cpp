#include "pets/ThrowArc.h"

#include <algorithm>

#include "platform/scene/SceneObject.h"
#include "platform/tween/Tween.h"

namespace cattery {

glm::vec3 ThrowArc::Throw(const glm::vec3& start, const glm::vec3& end, float height, float t) {
    const float c = std::clamp(t, 0.0f, 1.0f);
    const float bump = (height * t - height * t * t) * 4.0f;
    // Weighted form rather than start + (end - start) * c: it lands on the end point to the last bit.
    const glm::vec3 line = start * (1.0f - c) + end * c;
    return {line.x, bump + line.y, line.z};
}

void ThrowArc::ThrowAnim(SceneObject& pet, const glm::vec3& ta, float ratet) const {
    Transform& t = pet.transform();
    const float duration = std::max(ratet, 0.0f);
    tween::Scale(t, 1.0f, duration);

    // The hop record lives in the float tween's callback; the tween is bound to the pet, so the
    // transform pointer is never used after the pet is gone. Plain floats: the callback must move
    // without throwing, which glm's vectors do not promise.
    struct Hop {
        Transform* pet;
        float p1[3];
        float ta[3];
        float h;
        ThrowSpace space;
    };
    const glm::vec3 p1 = space == ThrowSpace::World ? t.position() : t.localPosition();
    const Hop hop{&t, {p1.x, p1.y, p1.z}, {ta.x, ta.y, ta.z}, height, space};
    tween::Float(pet, 0.0f, 1.0f, duration, [hop](float v) {
        const glm::vec3 p =
            Throw({hop.p1[0], hop.p1[1], hop.p1[2]}, {hop.ta[0], hop.ta[1], hop.ta[2]}, hop.h, v);
        if (hop.space == ThrowSpace::World)
            hop.pet->SetPosition(p);
        else
            hop.pet->SetLocalPosition(p);
    }).SetEase(Ease::Linear);
}

}  // namespace cattery
