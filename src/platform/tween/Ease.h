#pragma once
// Easing curves: map a tween's linear progress t in [0, 1] to the eased progress. The endpoints are
// exact for every curve (Evaluate(e, 0) == 0, Evaluate(e, 1) == 1), so a finished tween lands on its
// end value; Back and Elastic overshoot in between.
#include <cstdint>

namespace cattery {

enum class Ease : uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,  // the default of every tween
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// t outside [0, 1] is clamped.
float Evaluate(Ease e, float t);
const char* EaseName(Ease e);

}  // namespace cattery
