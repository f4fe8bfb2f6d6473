#pragma once
// One procedural clip of a character model, authored as a component on the Animator's object. While
// the named bool parameter is true, the clip moves one part (a descendant of the Animator's object) by
// a sine wave around the part's rest pose:
//   wave = amplitude * sin(2 pi (frequency * clock + phase)), clock in seconds scaled by Animator::speed
//   bob     moves along the local axis by wave (units)
//   hop     moves along the local axis by |wave| (always to the same side: a hop off the ground)
//   swing   turns about the local axis by wave (degrees)
//   spin    turns about the local axis at amplitude * frequency degrees a second; once the parameter
//           goes false it finishes its turn and stops at rest
//   squash  stretches along the axis by 1 + wave and shrinks across it by 1 - wave / 2 (wave as a fraction)
//   slide   moves an interface element (a part with a RectTransform) along the axis's x and y by wave
//           canvas units
// A held pose is a clip with frequency 0 and phase 0.25 (the wave stays at +amplitude).
// The Animator copies these values when it collects its clips (Start, RefreshClips).
#include <glm/glm.hpp>
#include <string>

#include "platform/scene/TypeInfo.h"

namespace cattery {

class AnimClip : public Component {
public:
    std::string parameter;
    Ref<Transform> part;
    std::string kind = "swing";
    glm::vec3 axis{1.0f, 0.0f, 0.0f};
    float amplitude = 0.0f;
    float frequency = 1.0f;  // cycles per second at speed 1
    float phase = 0.0f;      // in cycles

    static void Describe(TypeInfo<AnimClip>& t);
};

}  // namespace cattery
