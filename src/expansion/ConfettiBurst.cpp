/*
 * Launches every child as a tweened piece when the object is enabled. Heading, reach and tumble
 * are drawn once per piece, then one sequence carries it up and down, so the component keeps no
 * state between bursts.
 */
#include "expansion/ConfettiBurst.h"

#include <cmath>

#include "platform/random/Random.h"
#include "platform/scene/SceneObject.h"
#include "platform/tween/Tween.h"

namespace cattery {

void ConfettiBurst::OnEnable() {
    const auto& pieces = transform().children();
    // Zero when there are no children, but then the loop that divides by it never runs.
    const float n = static_cast<float>(pieces.size());
    const float rise = duration * 0.35f;
    const float fall = duration - rise;
    for (size_t i = 0; i < pieces.size(); ++i) {
        Transform& p = *pieces[i];
        tween::Kill(p);  // a second switch-on starts the burst over
        p.SetLocalPosition({0.0f, 0.3f, 0.0f});
        p.SetLocalScale(glm::vec3(0.0f));
        // Headings spread round the circle, each jittered inside its own slice.
        const float a = 6.2831853f * (static_cast<float>(i) + Random::Range(0.0f, 0.7f)) / n;
        // With 4 pieces, piece 1 heads between 90 and 153 degrees and piece 2 starts at 180: the
        // 0.7 cap keeps neighbours apart.
        const glm::vec2 dir(std::cos(a), std::sin(a));
        const float out = spread * Random::Range(0.6f, 1.0f);
        const float up = height * Random::Range(0.7f, 1.0f);
        const glm::vec3 tumble(Random::Range(-170.0f, 170.0f), Random::Range(-170.0f, 170.0f),
                               Random::Range(-170.0f, 170.0f));
        // With duration 1.1 the rise takes 0.385 s and the fall 0.715 s. A piece is 55% of the way
        // out at its peak and has grown to full size halfway through the rise.
        tween::Sequence(p.sceneObject())
            .Append(tween::LocalMove(p, {dir.x * out * 0.55f, up, dir.y * out * 0.55f}, rise))
            .Join(tween::Scale(p, 1.0f, rise * 0.5f).SetEase(Ease::OutBack))
            .Join(tween::LocalRotate(p, tumble, rise))
            .Append(tween::LocalMove(p, {dir.x * out, 0.05f, dir.y * out}, fall).SetEase(Ease::InQuad))
            .Join(tween::LocalRotate(p, -tumble, fall).SetEase(Ease::Linear))
            .Join(tween::Scale(p, 0.0f, fall).SetEase(Ease::InCubic));
    }
}

void ConfettiBurst::Describe(TypeInfo<ConfettiBurst>& t) {
    t.Field("height", &ConfettiBurst::height)
        .Field("spread", &ConfettiBurst::spread)
        .Field("duration", &ConfettiBurst::duration);
}

}  // namespace cattery
