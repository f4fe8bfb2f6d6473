#pragma once
#include <glm/glm.hpp>
#include <string>

#include "app/CommandLine.h"

namespace cattery {

// Each returns the process exit status: 0 done, 1 a failed load or store, 2 a wrong argument.
int RunSim(const Options& o);
int RunSave(const Options& o);

// The end state as the dumps show it: {"store": {key: {"kind": ..., "value": ...}}, "player": {...}}.
// The player's entry is there when the scene has one: world position and heading in degrees.
class PrefsStore;
struct PlayerPose {
    glm::vec3 position;
    float heading;
};
std::string DumpState(const PrefsStore& store, const PlayerPose* player = nullptr);

}  // namespace cattery
