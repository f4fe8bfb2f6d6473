/*
 * Shows the player to the crowd simulation as an agent moved from outside, and keeps a proposed
 * step out of the other agents' bodies. Update derives the velocity from the change of position
 * since the last frame and reports it; Clip only computes a corrected position and leaves applying
 * it to its caller. Both work on the floor plane, ignoring height.
 */
#include "player/PlayerAvoidance.h"

#include "platform/nav/RVOController.h"
#include "platform/nav/RVOSimulator.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Time.h"

namespace cattery {

void PlayerAvoidance::Awake() {
    controller = GetComponent<RVOController>();
    if (!controller) {
        controller = sceneObject().AddComponent<RVOController>();
        // Only a newly added controller takes this radius; one already present keeps its own.
        controller->radius = radius;
    }
    controller->external = true;
    last_ = transform().position();
    haveLast_ = true;
}

void PlayerAvoidance::Update() {
    const glm::vec3 pos = transform().position();
    const float dt = Time::deltaTime();
    glm::vec3 v(0.0f);
    // A frame with no elapsed time reports zero velocity instead of dividing by 0.
    if (haveLast_ && dt > 0.0f) v = (pos - last_) / dt;
    v.y = 0.0f;
    last_ = pos;
    haveLast_ = true;
    if (RVOController* c = controller.get()) {
        // Aims one second ahead at the present speed; standing still gives the own position and
        // speed 0.
        c->SetTarget(pos + v, glm::length(v), glm::length(v));
        c->SetExternalVelocity(v);
    }
}

glm::vec3 PlayerAvoidance::Clip(const glm::vec3& from, const glm::vec3& to) const {
    const RVOSimulator* sim = RVOSimulator::Find(scene());
    if (!sim) return to;
    glm::vec2 p(to.x, to.z);
    const glm::vec2 start(from.x, from.z);
    const RVOController* self = controller.get();
    // Twice round: sliding off one body may push into a neighbour.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < sim->agentCount(); ++i) {
            const RVOController* a = sim->agent(i);
            if (a == self || a->external) continue;
            const glm::vec3 ap = a->transform().position();
            const glm::vec2 o(ap.x, ap.z);
            const float reach = radius + a->radius;
            const glm::vec2 d = p - o;
            const float dist = glm::length(d);
            if (dist >= reach) continue;
            const float startDist = glm::length(start - o);
            if (startDist < reach) {
                // Already inside: no deeper than it was.
                if (dist < startDist) {
                    const glm::vec2 n = startDist > 1e-5f ? (start - o) / startDist : glm::vec2(1.0f, 0.0f);
                    p = o + n * startDist;
                }
                continue;
            }
            // startDist is at least reach here, and reach is above 0, so the fallback division is
            // sound.
            const glm::vec2 n = dist > 1e-5f ? d / dist : (start - o) / startDist;
            // With a reach of 1 and the body at the origin, a step ending at (0.6, 0) is pushed
            // out to (1, 0).
            p = o + n * reach;
        }
    }
    return {p.x, to.y, p.y};
}

void PlayerAvoidance::Describe(TypeInfo<PlayerAvoidance>& t) {
    t.Field("controller", &PlayerAvoidance::controller).Field("radius", &PlayerAvoidance::radius);
}

}  // namespace cattery
