/*
 * Runs an endless hop, rest and turn loop as a routine launched from Start; tweens move the
 * transform while the routine waits out their lengths.
 */
#include "demo/DemoHopper.h"

#include "platform/tween/Tween.h"

namespace cattery {

void DemoHopper::Describe(TypeInfo<DemoHopper>& t) {
    t.Field("hopHeight", &DemoHopper::hopHeight)
        .Field("hopTime", &DemoHopper::hopTime)
        .Field("restTime", &DemoHopper::restTime)
        .Field("turnDegrees", &DemoHopper::turnDegrees)
        .Field("lookTarget", &DemoHopper::lookTarget);
}

void DemoHopper::Start() {
    StartRoutine(Hop());
}

void DemoHopper::OnDisable() {
    tween::Kill(transform());
}

Routine DemoHopper::Hop() {
    // The height is read once, before the first hop, so each landing aims at the same level and
    // the hops cannot drift upwards.
    const float baseY = transform().localPosition().y;
    // With the default times one cycle takes 0.3 + 0.6 + 0.25 = 1.15 s.
    for (;;) {
        tween::Sequence(*this)
            .Append(tween::LocalMoveY(transform(), baseY + hopHeight, hopTime * 0.5f))
            .Append(tween::LocalMoveY(transform(), baseY, hopTime * 0.5f).SetEase(Ease::InQuad))
            .Join(tween::Scale(transform(), glm::vec3(1.1f, 0.9f, 1.1f), hopTime * 0.5f));
        co_await Wait(hopTime);
        tween::Scale(transform(), 1.0f, 0.1f);
        ++hops;
        co_await Wait(restTime);
        // Tested anew each cycle, so a target cleared during play falls back to the fixed turn.
        if (lookTarget) {
            tween::LookAt(transform(), lookTarget->position(), 0.25f);
        } else {
            const glm::vec3 e = transform().localEulerAngles();
            tween::LocalRotate(transform(), e + glm::vec3(0, turnDegrees, 0), 0.25f).SetEase(Ease::Linear);
        }
        co_await Wait(0.25f);
    }
}

}  // namespace cattery
