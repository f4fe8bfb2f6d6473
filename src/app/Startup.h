#pragma once
// What the commands that run the game (play, sim, shot) do before their first frame, each step
// logging its own failure so that the command only returns its exit status.
#include <filesystem>
#include <memory>
#include <vector>

#include "app/CommandLine.h"
#include "app/Script.h"

namespace cattery {

class Engine;
class PrefsStore;
class ScriptPlayer;
class ScriptTarget;

// The store the options name: a memory store for --memory, else --save or the default file. Null after
// logging why it cannot be opened (damaged files are moved aside and do not count).
std::unique_ptr<PrefsStore> OpenSave(const Options& o);

// Readies the engine's world for the options and loads their scene (the main scene by default): --assets
// searched first, every type registered, the generator seeded with --seed. False after logging the
// loader's message.
bool StartScene(Engine& engine, const Options& o);

// Waits for the store's last writes to reach the disk; false after logging that they did not.
bool FlushOrReport(PrefsStore& store);

// The --script events, none without one; false after logging what is wrong with the file.
bool LoadScriptOrReport(const Options& o, std::vector<ScriptEvent>& events);

// Runs `frames` frames of `dt` seconds, each after the script's input due by its time. False after
// logging a script event that stopped the run (a tap that could not be made); the frames before it ran.
bool RunScriptedFrames(Engine& engine, ScriptPlayer& script, ScriptTarget& target, int64_t frames, float dt);

// False after logging when `file`, which a run writes at its end (--dump, --out), names a folder:
// said before the run, not after it.
bool OutputFileOrReport(const std::filesystem::path& file, const char* option);

}  // namespace cattery
