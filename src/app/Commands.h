#pragma once
#include "app/CommandLine.h"

namespace cattery {

// Each returns the process exit status: 0 done, 1 a failed load or store, 2 a wrong argument.
int RunSim(const Options& o);
int RunSave(const Options& o);

// The store as the dumps show it: {"store": {key: {"kind": ..., "value": ...}}}.
class PrefsStore;
std::string DumpState(const PrefsStore& store);

}  // namespace cattery
