#include <cstdio>
#include <fmt/format.h>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/Commands.h"
#include "app/Registration.h"
#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/random/Random.h"

namespace cattery {

std::string DumpState(const PrefsStore& store) {
    nlohmann::ordered_json out;
    out["store"] = nlohmann::ordered_json::parse(store.DumpJson());
    return out.dump(2) + "\n";
}

namespace {

std::unique_ptr<PrefsStore> OpenStore(const Options& o) {
    if (o.memory) return PrefsStore::OpenMemory();
    return PrefsStore::Open(o.save.empty() ? PrefsStore::DefaultPath() : o.save);
}

}  // namespace

int RunSim(const Options& o) {
    RegisterAllTypes();
    Random::InitState(o.seed);
    std::unique_ptr<PrefsStore> store;
    try {
        store = OpenStore(o);
    } catch (const std::exception& e) {
        Log::Error("{}", e.what());
        return 1;
    }
    const std::filesystem::path scenePath = o.scene.empty() ? MainScenePath() : o.scene;
    {
        Engine engine(*store);
        try {
            engine.LoadScene(scenePath);
        } catch (const std::exception& e) {
            Log::Error("{}", e.what());
            return 1;
        }
        const int64_t frames = SimFrames(o);
        const float dt = static_cast<float>(1.0 / o.fps);
        for (int64_t f = 0; f < frames; ++f) engine.RunFrame(dt);
    }
    if (!store->Flush()) {
        Log::Error("the save store could not commit its last writes: {}", store->Path().string());
        return 1;
    }
    if (!o.dump.empty()) {
        std::ofstream out(o.dump, std::ios::binary);
        out << DumpState(*store);
        if (!out) {
            Log::Error("could not write the dump to {}", o.dump.string());
            return 1;
        }
    }
    return 0;
}

}  // namespace cattery
