#pragma once
#include <string>

#include "app/CommandLine.h"
#include "app/SceneDump.h"

namespace cattery {

// Each returns the process exit status: 0 done, 1 a failed load or store, 2 a wrong argument.
int RunSim(const Options& o);
int RunSave(const Options& o);

// The end state as the dumps show it: {"store": {key: {"kind": ..., "value": ...}}}, and with a scene
// "player" (when it has one: world position and heading in degrees), "money" (the stored text, null
// when there is none) and the scene's state (SceneDump).
class PrefsStore;
std::string DumpState(const PrefsStore& store, const SceneDump* scene = nullptr);

}  // namespace cattery
