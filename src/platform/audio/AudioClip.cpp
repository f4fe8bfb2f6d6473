/*
 * Turns WAV bytes into 16-bit samples and, on demand, into a chunk the mixer can play. A load goes
 * from the registered loader through the file reader to DecodeWav, which checks the format before
 * it builds a clip. The clip keeps its decoded samples unchanged, and DeviceChunk derives a
 * second, converted copy from them. That copy is stamped with the audio device's generation and is
 * rebuilt when the stamp no longer matches.
 */
#include "platform/audio/AudioClip.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/audio/AudioDevice.h"
#include "platform/core/Log.h"
#include "platform/resources/Resources.h"

namespace cattery {

// Owns the chunk together with the bytes it plays from. The destructor's body runs before the
// members are destroyed, so the chunk is released while its bytes still exist.
struct AudioClip::DeviceCopy {
    uint64_t generation = 0;
    std::vector<uint8_t> bytes;  // the chunk points into these; Mix_QuickLoad_RAW does not copy
    Mix_Chunk* chunk = nullptr;

    ~DeviceCopy() {
        if (chunk) Mix_FreeChunk(chunk);
    }
};

// At least one channel is stored because frames() divides by the count.
AudioClip::AudioClip(int32_t sampleRate, int32_t channels, std::vector<int16_t> samples)
    : sampleRate_(sampleRate), channels_(std::max(channels, 1)), samples_(std::move(samples)) {}

// Defaulted here, not in the header, because the unique_ptr needs the complete DeviceCopy to
// delete it.
AudioClip::~AudioClip() = default;

Mix_Chunk* AudioClip::DeviceChunk() const {
    if (!AudioDevice::IsOpen() || samples_.empty()) return nullptr;
    // A failed conversion leaves a copy with the current generation and a null chunk, so later
    // calls return null here without converting or logging again.
    if (device_ && device_->generation == AudioDevice::generation()) return device_->chunk;
    // Replacing the copy frees the previous chunk, so a pointer returned for an earlier generation
    // must not be kept.
    device_ = std::make_unique<DeviceCopy>();
    device_->generation = AudioDevice::generation();

    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(channels_), sampleRate_, format,
                          static_cast<Uint8>(channels), rate) < 0) {
        Log::Error("sound \"{}\": cannot convert to the device's format ({})", path, SDL_GetError());
        return nullptr;
    }
    const size_t srcBytes = samples_.size() * sizeof(int16_t);
    // SDL converts in place and needs len_mult times the source size as working room. Going from
    // 22050 Hz mono to 44100 Hz stereo, for example, 2000 bytes grow to about 8000.
    device_->bytes.resize(srcBytes * static_cast<size_t>(std::max(cvt.len_mult, 1)));
    std::memcpy(device_->bytes.data(), samples_.data(), srcBytes);
    cvt.buf = device_->bytes.data();
    cvt.len = static_cast<int>(srcBytes);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        Log::Error("sound \"{}\": cannot convert to the device's format ({})", path, SDL_GetError());
        return nullptr;
    }
    const size_t converted = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : srcBytes;
    // Trimmed before the chunk is made, because the chunk keeps this address; the vector must not
    // be resized afterwards.
    device_->bytes.resize(converted);
    device_->chunk = Mix_QuickLoad_RAW(device_->bytes.data(), static_cast<Uint32>(converted));
    return device_->chunk;
}

namespace {

// Built byte by byte, so the little-endian fields read the same on any host and at any alignment.
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

constexpr uint16_t kPcm = 1;
constexpr uint16_t kFloat = 3;
constexpr uint16_t kExtensible = 0xFFFE;

// One sample of `bits` at p, as 16-bit: integer formats keep their top 16 bits.
int16_t Sample(const uint8_t* p, uint16_t bits, bool isFloat) {
    if (isFloat) {
        float f;
        const uint32_t u = U32(p);
        std::memcpy(&f, &u, sizeof f);
        // A NaN would pass through clamp unchanged and has no meaningful rounding, so it becomes
        // silence, as infinities do.
        if (!std::isfinite(f)) f = 0.0f;
        return static_cast<int16_t>(std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f));
    }
    switch (bits) {
        case 8:
            // Moves the midpoint to zero: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
            return static_cast<int16_t>((static_cast<int>(p[0]) - 128) * 256);  // 8-bit WAV is unsigned
        case 16:
            return static_cast<int16_t>(U16(p));
        case 24:
            // Skips the lowest byte: 56 34 12 in hex gives 0x1234.
            return static_cast<int16_t>(U16(p + 1));
        default:
            // Stands for 32 bits, as DecodeWav has refused other sizes by now.
            return static_cast<int16_t>(U16(p + 2));
    }
}

}  // namespace

// Finds the chunks first and interprets them afterwards, so the format chunk may come before or
// after the data. Of repeated chunks the first counts, and unknown ones are skipped.
std::shared_ptr<AudioClip> DecodeWav(std::span<const uint8_t> bytes, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return std::shared_ptr<AudioClip>();
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return fail("not a RIFF WAVE file");

    const uint8_t* fmt = nullptr;
    size_t fmtSize = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint8_t* head = bytes.data() + at;
        const size_t declared = U32(head + 4);
        const size_t body = at + 8;
        // Streaming writers leave the last chunk's size unset or too large: take what is there.
        const size_t size = std::min(declared, bytes.size() - body);
        if (std::memcmp(head, "fmt ", 4) == 0 && !fmt) {
            fmt = head + 8;
            fmtSize = size;
        } else if (std::memcmp(head, "data", 4) == 0 && !data) {
            data = head + 8;
            dataSize = size;
        }
        if (declared > bytes.size() - body) break;
        // A chunk at 36 declaring 5 bytes has its body at 44, so the next header is at 44 + 5 + 1
        // = 50.
        at = body + declared + (declared & 1);  // chunks are padded to even sizes
    }
    if (!fmt || fmtSize < 16) return fail("no format chunk");
    if (!data) return fail("no data chunk");

    uint16_t tag = U16(fmt);
    const uint16_t channels = U16(fmt + 2);
    const uint32_t rate = U32(fmt + 4);
    const uint16_t blockAlign = U16(fmt + 12);
    const uint16_t bits = U16(fmt + 14);
    if (tag == kExtensible) {
        // The sub-format starts at byte 24 and two bytes of it are read, hence 26.
        if (fmtSize < 26) return fail("extensible format chunk too short");
        tag = U16(fmt + 24);  // the first two bytes of the sub-format GUID are the plain tag
    }
    if (tag != kPcm && tag != kFloat) return fail(fmt::format("unsupported sample format {}", tag));
    const bool isFloat = tag == kFloat;
    if (isFloat ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return fail(fmt::format("unsupported {}-bit {} samples", bits, isFloat ? "float" : "integer"));
    if (channels != 1 && channels != 2) return fail(fmt::format("unsupported channel count {}", channels));
    if (rate == 0 || rate > 384000) return fail(fmt::format("unsupported sample rate {}", rate));
    const size_t sampleBytes = bits / 8u;
    // Passing this also means blockAlign is at least 1, which the division below relies on.
    if (blockAlign != channels * sampleBytes)
        return fail(
            fmt::format("block size {} does not match {} channels of {} bits", blockAlign, channels, bits));

    // Dividing first drops an incomplete last frame: 1003 bytes of 16-bit stereo make 250 frames,
    // so 500 samples. An empty data chunk yields a clip with no samples, for which DeviceChunk
    // returns null.
    const size_t count = dataSize / blockAlign * channels;
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = Sample(data + i * sampleBytes, bits, isFloat);
    return std::make_shared<AudioClip>(static_cast<int32_t>(rate), static_cast<int32_t>(channels),
                                       std::move(samples));
}

std::shared_ptr<AudioClip> LoadAudioClipFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::Error("sound \"{}\": cannot be read", file.string());
        return nullptr;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string why;
    auto clip = DecodeWav(bytes, &why);
    // DecodeWav knows no file name, so its reason is joined with the path here.
    if (!clip) Log::Error("sound \"{}\": {}", file.string(), why);
    return clip;
}

void RegisterAudioClipLoader() {
    Resources::RegisterLoader<AudioClip>(
        {".wav"}, [](const std::filesystem::path& file, const std::string&) -> std::shared_ptr<Resource> {
            return LoadAudioClipFile(file);
        });
}

}  // namespace cattery
