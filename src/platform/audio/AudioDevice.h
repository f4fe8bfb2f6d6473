#pragma once
// The sound output: one SDL_mixer device, opened only when the desktop app asks for it. Headless runs
// never open it; audio sources then only keep their records. When no device opens (no sound hardware,
// a server without audio), one info line says so and the game runs silent. Main thread only.
#include <cstdint>

namespace cattery {

class AudioDevice {
public:
    static constexpr int kFrequency = 44100;
    // Mixer channels: the number of sounds that can overlap.
    static constexpr int kChannels = 32;

    // Tries once; later calls give the first answer until Close.
    static bool Open();
    // Stops every sound and releases the device.
    static void Close();
    static bool IsOpen();
    // Changes with every successful Open, so converted copies of clips know when they are stale.
    static uint64_t generation();
};

}  // namespace cattery
