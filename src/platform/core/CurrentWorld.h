#pragma once
// The world current on this thread, as the layers below the world see it. The world
// (platform/app/World.h) holds the clock, the life table, the preference store, the resource store, the
// random state and the layer matrix; each layer reaches its own part through its facade (Time,
// PlayerPrefs, ...) and names the world only through this declaration, so no folder under the app
// includes the world.
namespace cattery {

class World;

// Never fails: a thread that has no world current gets a default world of its own, made on first use and
// destroyed when the thread ends. Defined with the world, in platform/app/World.cpp.
World& CurrentWorld();

}  // namespace cattery
