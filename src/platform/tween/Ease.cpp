/*
 * Computes easing curves as pure functions of progress. Evaluate settles the two ends first, so
 * the formulas run only for t strictly between 0 and 1, and then picks one by enumerator. Apart
 * from InOutSine, the in-out curves join two pieces at t = 0.5, and the bounce curves are all
 * built from OutBounce by mirroring and scaling.
 */
#include "platform/tween/Ease.h"

#include <cmath>
#include <numbers>

namespace cattery {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;
// InOutBack draws each half at half height, so it needs this larger constant, about 2.595, to
// overshoot by the same tenth that InBack and OutBack reach with kBack.
constexpr float kBackInOut = kBack * 1.525f;

// Four parabolas of equal curvature that meet at height 1, at t = 1/d, 2/d and 2.5/d, with the
// last one ending there at t = 1. Subtracting an arc's middle centres it on its lowest point. For
// t = 0.5 the second arc applies: t becomes about -0.04545, and n * t * t + 0.75 gives 0.765625.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

}  // namespace

// A NaN t fails the first comparison and returns 0, so it never reaches a curve.
float Evaluate(Ease e, float t) {
    // The guards make the endpoints exact whatever the curve's rounding.
    if (!(t > 0.0f)) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    // The out curves are the in curves run backwards, 1 - in(u): OutQuad at t = 0.25 gives 1 -
    // 0.75 * 0.75 = 0.4375.
    const float u = 1.0f - t;
    switch (e) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1.0f - std::cos(t * kPi * 0.5f);
        case Ease::OutSine:
            return std::sin(t * kPi * 0.5f);
        case Ease::InOutSine:
            return 0.5f * (1.0f - std::cos(t * kPi));
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1.0f - u * u;
        case Ease::InOutQuad:
            // The factor 2 brings both halves to 0.5 at the middle; the higher powers need 4, 8
            // and 16 for the same reason.
            return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * u * u;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1.0f - u * u * u;
        case Ease::InOutCubic:
            return t < 0.5f ? 4.0f * t * t * t : 1.0f - 4.0f * u * u * u;
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart:
            return 1.0f - u * u * u * u;
        case Ease::InOutQuart:
            return t < 0.5f ? 8.0f * t * t * t * t : 1.0f - 8.0f * u * u * u * u;
        case Ease::InQuint:
            return t * t * t * t * t;
        case Ease::OutQuint:
            return 1.0f - u * u * u * u * u;
        case Ease::InOutQuint:
            return t < 0.5f ? 16.0f * t * t * t * t * t : 1.0f - 16.0f * u * u * u * u * u;
        case Ease::InExpo:
            // Tends to 2^-10, not 0, as t nears 0; the exact 0 comes from the guard above.
            return std::exp2(10.0f * t - 10.0f);
        case Ease::OutExpo:
            return 1.0f - std::exp2(-10.0f * t);
        case Ease::InOutExpo:
            return t < 0.5f ? 0.5f * std::exp2(20.0f * t - 10.0f)
                            : 1.0f - 0.5f * std::exp2(-20.0f * t + 10.0f);
        case Ease::InCirc:
            return 1.0f - std::sqrt(1.0f - t * t);
        case Ease::OutCirc:
            return std::sqrt(1.0f - u * u);
        case Ease::InOutCirc:
            return t < 0.5f ? 0.5f * (1.0f - std::sqrt(1.0f - 4.0f * t * t))
                            : 0.5f * (1.0f + std::sqrt(1.0f - 4.0f * u * u));
        case Ease::InBack:
            return t * t * ((kBack + 1.0f) * t - kBack);
        case Ease::OutBack:
            return 1.0f - u * u * ((kBack + 1.0f) * u - kBack);
        case Ease::InOutBack: {
            if (t < 0.5f) {
                const float s = 2.0f * t;
                return 0.5f * s * s * ((kBackInOut + 1.0f) * s - kBackInOut);
            }
            const float s = 2.0f * u;
            return 1.0f - 0.5f * s * s * ((kBackInOut + 1.0f) * s - kBackInOut);
        }
        case Ease::InElastic:
            // The 10.75 offset makes the sine -1 at t = 1, so with the leading minus the curve
            // arrives at 1.
            return -std::exp2(10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * (2.0f * kPi / 3.0f));
        case Ease::OutElastic:
            return std::exp2(-10.0f * t) * std::sin((10.0f * t - 0.75f) * (2.0f * kPi / 3.0f)) + 1.0f;
        case Ease::InOutElastic: {
            constexpr float c = 2.0f * kPi / 4.5f;
            // At t = 0.5 the sine's argument is -1.125 * c = -pi/2, so both halves give 0.5 there.
            if (t < 0.5f) return -0.5f * std::exp2(20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * c);
            return 0.5f * std::exp2(-20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * c) + 1.0f;
        }
        case Ease::InBounce:
            return 1.0f - OutBounce(u);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            // Each half stretches its share of t to the full range: t = 0.25 gives 0.5 * (1 -
            // OutBounce(0.5)) = 0.1171875.
            return t < 0.5f ? 0.5f * (1.0f - OutBounce(1.0f - 2.0f * t))
                            : 0.5f * (1.0f + OutBounce(2.0f * t - 1.0f));
    }
    // Reached only by a value outside the enumerators, which then behaves as Linear.
    return t;
}

const char* EaseName(Ease e) {
    // Indexed by enumerator value, so the names must follow the enum's order. A name left out
    // would still compile and leave a null entry at the end.
    static constexpr const char* kNames[kEaseCount] = {
        "Linear",    "InSine",     "OutSine",     "InOutSine", "InQuad",    "OutQuad",    "InOutQuad",
        "InCubic",   "OutCubic",   "InOutCubic",  "InQuart",   "OutQuart",  "InOutQuart", "InQuint",
        "OutQuint",  "InOutQuint", "InExpo",      "OutExpo",   "InOutExpo", "InCirc",     "OutCirc",
        "InOutCirc", "InBack",     "OutBack",     "InOutBack", "InElastic", "OutElastic", "InOutElastic",
        "InBounce",  "OutBounce",  "InOutBounce",
    };
    const int i = static_cast<int>(e);
    return i >= 0 && i < kEaseCount ? kNames[i] : "?";
}

}  // namespace cattery
