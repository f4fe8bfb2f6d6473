#include "platform/audio/AudioDevice.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <atomic>
#include <string>
#include <system_error>
#include <thread>

#include "platform/audio/AudioChannels.h"
#include "platform/core/LibraryNoise.h"
#include "platform/core/Log.h"

namespace cattery {
namespace {

bool gTried = false;
bool gOpen = false;
uint64_t gGeneration = 0;

// What the probe found: written by the probe (on whichever thread runs it) before `gProbeDone`.
struct Probe {
    bool ok = false;
    std::string why;  // when not ok
};
Probe gProbe;
std::thread gProber;
std::atomic<bool> gProbeDone{false};

// SDL's audio start and the mixer's open: the slow part, safe off the main thread once SDL's video and
// events are up (its subsystem counts are then only raised here).
Probe RunProbe() {
    Probe p;
    // What ALSA and the sound servers print while SDL tries them is theirs, not ours to show.
    int status = 0;
    {
        [[maybe_unused]] const LibraryNoise quiet;
        status = SDL_InitSubSystem(SDL_INIT_AUDIO);
    }
    if (status != 0) {
        p.why = SDL_GetError();
        return p;
    }
    {
        [[maybe_unused]] const LibraryNoise quiet;
        // A short buffer keeps one-shots close to the action that plays them.
        status = Mix_OpenAudio(AudioDevice::kFrequency, MIX_DEFAULT_FORMAT, 2, 1024);
    }
    if (status != 0) {
        p.why = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return p;
    }
    p.ok = true;
    return p;
}

// On the main thread: the channels and the record of the device, from the probe's answer.
bool TakeOver(const Probe& p) {
    if (!p.ok) {
        Log::Info("no audio device ({}): the game runs without sound", p.why);
        return false;
    }
    Mix_AllocateChannels(AudioDevice::kChannels);
    audio_channels::Reset(AudioDevice::kChannels);
    gOpen = true;
    ++gGeneration;
    return true;
}

// Joins a probe that has ended, or waits for it when `wait`.
void Collect(bool wait) {
    if (!gProber.joinable()) return;
    if (!wait && !gProbeDone.load(std::memory_order_acquire)) return;
    gProber.join();
    gProbeDone.store(false, std::memory_order_relaxed);
    TakeOver(gProbe);
}

}  // namespace

bool AudioDevice::Open() {
    Collect(true);
    if (gTried) return gOpen;
    gTried = true;
    return TakeOver(RunProbe());
}

void AudioDevice::OpenInBackground() {
    if (gTried) return;
    gTried = true;
    gProbeDone.store(false, std::memory_order_relaxed);
    try {
        gProber = std::thread([] {
            gProbe = RunProbe();
            // SDL frees what it keeps per thread (its error text) only for threads it made itself.
            SDL_TLSCleanup();
            gProbeDone.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        // No thread to spare: the probe runs here, as Open's does.
        TakeOver(RunProbe());
    }
}

void AudioDevice::Close() {
    // A probe still running may be opening the device: it ends before anything is released.
    Collect(true);
    if (gOpen) {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio_channels::Reset(0);
    }
    gOpen = false;
    gTried = false;
}

bool AudioDevice::IsOpen() {
    Collect(false);
    return gOpen;
}

uint64_t AudioDevice::generation() {
    return gGeneration;
}

}  // namespace cattery
