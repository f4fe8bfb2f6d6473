#pragma once
// The frame driver shared by the headless runner and the desktop loop: one world, one scene, one store.
// A frame is the scene's frame followed by the store commit of that frame's writes. The engine's world is
// current on the thread that made the engine for the engine's life, and during each of its frames
// wherever they run, so several engines can run in one process (one thread each at a time).
#include <filesystem>
#include <memory>

#include "platform/app/World.h"
#include "platform/scene/Scene.h"

namespace cattery {

class PrefsStore;

class Engine {
public:
    // The store must outlive the engine; it becomes the store PlayerPrefs forwards to in its world.
    explicit Engine(PrefsStore& store);
    // On the thread that made it.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    World& world() { return world_; }
    Scene& scene() { return *scene_; }
    PrefsStore& store() { return store_; }

    // Loads a scene file into the (empty) scene; throws the loader's error.
    void LoadScene(const std::filesystem::path& file);
    void RunFrame(float dt);

private:
    World world_;
    World::Scope current_;
    PrefsStore& store_;
    std::unique_ptr<Scene> scene_;
};

}  // namespace cattery
