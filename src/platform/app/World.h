#pragma once
// One game's world, as a physics engine's world object or an engine context gives its users: the clock,
// the life table, the preference store, the resource store, the random state, the layer matrix, the
// device bridge and the running scene, plus the per-world state of other subsystems (WorldLocal). Engine owns
// one; Time, PlayerPrefs, Resources, Random and Physics are static facades over the world current on the
// calling thread, so the game's code keeps its names and several games can run in one process: one after the
// other, or side by side on their own threads. A world is used by one thread at a time.
//
// Each part sits in its own subsystem and is reached there through a thread-local pointer that a Scope
// sets, so the hot reads (Time::deltaTime(), a Ref test) stay one thread-local load away and no subsystem
// includes this header.
#include "platform/core/Object.h"
#include "platform/core/WorldLocal.h"
#include "platform/device/JavaDevice.h"
#include "platform/physics/Physics.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/random/Random.h"
#include "platform/resources/Resources.h"
#include "platform/time/Clock.h"

namespace cattery {

class Scene;

class World {
public:
    // A fresh world: frame 0 at time 0, the generator seeded with 0, no preference store, the build's
    // search paths and every registered resource seed, every layer pair colliding, the device's own
    // recorder.
    World();
    // Tears down its resources and locals with itself current; every scene made in it must be gone.
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Declared first, destroyed last: whatever holds objects (cached templates) goes before it.
    LifeTable lives;
    Clock clock;
    Generator random;
    PrefsSlot prefs;
    LayerMatrix layers;
    JavaDevice device;
    Scene* runningScene = nullptr;
    WorldLocals locals;
    ResourceStore resources;

    // The world current on this thread; a thread that has none gets a default world of its own.
    static World& Current();

    // Makes a world current on this thread for the scope's life, then hands back to the one before.
    // Scopes nest; one ended out of order (two engines destroyed in the order they were made) is taken
    // out of the chain, and the current world is always that of the latest scope still alive. A scope is
    // made and ended on one thread.
    class Scope {
    public:
        explicit Scope(World& world);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        friend World& CurrentWorld();
        World* world_;
        Scope* below_;
    };
};

}  // namespace cattery
