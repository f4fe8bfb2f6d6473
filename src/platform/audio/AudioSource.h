#pragma once
// A sound emitter on a scene object. One-shots overlap each other on free mixer channels; Play runs the
// source's own clip on one channel of its own, restarting it. Mute and volume apply at once to the
// sounds already playing: a muted source goes on playing, silently, as the options switch expects.
// Every play request is recorded, with or without a device, so headless runs and tests can see what
// would have been heard.
#include <cstdint>
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

struct AudioRecord {
    // PlayOneShot and Play calls that had a clip, on an active source.
    uint64_t requested = 0;
    // Of those, the audible ones: not muted, volume above 0. With a device, a one-shot that finds every
    // channel busy is dropped but still counted.
    uint64_t played = 0;
    std::shared_ptr<AudioClip> lastPlayed;
};

class AudioSource : public Component {
public:
    // What Play plays.
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    bool playOnAwake = false;

    ~AudioSource() override;

    // Overlaps whatever plays already. `volumeScale` multiplies the source's volume for this sound.
    void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.0f);
    void Play();
    // Stops the sounds of this source, one-shots included.
    void Stop();

    bool mute() const { return mute_; }
    void SetMute(bool mute);
    // 0 to 1.
    float volume() const { return volume_; }
    void SetVolume(float volume);

    const AudioRecord& record() const { return record_; }
    void ClearRecord() { record_ = {}; }

    void OnEnable() override;
    void OnDisable() override;
    // The life-cycle Start stays reachable beside the private playing helper of the same name.
    using Component::Start;

    static void Describe(TypeInfo<AudioSource>& t);

private:
    void Start(const std::shared_ptr<AudioClip>& c, float scale, bool own);
    void ApplyVolume() const;
    int MixVolume(float scale) const;

    bool mute_ = false;
    float volume_ = 1.0f;
    int channel_ = -1;  // the channel of Play, while it may still be playing
    AudioRecord record_;
};

}  // namespace cattery
