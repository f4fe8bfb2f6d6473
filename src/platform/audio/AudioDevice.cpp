#include "platform/audio/AudioDevice.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include "platform/audio/AudioChannels.h"
#include "platform/core/LibraryNoise.h"
#include "platform/core/Log.h"

namespace cattery {
namespace {

bool gTried = false;
bool gOpen = false;
uint64_t gGeneration = 0;

}  // namespace

bool AudioDevice::Open() {
    if (gTried) return gOpen;
    gTried = true;
    // What ALSA and the sound servers print while SDL tries them is theirs, not ours to show.
    int status = 0;
    {
        [[maybe_unused]] const LibraryNoise quiet;
        status = SDL_InitSubSystem(SDL_INIT_AUDIO);
    }
    if (status != 0) {
        Log::Info("no audio device ({}): the game runs without sound", SDL_GetError());
        return false;
    }
    {
        [[maybe_unused]] const LibraryNoise quiet;
        // A short buffer keeps one-shots close to the action that plays them.
        status = Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, 1024);
    }
    if (status != 0) {
        Log::Info("no audio device ({}): the game runs without sound", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kChannels);
    audio_channels::Reset(kChannels);
    gOpen = true;
    ++gGeneration;
    return true;
}

void AudioDevice::Close() {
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
    return gOpen;
}

uint64_t AudioDevice::generation() {
    return gGeneration;
}

}  // namespace cattery
