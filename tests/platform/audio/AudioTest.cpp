// Sound clips from WAV files and audio sources: what plays, what a mute silences, and the device's
// silent fallback.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/LibraryNoise.h"
#include "platform/core/Log.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "support/TestWorld.h"

namespace cattery {
namespace {

// Low byte first, as WAV files store numbers: 0x1234 becomes 34 12. Bits above the sixteenth are
// dropped.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Copies exactly four characters and no terminator, so a shorter name needs padding, as in "fmt "
// with its trailing space.
void PutId(std::vector<uint8_t>& b, const char* id) {
    b.insert(b.end(), id, id + 4);
}

// The defaults describe a valid 16-bit mono PCM file at 44.1 kHz, so a test names only what it
// changes. Designated initialisers must follow the declaration order, which makes the order of
// these fields matter to every caller that names more than one.
struct WavSpec {
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    std::optional<uint16_t> blockAlign = std::nullopt;  // default: channels × bytes per sample
    std::vector<uint8_t> data = {};
    bool extensible = false;
    bool fmtChunk = true;
    bool dataChunk = true;
    bool oddChunkFirst = false;  // a padded chunk the decoder must step over
    // Changes only the size written in the data chunk's header; the bytes that follow stay as they
    // are in data.
    std::optional<uint32_t> declaredDataSize = std::nullopt;
};

// Appends the chunks in file order and checks nothing, so that it can also build files the decoder
// must refuse.
std::vector<uint8_t> MakeWav(const WavSpec& s) {
    std::vector<uint8_t> b;
    PutId(b, "RIFF");
    Put32(b, 0);  // patched below
    PutId(b, "WAVE");
    if (s.oddChunkFirst) {
        PutId(b, "LIST");
        // The declared size is 3 although four bytes follow: RIFF pads odd chunks to an even
        // length and leaves the pad out of the size. A reader that trusts the size alone would
        // look for the next chunk one byte early.
        Put32(b, 3);
        b.insert(b.end(), {'a', 'b', 'c', 0});  // three bytes and the pad byte
    }
    if (s.fmtChunk) {
        PutId(b, "fmt ");
        // The plain format takes 16 bytes. The extensible one adds 24: 2 for the extension size, 2
        // for the valid bits, 4 for the channel mask and 16 for the sub-format.
        Put32(b, s.extensible ? 40 : 16);
        Put16(b, s.extensible ? 0xFFFE : s.tag);
        Put16(b, s.channels);
        Put32(b, s.rate);
        // Stereo at 16 bits gives 2 * 16 / 8 = 4 bytes. The division truncates, so mono at 12 bits
        // would give 1 and at 4 bits 0; tests of such sizes set blockAlign themselves.
        const uint16_t align = s.blockAlign.value_or(static_cast<uint16_t>(s.channels * s.bits / 8));
        Put32(b, s.rate * align);
        Put16(b, align);
        Put16(b, s.bits);
        if (s.extensible) {
            // Counts the bytes of the extension that follow this field: 2 + 4 + 16.
            Put16(b, 22);
            Put16(b, s.bits);
            Put32(b, 0);
            Put16(b, s.tag);  // the sub-format GUID starts with the plain tag
            const uint8_t rest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                      0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
            b.insert(b.end(), rest, rest + 14);
        }
    }
    if (s.dataChunk) {
        PutId(b, "data");
        Put32(b, s.declaredDataSize.value_or(static_cast<uint32_t>(s.data.size())));
        b.insert(b.end(), s.data.begin(), s.data.end());
    }
    // The RIFF size leaves out its own eight bytes of id and size. One 16-bit mono sample makes a
    // file of 12 + 24 + 10 = 46 bytes, so 38 is stored.
    const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
    std::memcpy(b.data() + 4, &riff, 4);  // little-endian machine
    return b;
}

// The cast keeps the two's complement bits, so -1 is written as FF FF.
std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> b;
    for (int16_t s : samples)
        Put16(b, static_cast<uint16_t>(s));
    return b;
}

std::vector<uint8_t> Float32(const std::vector<float>& samples) {
    std::vector<uint8_t> b;
    for (float f : samples) {
        uint32_t u;
        // Copies the float's bits instead of converting its value: 1.0f has to be stored as
        // 0x3F800000, not as 1.
        std::memcpy(&u, &f, 4);
        Put32(b, u);
    }
    return b;
}

TEST(AudioClip, DecodesSampleFormatsAndLength) {
    struct Case {
        const char* name;
        std::vector<uint8_t> wav;
        int32_t rate, channels;
        // A frame is one sample for each channel, so six stereo values make 3 frames.
        int64_t frames;
        // Seconds, as frames over rate: 22050 / 44100 = 0.5.
        double length;
        // Only a prefix is compared, so a long clip can be checked by its first few values.
        std::vector<int16_t> firstSamples;
    };
    // The narrower and wider formats all end up as 16-bit samples. Unsigned 8-bit is centred on
    // 128 and scaled by 256: 0 gives -32768, 128 gives 0 and 255 gives 127 * 256 = 32512. The
    // 24-bit bytes 00 34 12 are 0x123400, whose top half is 0x1234. Floats scale by 32767, so 0.5
    // gives 16383.5, rounded to 16384, and 2.0 is clamped to 32767. In the last case six bytes
    // hold one whole 4-byte stereo frame, and the two bytes left over are dropped.
    const std::vector<Case> cases = {
        {"16-bit mono, half a second",
         MakeWav({.data = Pcm16(std::vector<int16_t>(22050, 7))}),
         44100,
         1,
         22050,
         0.5,
         {7, 7}},
        {"16-bit stereo at 22.05 kHz",
         MakeWav({.channels = 2, .rate = 22050, .data = Pcm16({1, -1, 300, -300, 5, 6})}),
         22050,
         2,
         3,
         3.0 / 22050,
         {1, -1, 300, -300}},
        {"8-bit is unsigned",
         MakeWav({.bits = 8, .data = {0, 128, 255}}),
         44100,
         1,
         3,
         3.0 / 44100,
         {-32768, 0, 32512}},
        {"24-bit keeps the top 16 bits",
         MakeWav({.bits = 24, .data = {0x00, 0x34, 0x12, 0xFF, 0xFF, 0xFF}}),
         44100,
         1,
         2,
         2.0 / 44100,
         {0x1234, -1}},
        {"32-bit integer",
         MakeWav({.bits = 32, .data = {0, 0, 0x00, 0x80}}),
         44100,
         1,
         1,
         1.0 / 44100,
         {-32768}},
        {"float, out-of-range clamped",
         MakeWav({.tag = 3, .bits = 32, .data = Float32({1.0f, -1.0f, 0.5f, 2.0f})}),
         44100,
         1,
         4,
         4.0 / 44100,
         {32767, -32767, 16384, 32767}},
        {"extensible PCM",
         MakeWav({.channels = 2, .data = Pcm16({9, 8}), .extensible = true}),
         44100,
         2,
         1,
         1.0 / 44100,
         {9, 8}},
        {"padded chunk before the format",
         MakeWav({.data = Pcm16({4, 5}), .oddChunkFirst = true}),
         44100,
         1,
         2,
         2.0 / 44100,
         {4, 5}},
        {"data size past the end: what is there",
         MakeWav({.data = Pcm16({1, 2, 3}), .declaredDataSize = 0xFFFFFFFF}),
         44100,
         1,
         3,
         3.0 / 44100,
         {1, 2, 3}},
        {"a partial last frame is dropped",
         MakeWav({.channels = 2, .data = {1, 0, 2, 0, 3, 0}}),
         44100,
         2,
         1,
         1.0 / 44100,
         {1, 2}},
    };
    for (const Case& c : cases) {
        std::string why;
        const auto clip = DecodeWav(c.wav, &why);
        // Must stop the test on failure, as the clip is dereferenced from here on; the reason the
        // decoder gave goes into the message.
        ASSERT_TRUE(clip) << c.name << ": " << why;
        EXPECT_EQ(clip->sampleRate(), c.rate) << c.name;
        EXPECT_EQ(clip->channels(), c.channels) << c.name;
        EXPECT_EQ(clip->frames(), c.frames) << c.name;
        EXPECT_DOUBLE_EQ(clip->length(), c.length) << c.name;
        // Guards the range below: stepping past the end of a shorter clip would be undefined
        // behaviour.
        ASSERT_GE(clip->samples().size(), c.firstSamples.size()) << c.name;
        EXPECT_EQ(
            std::vector<int16_t>(clip->samples().begin(), clip->samples().begin() + c.firstSamples.size()),
            c.firstSamples)
            << c.name;
    }
}

TEST(AudioClip, RejectsWhatItCannotPlay) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<uint8_t> notRiff = MakeWav({.data = Pcm16({1})});
    // Only the four id bytes change, so the file is refused for its id while the rest of it stays
    // as MakeWav wrote it.
    std::memcpy(notRiff.data(), "RIFX", 4);
    // The exact messages matter, since they show which check refused the file. The ADPCM and
    // 12-bit cases give a block size of their own because the computed one would truncate to 0 and
    // 1. The mismatch case declares 2 bytes where two 16-bit channels need 4.
    const std::vector<Case> cases = {
        {"empty", {}, "not a RIFF WAVE file"},
        {"big-endian RIFF", notRiff, "not a RIFF WAVE file"},
        {"no format chunk", MakeWav({.data = Pcm16({1}), .fmtChunk = false}), "no format chunk"},
        {"no data chunk", MakeWav({.dataChunk = false}), "no data chunk"},
        {"ADPCM", MakeWav({.tag = 2, .bits = 4, .blockAlign = 1, .data = {1}}),
         "unsupported sample format 2"},
        {"12-bit", MakeWav({.bits = 12, .blockAlign = 2, .data = {1, 2}}),
         "unsupported 12-bit integer samples"},
        {"64-bit float", MakeWav({.tag = 3, .bits = 64, .data = {}}), "unsupported 64-bit float samples"},
        {"six channels", MakeWav({.channels = 6, .data = {}}), "unsupported channel count 6"},
        {"no sample rate", MakeWav({.rate = 0, .data = Pcm16({1})}), "unsupported sample rate 0"},
        {"block size mismatch", MakeWav({.channels = 2, .blockAlign = 2, .data = {}}),
         "block size 2 does not match 2 channels of 16 bits"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(DecodeWav(c.bytes, &why)) << c.name;
        EXPECT_EQ(why, c.message) << c.name;
    }
}

// Gives each test a folder of its own on disk and points resource loading at it. The world member
// is built before SetUp runs, so it exists by the time the search path is set.
class AudioClipFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's files.
        dir = std::filesystem::temp_directory_path() / ("cattery_audio_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "Sounds");
        Resources::SetSearchPaths({dir});
        RegisterAudioClipLoader();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The target's folder must already exist, and SetUp makes only Sounds. The stream closes on
    // return, so the bytes are on disk before a test loads them.
    void Write(const std::string& rel, const std::vector<uint8_t>& bytes) {
        std::ofstream out(dir / rel, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    test::TestWorld world;
    std::filesystem::path dir;
};

TEST_F(AudioClipFiles, ClipsLoadByResourcePath) {
    Write("Sounds/click.wav", MakeWav({.rate = 8000, .data = Pcm16(std::vector<int16_t>(2000, 1))}));
    // Six bytes, too few for even the 12-byte RIFF WAVE header.
    Write("Sounds/broken.wav", {'R', 'I', 'F', 'F', 0, 0});
    LogCapture log;
    Log::SetQuiet(true);
    const auto click = Resources::Load<AudioClip>("Sounds/click");
    const auto missing = Resources::Load<AudioClip>("Sounds/none");
    const auto broken = Resources::Load<AudioClip>("Sounds/broken");
    // Switched back before the first ASSERT, which could otherwise leave the test early with the
    // log still quiet.
    Log::SetQuiet(false);
    ASSERT_TRUE(click);
    EXPECT_EQ(click->path, "Sounds/click");
    // 2000 frames at 8000 per second.
    EXPECT_DOUBLE_EQ(click->length(), 0.25);
    EXPECT_FALSE(missing);
    EXPECT_FALSE(broken);
    // The single error belongs to the broken file: a path with no file behind it gives null
    // without logging an error.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains("broken.wav", LogLevel::Error)) << log.All();
    EXPECT_TRUE(log.Contains("not a RIFF WAVE file", LogLevel::Error)) << log.All();
}

// A mono clip holding one constant value, as the tests look at length and identity rather than
// sound. Half a second at the default rate is 22050 samples; a fraction of a sample is cut off.
std::shared_ptr<AudioClip> Tone(double seconds, int32_t rate = 44100) {
    return std::make_shared<AudioClip>(rate, 1,
                                       std::vector<int16_t>(static_cast<size_t>(seconds * rate), 1000));
}

TEST(AudioSource, HeadlessRecordsWhatWouldBeHeard) {
    // The record is checked without a device here, so a test that opened one must have closed it
    // again.
    ASSERT_FALSE(AudioDevice::IsOpen());
    struct Case {
        const char* name;
        bool mute;
        float volume, scale;
        bool heard;
    };
    const Case cases[] = {
        {"plain", false, 1.0f, 1.0f, true},
        {"muted plays nothing", true, 1.0f, 1.0f, false},
        {"muted at low volume", true, 0.3f, 1.0f, false},
        {"silent volume", false, 0.0f, 1.0f, false},
        {"silent one-shot scale", false, 1.0f, 0.0f, false},
        {"quiet but audible", false, 0.2f, 0.5f, true},
    };
    Scene scene;
    AudioSource* source = scene.CreateObject("sfx")->AddComponent<AudioSource>();
    const auto click = Tone(0.1);
    const auto cash = Tone(0.2);
    for (const Case& c : cases) {
        // Starts each case from zero, so the counts belong to that case and a lastPlayed left by
        // the one before can't satisfy the null check.
        source->ClearRecord();
        source->SetMute(c.mute);
        source->SetVolume(c.volume);
        // Two different clips, with click second, so lastPlayed shows that it follows the latest
        // call and not the first.
        source->PlayOneShot(cash, c.scale);
        source->PlayOneShot(click, c.scale);
        // A request counts even when nothing is heard: the muted case ends with requested 2 and
        // played 0. Volume and scale both have to be above zero to count as played, so 0.2 with
        // 0.5 is still heard.
        EXPECT_EQ(source->record().requested, 2u) << c.name;
        EXPECT_EQ(source->record().played, c.heard ? 2u : 0u) << c.name;
        EXPECT_EQ(source->record().lastPlayed, c.heard ? click : nullptr) << c.name;
    }
}

TEST(AudioSource, PlaysOnlyWithAClipOnAnActiveSource) {
    Scene scene;
    SceneObject* obj = scene.CreateObject("music");
    AudioSource* source = obj->AddComponent<AudioSource>();
    source->Play();  // no clip yet
    source->PlayOneShot(nullptr);
    // Calls without a clip are turned away before they count as requests. The same holds further
    // down for an inactive object and a disabled source, which is why the count stays at 1 to the
    // end.
    EXPECT_EQ(source->record().requested, 0u);
    source->clip = Tone(1.0);
    source->Play();
    EXPECT_EQ(source->record().played, 1u);
    EXPECT_EQ(source->record().lastPlayed, source->clip);
    obj->SetActive(false);
    source->PlayOneShot(source->clip);
    source->Play();
    EXPECT_EQ(source->record().requested, 1u);
    obj->SetActive(true);
    source->SetEnabled(false);
    source->Play();
    EXPECT_EQ(source->record().requested, 1u);
}

TEST(AudioSource, PlayOnAwakeStartsItsClip) {
    Scene scene;
    SceneObject* obj = scene.CreateObject("music");
    // The object stays inactive while the source gets its clip and flag, so it is the activation
    // below that starts the clip, with both already in place.
    obj->SetActive(false);
    AudioSource* source = obj->AddComponent<AudioSource>();
    source->clip = Tone(0.5);
    source->playOnAwake = true;
    obj->SetActive(true);
    EXPECT_EQ(source->record().played, 1u);
}

// SDL reads the driver from the environment when the subsystem starts.
class AudioDriver : public ::testing::Test {
protected:
    // Has to run before the device is opened; a change made afterwards doesn't reach a subsystem
    // that is already running.
    void Use(const char* driver) {
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) saved = old;
        ::setenv("SDL_AUDIODRIVER", driver, 1);
    }
    // Google Test calls this even after a failed ASSERT, so a device opened by the test is closed
    // before the next one, which may need to run headless.
    void TearDown() override {
        AudioDevice::Close();
        if (saved)
            ::setenv("SDL_AUDIODRIVER", saved->c_str(), 1);
        else
            ::unsetenv("SDL_AUDIODRIVER");
    }
    // Stays empty when Use found no variable; TearDown then removes the variable instead of
    // setting it to an empty text.
    std::optional<std::string> saved;
};

TEST_F(AudioDriver, NoDeviceMeansSilenceAndOneInfoLine) {
    Use("no-such-driver");
    LogCapture log;
    Log::SetQuiet(true);
    EXPECT_FALSE(AudioDevice::Open());
    // The second try fails like the first but adds no line, as the count of 1 below shows.
    EXPECT_FALSE(AudioDevice::Open());
    Log::SetQuiet(false);
    EXPECT_EQ(log.Count(LogLevel::Info), 1u) << log.All();
    EXPECT_TRUE(log.Contains("no audio device")) << log.All();
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0u) << log.All();

    Scene scene;
    AudioSource* source = scene.CreateObject("sfx")->AddComponent<AudioSource>();
    source->PlayOneShot(Tone(0.1));
    // played means that the shot would be heard by mute and volume; a missing device doesn't lower
    // it.
    EXPECT_EQ(source->record().played, 1u);
}

// The window's start looks for the device on a thread; whoever asks first after that gets the device
// the probe found, opened once, with its channels ready, and a Close mid-probe leaves nothing open.
TEST_F(AudioDriver, BackgroundProbeHandsOverTheDeviceOnce) {
    struct Case {
        const char* name;
        const char* driver;
        bool closeAtOnce;  // Close while the probe may still be running
        bool opens;
    };
    const Case cases[] = {
        {"dummy device", "dummy", false, true},
        {"no device", "no-such-driver", false, false},
        {"closed mid-probe, opened again", "dummy", true, true},
    };
    for (const Case& c : cases) {
        Use(c.driver);
        LogCapture log;
        Log::SetQuiet(true);
        AudioDevice::OpenInBackground();
        AudioDevice::OpenInBackground();  // a second start is no second probe
        if (c.closeAtOnce) {
            // Whatever the probe had opened is released, and the next Open starts afresh.
            AudioDevice::Close();
            EXPECT_FALSE(AudioDevice::IsOpen()) << c.name;
            // Zero means that SDL's audio subsystem itself was shut down, not only that
            // AudioDevice reports closed.
            EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << c.name;
        }
        // Read after the probe was started but before Open, so the difference below covers only
        // what the two Open calls do.
        const uint64_t probed = AudioDevice::generation();
        EXPECT_EQ(AudioDevice::Open(), c.opens) << c.name << ": " << SDL_GetError();
        EXPECT_EQ(AudioDevice::Open(), c.opens) << c.name;
        EXPECT_EQ(AudioDevice::IsOpen(), c.opens) << c.name;
        // Two calls raise the generation by one at most: the first takes the device over and the
        // second finds it open.
        EXPECT_EQ(AudioDevice::generation() - probed, c.opens ? 1u : 0u) << c.name;
        // The probe and both Open calls share one line when there is no device; a device that
        // opens, or a probe that is closed early, logs none.
        EXPECT_EQ(log.Count(LogLevel::Info), c.driver == std::string("no-such-driver") ? 1u : 0u)
            << c.name << ": " << log.All();
        if (c.opens) {
            int rate = 0, channels = 0;
            Uint16 format = 0;
            // Mix_QuerySpec returns how many times the mixer has been opened, so 1 rules out a
            // second opening by the probe or by Open.
            EXPECT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1) << c.name;
            // An argument of -1 asks for the channel count without changing it.
            EXPECT_EQ(Mix_AllocateChannels(-1), AudioDevice::kChannels) << c.name;
            // The scene and its source go out of scope before the device is closed at the end of
            // the round.
            Scene scene;
            AudioSource* sfx = scene.CreateObject("sfx")->AddComponent<AudioSource>();
            // Five seconds, so that the clip is still playing when the channels are counted.
            sfx->PlayOneShot(Tone(5.0));
            EXPECT_EQ(Mix_Playing(-1), 1) << c.name;
        } else {
            EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << c.name;
        }
        Log::SetQuiet(false);
        AudioDevice::Close();
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << c.name;
    }
}

// The probe silences what the sound libraries print on the process's stderr, from its own thread, while
// the main thread goes on loading: our own lines must still reach the terminal then.
TEST(AudioProbeNoise, OurLinesReachTheTerminalWhileALibraryIsSilenced) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "cattery_noise_test.txt";
    // Keeps a second descriptor on the real stderr, the only way back once descriptor 2 points at
    // the file.
    const int saved = dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    std::FILE* sink = std::fopen(file.string().c_str(), "w");
    ASSERT_NE(sink, nullptr);
    // From here on everything written to descriptor 2 lands in the file, whether it comes through
    // stdio or from a direct write.
    ASSERT_GE(dup2(fileno(sink), STDERR_FILENO), 0);
    LibraryNoise::Show(false);
    {
        // The silence lasts as long as this object, so the block below sets its limits.
        const LibraryNoise quiet;
        const char noise[] = "a library talking\n";
        // Writes to the descriptor directly, past the log, as a library would. The terminating
        // zero is left out of the length.
        [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, noise, sizeof noise - 1);
        Log::Error("the shop's scene is broken at line 3");
    }
    Log::Info("after the noise");
    // Has to come before the descriptor is switched back, or text still buffered would go to the
    // real terminal and be missing from the file.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::fclose(sink);
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    EXPECT_NE(text.find("error: the shop's scene is broken at line 3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("after the noise\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("a library talking"), std::string::npos) << text;
}

TEST_F(AudioDriver, OneShotsOverlapAndMuteSilencesThemOnTheDevice) {
    Use("dummy");
    ASSERT_TRUE(AudioDevice::Open()) << SDL_GetError();
    int rate = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1);
    EXPECT_EQ(rate, AudioDevice::kFrequency);

    // Long clips: nothing ends while the test looks. 22.05 kHz mono must be converted for the device.
    const auto clip = Tone(20.0, 22050);
    Mix_Chunk* chunk = clip->DeviceChunk();
    ASSERT_NE(chunk, nullptr);
    // The size comes from the device's actual format, since the mixer may grant another one than
    // asked for. At 44.1 kHz, stereo and 16 bits it would be 20 * 44100 * 2 * 16 / 8 = 3528000
    // bytes.
    const double expectedBytes = 20.0 * rate * channels * SDL_AUDIO_BITSIZE(format) / 8;
    // One per cent leaves room for the rounding of the rate conversion, while a clip left at 22.05
    // kHz mono would miss it by far.
    EXPECT_NEAR(chunk->alen, expectedBytes, expectedBytes * 0.01);

    Scene scene;
    AudioSource* sfx = scene.CreateObject("sfx")->AddComponent<AudioSource>();
    AudioSource* music = scene.CreateObject("music")->AddComponent<AudioSource>();
    music->clip = clip;
    music->loop = true;
    // Started first so that it gets channel 0; the volume lists and the check of channel 0 below
    // rely on that.
    music->Play();
    sfx->PlayOneShot(clip);
    sfx->PlayOneShot(clip, 0.5f);
    EXPECT_EQ(Mix_Playing(-1), 3);

    // Lists the volumes of the busy channels in channel order. Passing -1 to Mix_Volume reads the
    // value without setting it.
    auto volumes = [&] {
        std::vector<int> v;
        for (int ch = 0; ch < AudioDevice::kChannels; ++ch)
            if (Mix_Playing(ch)) v.push_back(Mix_Volume(ch, -1));
        return v;
    };
    EXPECT_EQ(volumes(), (std::vector<int>{MIX_MAX_VOLUME, MIX_MAX_VOLUME, MIX_MAX_VOLUME / 2}));
    // Muting reaches shots that are already sounding, and only those of this source: music keeps
    // its full volume.
    sfx->SetMute(true);
    sfx->PlayOneShot(clip);  // plays on, silently
    EXPECT_EQ(volumes(), (std::vector<int>{MIX_MAX_VOLUME, 0, 0, 0}));
    // The muted shot holds a channel, hence the fourth entry above, but doesn't count as played.
    EXPECT_EQ(sfx->record().played, 2u);
    sfx->SetMute(false);
    // Each shot gets back its own scale, so the half-volume one returns to 64 of 128. The one
    // started under mute was running all along and now comes in at full volume.
    EXPECT_EQ(volumes(),
              (std::vector<int>{MIX_MAX_VOLUME, MIX_MAX_VOLUME, MIX_MAX_VOLUME / 2, MIX_MAX_VOLUME}));

    music->Play();  // restarts on its own channel
    EXPECT_EQ(Mix_Playing(-1), 4);
    // Ends all three of this source's shots at once and leaves the looping music alone.
    sfx->Stop();
    EXPECT_EQ(Mix_Playing(-1), 1);
    EXPECT_EQ(Mix_Playing(0), 1);
    scene.Destroy(&music->sceneObject());
    // The channels are counted after a full frame has followed Destroy. The music loops, so it
    // would never have ended by itself, and the zero shows that removing the object stopped it.
    scene.RunFrame(0.01f);
    EXPECT_EQ(Mix_Playing(-1), 0);
}

}  // namespace
}  // namespace cattery
