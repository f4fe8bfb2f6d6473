#include "platform/app/Engine.h"

#include "platform/prefs/PrefsStore.h"
#include "platform/scene/SceneLoader.h"

namespace cattery {

Engine::Engine(PrefsStore& store) : current_(world_), store_(store) {
    world_.prefs.store = &store_;
    scene_ = std::make_unique<Scene>();
    world_.runningScene = scene_.get();
    SceneLoader::RegisterResourceLoaders();
}

Engine::~Engine() {
    World::Scope scope(world_);
    // Objects go before the store is released, so nothing writes to a store that is gone.
    scene_.reset();
    store_.EndFrame();
    world_.prefs.store = nullptr;
}

void Engine::LoadScene(const std::filesystem::path& file) {
    World::Scope scope(world_);
    SceneLoader::LoadScene(*scene_, file);
    scene_->name = file.stem().string();
    // Writes made at creation belong to the first commit.
    store_.EndFrame();
}

void Engine::RunFrame(float dt) {
    World::Scope scope(world_);
    scene_->RunFrame(dt);
    store_.EndFrame();
}

}  // namespace cattery
