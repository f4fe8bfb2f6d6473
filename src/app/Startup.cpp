/*
 * Holds the steps the commands share around a game: opening the save, loading the scene, feeding a
 * script frame by frame, and committing the store. Failures they expect are logged and come back
 * as null or false, so a caller only has to stop. The store must outlive the engine built on it,
 * and FlushOrReport belongs after that engine is destroyed, once teardown's writes are in.
 */
#include "app/Startup.h"

#include "app/Registration.h"
#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/nav/NavMesh.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/random/Random.h"
#include "platform/resources/Resources.h"
#include "platform/time/Time.h"

namespace cattery {

std::unique_ptr<PrefsStore> OpenSave(const Options& o) {
    // Returns before the tile cache is set, so a game in memory names no tile file.
    if (o.memory) return PrefsStore::OpenMemory();
    const std::filesystem::path file = o.save.empty() ? PrefsStore::DefaultPath() : o.save;
    // The navmesh's tiles live beside the save they were built for.
    std::filesystem::path tiles = file;
    // Appends to the file name and adds no folder: shop.db becomes shop.db.navtiles.
    tiles += ".navtiles";
    NavMesh::SetTileCacheFile(tiles);
    try {
        return PrefsStore::Open(file);
    } catch (const std::exception& e) {
        Log::Error("{}", e.what());
        return nullptr;
    }
}

bool StartScene(Engine& engine, const Options& o) {
    // The main scene's place comes from the first search path: found before --assets joins them.
    const std::filesystem::path scene = o.scene.empty() ? MainScenePath() : o.scene;
    if (!o.assets.empty()) {
        std::vector<std::filesystem::path> roots = Resources::SearchPaths();
        roots.insert(roots.begin(), o.assets);
        Resources::SetSearchPaths(std::move(roots));
    }
    RegisterAllTypes();
    // Seeded before the load, so random draws made while loading also follow from the seed.
    Random::InitState(o.seed);
    try {
        engine.LoadScene(scene);
    } catch (const std::exception& e) {
        Log::Error("{}", e.what());
        return false;
    }
    return true;
}

bool FlushOrReport(PrefsStore& store) {
    if (store.Flush()) return true;
    Log::Error("the save store could not commit its last writes: {}", store.Path().string());
    return false;
}

bool LoadScriptOrReport(const Options& o, std::vector<ScriptEvent>& events) {
    // No script is a success that leaves `events` as it was, so the run simply has no scripted
    // input.
    if (o.script.empty()) return true;
    try {
        events = LoadScript(o.script);
    } catch (const ScriptError& e) {
        Log::Error("{}", e.what());
        return false;
    }
    return true;
}

// Only a ScriptError ends the run with false; other exceptions pass to the caller. Zero frames run
// nothing and succeed.
bool RunScriptedFrames(Engine& engine, ScriptPlayer& script, ScriptTarget& target, int64_t frames, float dt) {
    try {
        for (int64_t f = 0; f < frames; ++f) {
            // Input for a frame arrives before it runs, as the joystick's does.
            script.Deliver(Time::frameTime() + dt, target);
            engine.RunFrame(dt);
        }
    } catch (const ScriptError& e) {
        Log::Error("{}", e.what());
        return false;
    }
    return true;
}

bool OutputFileOrReport(const std::filesystem::path& file, const char* option) {
    std::error_code ec;
    // The error code keeps a path that does not exist from throwing; it passes here, as does an
    // option not given.
    if (file.empty() || !std::filesystem::is_directory(file, ec)) return true;
    Log::Error("{} {}: is a folder, not a file", option, file.string());
    return false;
}

}  // namespace cattery
