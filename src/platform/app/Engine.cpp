#include "platform/app/Engine.h"

#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/SceneLoader.h"
#include "platform/time/Time.h"

namespace cattery {

Engine::Engine(PrefsStore& store) : store_(store), scene_(std::make_unique<Scene>()) {
    PlayerPrefs::SetStore(&store_);
    Scene::SetCurrent(scene_.get());
    Time::Reset();
    SceneLoader::RegisterResourceLoaders();
}

Engine::~Engine() {
    // Objects go before the store is released, so nothing writes to a store that is gone.
    scene_.reset();
    store_.EndFrame();
    if (PlayerPrefs::Store() == &store_) PlayerPrefs::SetStore(nullptr);
}

void Engine::LoadScene(const std::filesystem::path& file) {
    SceneLoader::LoadScene(*scene_, file);
    scene_->name = file.stem().string();
    // Writes made at creation belong to the first commit.
    store_.EndFrame();
}

void Engine::RunFrame(float dt) {
    scene_->RunFrame(dt);
    store_.EndFrame();
}

}  // namespace cattery
