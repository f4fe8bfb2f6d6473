#include "app/Startup.h"

#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"

namespace cattery {

std::unique_ptr<PrefsStore> OpenSave(const Options& o) {
    if (o.memory) return PrefsStore::OpenMemory();
    try {
        return PrefsStore::Open(o.save.empty() ? PrefsStore::DefaultPath() : o.save);
    } catch (const std::exception& e) {
        Log::Error("{}", e.what());
        return nullptr;
    }
}

bool LoadSceneOrReport(Engine& engine, const std::filesystem::path& scene) {
    try {
        engine.LoadScene(scene);
    } catch (const std::exception& e) {
        Log::Error("{}", e.what());
        return false;
    }
    return true;
}

bool LoadScriptOrReport(const Options& o, std::vector<ScriptEvent>& events) {
    if (o.script.empty()) return true;
    try {
        events = LoadScript(o.script);
    } catch (const ScriptError& e) {
        Log::Error("{}", e.what());
        return false;
    }
    return true;
}

bool OutputFileOrReport(const std::filesystem::path& file, const char* option) {
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_directory(file, ec)) return true;
    Log::Error("{} {}: is a folder, not a file", option, file.string());
    return false;
}

}  // namespace cattery
