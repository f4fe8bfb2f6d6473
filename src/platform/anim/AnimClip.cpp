/*
 * Registers the clip's seven authored values by name; the motion itself is worked out by the
 * Animator from its copies.
 */
#include "platform/anim/AnimClip.h"

namespace cattery {

void AnimClip::Describe(TypeInfo<AnimClip>& t) {
    t.Field("parameter", &AnimClip::parameter)
        .Field("part", &AnimClip::part)
        .Field("kind", &AnimClip::kind)
        .Field("axis", &AnimClip::axis)
        .Field("amplitude", &AnimClip::amplitude)
        .Field("frequency", &AnimClip::frequency)
        .Field("phase", &AnimClip::phase);
}

}  // namespace cattery
