#pragma once
// The sound output: one SDL_mixer device, opened only when the desktop app asks for it. Headless runs
// never open it; audio sources then only keep their records. When no device opens (no sound hardware,
// a server without audio), one info line says so and the game runs silent. Main thread only, except for
// the probe OpenInBackground starts: SDL's audio start and the mixer's open run on a thread of their own
// (finding out that there is no sound card can take a tenth of a second), and the main thread takes the
// device over the first time it asks IsOpen after the probe ended. Sounds played before that are
// dropped, as sounds are when there is no device; a looping sound started then is heard from its next
// Play. While the probe runs: SDL keeps its subsystem counts unguarded, so nothing else may start or stop
// an SDL subsystem (start video and gamepads before, stop them after Close); and stderr is silenced for
// the whole process, so only our own log lines (Log) reach the terminal, not what other code prints there.
#include <cstdint>

namespace cattery {

class AudioDevice {
public:
    static constexpr int kFrequency = 44100;
    // Mixer channels: the number of sounds that can overlap.
    static constexpr int kChannels = 32;

    // Tries once; later calls give the first answer until Close.
    static bool Open();
    // Starts the probe Open would make on a thread and returns at once; Open, IsOpen and Close then
    // wait for it or take its answer. Does nothing when a probe or an answer is already there.
    static void OpenInBackground();
    // Stops every sound and releases the device.
    static void Close();
    // Never waits: false while a background probe is still running.
    static bool IsOpen();
    // Changes with every successful Open, so converted copies of clips know when they are stale.
    static uint64_t generation();
};

}  // namespace cattery
