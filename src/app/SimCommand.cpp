#include <fmt/format.h>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/Commands.h"
#include "app/PlayerInput.h"
#include "app/Script.h"
#include "app/Startup.h"
#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/time/Time.h"
#include "player/PlayerController.h"

namespace cattery {

std::string DumpState(const PrefsStore& store, const PlayerPose* player) {
    nlohmann::ordered_json out;
    out["store"] = nlohmann::ordered_json::parse(store.DumpJson());
    if (player) {
        out["player"]["position"] = {player->position.x, player->position.y, player->position.z};
        out["player"]["heading"] = player->heading;
    }
    return out.dump(2) + "\n";
}

int RunSim(const Options& o) {
    if (!OutputFileOrReport(o.dump, "--dump")) return 1;
    std::unique_ptr<PrefsStore> store = OpenSave(o);
    if (!store) return 1;
    std::vector<ScriptEvent> events;
    if (!LoadScriptOrReport(o, events)) return 1;
    std::optional<PlayerPose> pose;
    {
        Engine engine(*store);
        if (!StartScene(engine, o)) return 1;
        const int64_t frames = SimFrames(o);
        const float dt = static_cast<float>(1.0 / o.fps);
        ScriptPlayer script(std::move(events));
        PlayerInputFor<PlayerController> player;
        for (int64_t f = 0; f < frames; ++f) {
            // Input for a frame arrives before it runs, as the joystick's does.
            script.Deliver(Time::frameTime() + dt, player);
            engine.RunFrame(dt);
        }
        if (PlayerController::instance) {
            const Transform& t = PlayerController::instance->transform();
            pose = PlayerPose{t.position(), t.eulerAngles().y};
        }
    }
    if (!FlushOrReport(*store)) return 1;
    if (!o.dump.empty()) {
        std::ofstream out(o.dump, std::ios::binary);
        out << DumpState(*store, pose ? &*pose : nullptr);
        if (!out) {
            Log::Error("could not write the dump to {}", o.dump.string());
            return 1;
        }
    }
    return 0;
}

}  // namespace cattery
