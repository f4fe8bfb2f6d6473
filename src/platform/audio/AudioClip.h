#pragma once
// A sound clip: 16-bit PCM samples, interleaved by channel, decoded from a ".wav" file. The samples stay
// in memory so headless runs and tests can read the clip; the audio device gets its own converted copy
// the first time the clip plays there.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/resources/Resource.h"

struct Mix_Chunk;

namespace cattery {

class AudioClip : public Resource {
public:
    AudioClip(int32_t sampleRate, int32_t channels, std::vector<int16_t> samples);
    ~AudioClip() override;
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    int32_t sampleRate() const { return sampleRate_; }
    int32_t channels() const { return channels_; }
    const std::vector<int16_t>& samples() const { return samples_; }
    // Samples per channel.
    int64_t frames() const { return static_cast<int64_t>(samples_.size()) / channels_; }
    // Seconds.
    double length() const { return static_cast<double>(frames()) / sampleRate_; }

    // The device's copy, converted to the open device's format; null when no device is open or the
    // conversion failed (logged once). Rebuilt after the device is reopened.
    Mix_Chunk* DeviceChunk() const;

private:
    struct DeviceCopy;
    int32_t sampleRate_;
    int32_t channels_;
    std::vector<int16_t> samples_;
    mutable std::unique_ptr<DeviceCopy> device_;
};

// Decodes a RIFF WAVE image: integer PCM of 8, 16, 24 or 32 bits or 32-bit float, mono or stereo.
// Null with `error` set when the data is not such a file.
std::shared_ptr<AudioClip> DecodeWav(std::span<const uint8_t> bytes, std::string* error);
// Null with a logged error naming the file when it cannot be read or decoded.
std::shared_ptr<AudioClip> LoadAudioClipFile(const std::filesystem::path& file);

// Lets Resources::Load<AudioClip>("Sounds/click") find "Sounds/click.wav". Idempotent.
void RegisterAudioClipLoader();

}  // namespace cattery
