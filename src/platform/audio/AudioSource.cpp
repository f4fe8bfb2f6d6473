/*
 * Plays a source's clips on mixer channels shared with other sources and records the requests.
 * Play and PlayOneShot both go through the private Start, which records first, then picks a
 * channel and enters this source as its owner in the audio_channels table. Stop and ApplyVolume
 * find the source's sounds again by scanning that table for the owner.
 */
#include "platform/audio/AudioSource.h"

#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioChannels.h"
#include "platform/audio/AudioDevice.h"

namespace cattery {

AudioSource::~AudioSource() {
    // Clears this source from the channel table, which would otherwise keep a pointer to a
    // destroyed owner.
    Stop();
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    Start(oneShot, std::max(volumeScale, 0.0f), false);
}

void AudioSource::Play() {
    Start(clip, 1.0f, true);
}

void AudioSource::Start(const std::shared_ptr<AudioClip>& c, float scale, bool own) {
    if (!c || !isActiveAndEnabled()) return;
    ++record_.requested;
    // Audible is judged after rounding: volume 0.5 with scale 0.005 gives 0.0025 * 128 = 0.32,
    // which rounds to 0 and counts as requested only.
    if (MixVolume(scale) > 0) {
        ++record_.played;
        record_.lastPlayed = c;
    }
    if (!AudioDevice::IsOpen()) return;
    Mix_Chunk* chunk = c->DeviceChunk();
    if (!chunk) return;
    int channel = -1;
    // The owner check rejects a channel_ that another source has taken since; restarting there
    // would cut off that source's sound.
    if (own && audio_channels::At(channel_) && audio_channels::At(channel_)->owner == this) {
        channel = channel_;  // Play restarts on its own channel
    } else {
        for (size_t i = 0; i < audio_channels::Count() && channel < 0; ++i)
            if (!Mix_Playing(static_cast<int>(i))) channel = static_cast<int>(i);
    }
    if (channel < 0) return;  // every channel busy: the sound is dropped
    // The volume goes first, so a muted sound never leaks its first samples.
    Mix_Volume(channel, MixVolume(scale));
    // A one-shot passes 0 and plays once, even when loop is set.
    if (Mix_PlayChannel(channel, chunk, own && loop ? -1 : 0) < 0) return;
    audio_channels::Channel* ch = audio_channels::At(channel);
    ch->owner = this;
    ch->scale = scale;
    if (own) channel_ = channel;
}

void AudioSource::Stop() {
    channel_ = -1;
    if (!AudioDevice::IsOpen()) return;
    for (size_t i = 0; i < audio_channels::Count(); ++i) {
        audio_channels::Channel* ch = audio_channels::At(static_cast<int>(i));
        if (ch->owner != this) continue;
        Mix_HaltChannel(static_cast<int>(i));
        ch->owner = nullptr;
    }
}

void AudioSource::SetMute(bool mute) {
    if (mute_ == mute) return;
    mute_ = mute;
    ApplyVolume();
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    ApplyVolume();
}

// The product is clamped, not the scale: volume 0.5 with scale 1.5 gives 96 of 128, with scale 3
// the full 128.
int AudioSource::MixVolume(float scale) const {
    if (mute_) return 0;
    return static_cast<int>(std::lround(std::clamp(volume_ * scale, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

void AudioSource::ApplyVolume() const {
    if (!AudioDevice::IsOpen()) return;
    for (size_t i = 0; i < audio_channels::Count(); ++i) {
        const audio_channels::Channel* ch = audio_channels::At(static_cast<int>(i));
        // Each sound keeps its own starting scale through volume changes.
        if (ch->owner == this) Mix_Volume(static_cast<int>(i), MixVolume(ch->scale));
    }
}

void AudioSource::Describe(TypeInfo<AudioSource>& t) {
    t.Field("clip", &AudioSource::clip)
        .Field("mute", &AudioSource::mute_)
        .Field("volume", &AudioSource::volume_)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop);
}

}  // namespace cattery
