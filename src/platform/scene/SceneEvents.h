#pragma once
// Named events of a scene. Game code says what just happened, by name, and nothing more:
//
//   SceneEvents::Raise(*this, "PetLanded");
//
// Scene data decides what follows: a SceneEventListener bound to the name runs its onRaised calls (a
// sound, an effect). A name nobody listens to costs one lookup and does nothing, so game code never
// needs to know whether anything is bound.
//
// Listeners count while active and enabled, in the order they became so. A raise works on a snapshot:
// a call may switch off, destroy or add listeners, or raise again; a listener switched off or destroyed
// before its turn is skipped, one added during the raise hears the next one. Raises nested deeper than
// kMaxDepth are refused with an error (a listener raising its own name, a data fault). Main thread only.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/scene/Event.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class Scene;

class SceneEvents {
public:
    static constexpr int kMaxDepth = 8;

    static void Raise(Scene& scene, std::string_view name);
    static void Raise(const Component& from, std::string_view name);
    // Active listeners of the name in the scene.
    static size_t ListenerCount(const Scene& scene, std::string_view name);
};

class SceneEventListener : public Component {
public:
    // Scene data: the name listened to, and what it runs.
    std::string event;
    Event onRaised;
    // Seconds from the raise to the calls; 0 runs them inside the raise. A delayed call belongs to the
    // listener's life: it still runs if the listener is switched off meanwhile, not if it is destroyed.
    float delay = 0.0f;

    void OnEnable() override;
    void OnDisable() override;

    // What a raise of `event` does: the calls now, or a delayed call of them.
    void Heard();

    static void Describe(TypeInfo<SceneEventListener>& t);

private:
    void Fire();
    bool listed_ = false;
};

}  // namespace cattery
