#pragma once
// Internal to platform/audio: which source started the sound on each mixer channel, so that a source
// can mute, re-volume or stop only its own sounds. A finished channel keeps its owner until reused,
// which is harmless: the next play on it overwrites the entry.
#include <cstddef>

namespace cattery {

class AudioSource;

namespace audio_channels {

struct Channel {
    const AudioSource* owner = nullptr;
    float scale = 1.0f;  // the one-shot's volume scale, on top of the source's volume
};

// Sized when the device opens; emptied when it closes.
void Reset(size_t count);
size_t Count();
// Null when the channel is out of range.
Channel* At(int channel);

}  // namespace audio_channels
}  // namespace cattery
