#pragma once
// Shows its object for a while and then hides it, for banners and notices that nothing else switches
// off. Each time the object is switched on it pops in (over popTime its graphics fade in and, when its
// RectTransform has a fixed size, the rectangle grows from popFrom of that size with a slight overshoot),
// holds for holdTime, fades every Graphic on the object and below it out over fadeTime and switches the
// object off. Switching it off and on again starts the show anew, however far it had got; switching it
// off stops the show and puts the authored look back. Times are seconds of scene time.
//
// The graphics and their authored alpha and size are taken each time the object is switched on.
#include <glm/glm.hpp>
#include <vector>

#include "platform/scene/TypeInfo.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace cattery {

class ShowAndFade : public Component {
public:
    float popTime = 0.15f;
    float popFrom = 0.8f;  // fraction of the authored size the pop-in starts from
    float holdTime = 2.5f;
    float fadeTime = 0.5f;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Playing the show (tests, debug views).
    bool showing() const { return show_.IsActive(); }

    static void Describe(TypeInfo<ShowAndFade>& t);

private:
    // alpha scales every graphic's authored alpha (clamped to 0..1); size scales the authored size.
    void Apply(float alpha, float size);

    struct Faded {
        Ref<Graphic> graphic;
        float alpha = 1.0f;
    };
    std::vector<Faded> graphics_;
    std::vector<Graphic*> found_;
    Ref<RectTransform> rect_;  // null when the rectangle stretches with its parent: no size pop
    glm::vec2 size_{0.0f};
    SequenceHandle show_;
};

}  // namespace cattery
