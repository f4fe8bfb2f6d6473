#include <fmt/format.h>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/Commands.h"
#include "app/Script.h"
#include "app/ScriptedInput.h"
#include "app/Startup.h"
#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"

namespace cattery {

std::string DumpState(const PrefsStore& store, const SceneDump* scene) {
    nlohmann::ordered_json out;
    out["store"] = nlohmann::ordered_json::parse(store.DumpJson());
    if (scene) {
        if (scene->player) {
            out["player"]["position"] = {scene->player->position.x, scene->player->position.y,
                                         scene->player->position.z};
            out["player"]["heading"] = scene->player->heading;
        }
        const PrefValue* money = store.Find("Money");
        out["money"] = money && money->kind == PrefKind::Text ? nlohmann::ordered_json(money->text)
                                                              : nlohmann::ordered_json(nullptr);
        nlohmann::ordered_json state = nlohmann::ordered_json::parse(scene->state);
        for (auto& [key, value] : state.items())
            out[key] = std::move(value);
    }
    return out.dump(2) + "\n";
}

int RunSim(const Options& o) {
    if (!OutputFileOrReport(o.dump, "--dump")) return 1;
    std::unique_ptr<PrefsStore> store = OpenSave(o);
    if (!store) return 1;
    std::vector<ScriptEvent> events;
    if (!LoadScriptOrReport(o, events)) return 1;
    std::optional<SceneDump> scene;
    bool ran = false;
    {
        Engine engine(*store);
        if (!StartScene(engine, o)) return 1;
        ScriptPlayer script(std::move(events), o.script.string());
        ScriptedInput input(engine.scene(), glm::vec2(o.width, o.height));
        ran = RunScriptedFrames(engine, script, input, SimFrames(o), static_cast<float>(1.0 / o.fps));
        // The scene is read before it is torn down; the store after, once teardown's writes are in.
        if (ran && !o.dump.empty()) scene = DumpScene(engine.scene(), *store);
    }
    // A run stopped by its script still keeps what it wrote.
    if (!FlushOrReport(*store) || !ran) return 1;
    if (!o.dump.empty()) {
        std::ofstream out(o.dump, std::ios::binary);
        out << DumpState(*store, &*scene);
        if (!out) {
            Log::Error("could not write the dump to {}", o.dump.string());
            return 1;
        }
    }
    return 0;
}

}  // namespace cattery
