#pragma once
// The frame driver shared by the headless runner and the desktop loop: one scene, one store.
// A frame is the scene's frame followed by the store commit of that frame's writes.
#include <filesystem>
#include <memory>

#include "platform/scene/Scene.h"

namespace cattery {

class PrefsStore;

class Engine {
public:
    // The store must outlive the engine; it becomes the store PlayerPrefs forwards to.
    explicit Engine(PrefsStore& store);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Scene& scene() { return *scene_; }
    PrefsStore& store() { return store_; }

    // Loads a scene file into the (empty) scene; throws the loader's error.
    void LoadScene(const std::filesystem::path& file);
    void RunFrame(float dt);

private:
    PrefsStore& store_;
    std::unique_ptr<Scene> scene_;
};

}  // namespace cattery
