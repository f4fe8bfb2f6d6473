// Sound effects synthesised from sines, filtered noise and exponential envelopes. Every clip is scaled to
// a fixed peak below full scale (headroom for several overlapping one-shots) and fades to silence.
#include <cstdint>
#include <fstream>
#include <stdexcept>

#include "Generators.h"

namespace cattery::assetgen {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kRate = static_cast<float>(kSampleRate);

using Clip = std::vector<float>;

Clip Silence(float seconds) {
    return Clip(static_cast<size_t>(seconds * kRate), 0.0f);
}

float Env(float t, float attack, float decay) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// Adds a tone whose frequency glides exponentially from f0 to f1 over `glide` seconds; `partials` are
// (frequency ratio, level, decay scale) triples over the base envelope.
struct Partial {
    float ratio, level, decayScale;
};
void AddTone(Clip& c, float start, float f0, float f1, float glide, float level, float attack, float decay,
             std::initializer_list<Partial> partials = {{1, 1, 1}}) {
    std::vector<double> phase(partials.size(), 0.0);
    const size_t first = static_cast<size_t>(start * kRate);
    for (size_t i = first; i < c.size(); ++i) {
        const float t = static_cast<float>(i - first) / kRate;
        const float g = glide > 0 ? std::min(t / glide, 1.0f) : 1.0f;
        const float f = f0 * std::pow(f1 / f0, g);
        float s = 0;
        size_t k = 0;
        for (const Partial& p : partials) {
            phase[k] += 2.0 * kPi * f * p.ratio / kRate;
            s += p.level * std::sin(static_cast<float>(phase[k])) * Env(t, attack, decay * p.decayScale);
            ++k;
        }
        c[i] += level * s;
    }
}

// A resonant band-pass (the audio cookbook's constant-peak form) over a noise source.
class BandPass {
public:
    BandPass(float centre, float q) {
        const float w = 2 * kPi * centre / kRate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
        b0_ = alpha / a0;
        b2_ = -alpha / a0;
        a1_ = -2 * std::cos(w) / a0;
        a2_ = (1 - alpha) / a0;
    }
    float Run(float x) {
        const float y = b0_ * x + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    float b0_, b2_, a1_, a2_;
    float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

void AddNoise(Clip& c, Rng& rng, float start, float centre, float q, float level, float attack, float decay) {
    BandPass bp(centre, q);
    const size_t first = static_cast<size_t>(start * kRate);
    for (size_t i = first; i < c.size(); ++i) {
        const float t = static_cast<float>(i - first) / kRate;
        const float e = Env(t, attack, decay);
        if (t > attack && e < 1e-4f) break;
        c[i] += level * e * bp.Run(rng.Range(-1.0f, 1.0f));
    }
}

// How loud a clip sounds: the RMS of its loudest 50 ms, which a short click and a long chime share
// better than a whole-clip average dragged down by the tail.
float ShortTermRms(const Clip& c) {
    const size_t w = std::min(c.size(), static_cast<size_t>(0.05f * kRate));
    if (w == 0) return 0.0f;
    double sum = 0, best = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        sum += static_cast<double>(c[i]) * c[i];
        if (i >= w) sum -= static_cast<double>(c[i - w]) * c[i - w];
        if (i + 1 >= w) best = std::max(best, sum);
    }
    return static_cast<float>(std::sqrt(best / static_cast<double>(w)));
}

// Every effect is levelled to the same short-term loudness, so none jumps out of the mix, with its peak
// held below full scale (headroom for several overlapping one-shots); both ends fade so no clip starts or
// stops with a click. `trim` (dB) nudges a clip that sounds louder than its level says.
constexpr float kLoudness = 0.13f;  // about -18 dBFS over the loudest 50 ms
constexpr float kPeakCap = 0.6f;    // about -4.4 dBFS
Clip Finish(Clip c, float trim = 0.0f) {
    float m = 0;
    for (float s : c)
        m = std::max(m, std::abs(s));
    const float rms = ShortTermRms(c);
    float gain = rms > 0 ? kLoudness * std::pow(10.0f, trim / 20.0f) / rms : 0.0f;
    if (m * gain > kPeakCap) gain = kPeakCap / m;
    const size_t fadeIn = static_cast<size_t>(0.0015f * kRate), fadeOut = static_cast<size_t>(0.012f * kRate);
    for (size_t i = 0; i < c.size(); ++i) {
        float k = gain;
        if (i < fadeIn) k *= static_cast<float>(i) / static_cast<float>(fadeIn);
        if (i + fadeOut > c.size()) k *= static_cast<float>(c.size() - i) / static_cast<float>(fadeOut);
        c[i] *= k;
    }
    return c;
}

Clip Click() {
    Clip c = Silence(0.07f);
    Rng rng(1);
    AddTone(c, 0, 1900, 950, 0.03f, 1.0f, 0.001f, 0.009f, {{1, 1, 1}, {2.0f, 0.25f, 0.5f}});
    AddNoise(c, rng, 0, 3200, 1.2f, 0.6f, 0.0005f, 0.003f);
    return Finish(c, -3.0f);  // the most frequent effect: a touch softer
}

Clip Fall() {
    Clip c = Silence(0.32f);
    Rng rng(2);
    AddTone(c, 0, 160, 48, 0.12f, 1.0f, 0.003f, 0.075f, {{1, 1, 1}, {2.0f, 0.15f, 0.5f}});
    AddNoise(c, rng, 0, 350, 0.8f, 1.2f, 0.002f, 0.03f);
    return Finish(c);
}

Clip Success() {
    Clip c = Silence(0.8f);
    const float notes[4] = {523.25f, 659.25f, 783.99f, 1046.5f};
    for (int i = 0; i < 4; ++i) {
        const float decay = i == 3 ? 0.22f : 0.12f;
        AddTone(c, 0.075f * static_cast<float>(i), notes[i], notes[i], 0, 1.0f, 0.004f, decay,
                {{1, 1, 1}, {2, 0.3f, 0.6f}, {3, 0.08f, 0.4f}});
    }
    return Finish(c);
}

Clip Failed() {
    Clip c = Silence(0.6f);
    // Two soft, hollow notes a major third apart; the second sags a little in pitch.
    const std::initializer_list<Partial> hollow = {{1, 1, 1}, {3, 0.11f, 0.7f}, {5, 0.04f, 0.5f}};
    AddTone(c, 0, 392.0f, 392.0f, 0, 1.0f, 0.008f, 0.1f, hollow);
    AddTone(c, 0.17f, 311.1f, 296.0f, 0.35f, 1.0f, 0.008f, 0.17f, hollow);
    return Finish(c);
}

Clip Package() {
    Clip c = Silence(0.38f);
    Rng rng(5);
    // Paper rustle: a quick run of crackles of random loudness and colour, then a pop as the box closes.
    for (int i = 0; i < 16; ++i) {
        const float t = rng.Range(0.0f, 0.24f);
        AddNoise(c, rng, t, rng.Range(2500, 6000), 1.5f, rng.Range(0.3f, 1.0f), 0.001f,
                 rng.Range(0.004f, 0.012f));
    }
    AddNoise(c, rng, 0, 4000, 0.7f, 0.15f, 0.03f, 0.08f);
    AddTone(c, 0.27f, 320, 880, 0.025f, 1.2f, 0.002f, 0.03f, {{1, 1, 1}, {2, 0.2f, 0.5f}});
    return Finish(c);
}

Clip PackagePut() {
    Clip c = Silence(0.24f);
    Rng rng(6);
    AddTone(c, 0, 190, 95, 0.05f, 1.0f, 0.002f, 0.045f);
    AddNoise(c, rng, 0, 700, 0.9f, 0.9f, 0.001f, 0.015f);
    AddNoise(c, rng, 0.002f, 1300, 3.0f, 0.5f, 0.001f, 0.01f);
    return Finish(c);
}

Clip Cash() {
    Clip c = Silence(0.7f);
    Rng rng(7);
    // Two strikes of a small bell: metal rings with partials off the harmonic series.
    const std::initializer_list<Partial> bell = {{1, 1, 1}, {2.76f, 0.45f, 0.45f}, {5.4f, 0.2f, 0.25f}};
    AddTone(c, 0, 1975.5f, 1975.5f, 0, 0.8f, 0.002f, 0.16f, bell);
    AddTone(c, 0.075f, 2637.0f, 2637.0f, 0, 1.0f, 0.002f, 0.24f, bell);
    AddNoise(c, rng, 0, 7000, 2.0f, 0.35f, 0.0005f, 0.004f);
    AddNoise(c, rng, 0.075f, 7000, 2.0f, 0.35f, 0.0005f, 0.004f);
    return Finish(c);
}

void Put16(std::ofstream& o, uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    o.write(b, 2);
}
void Put32(std::ofstream& o, uint32_t v) {
    Put16(o, static_cast<uint16_t>(v & 0xffff));
    Put16(o, static_cast<uint16_t>(v >> 16));
}

}  // namespace

void MakeSounds(std::vector<SoundAsset>& out) {
    out.push_back({"Audio/click.wav", Click()});
    out.push_back({"Audio/fall.wav", Fall()});
    out.push_back({"Audio/success.wav", Success()});
    out.push_back({"Audio/failed.wav", Failed()});
    out.push_back({"Audio/package.wav", Package()});
    out.push_back({"Audio/packageput.wav", PackagePut()});
    out.push_back({"Audio/cash.wav", Cash()});
}

void WriteWav(const std::string& file, const std::vector<float>& samples) {
    std::ofstream o(file, std::ios::binary);
    if (!o) throw std::runtime_error("cannot write " + file);
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    o.write("RIFF", 4);
    Put32(o, 36 + dataBytes);
    o.write("WAVEfmt ", 8);
    Put32(o, 16);
    Put16(o, 1);  // PCM
    Put16(o, 1);  // mono
    Put32(o, kSampleRate);
    Put32(o, kSampleRate * 2);
    Put16(o, 2);
    Put16(o, 16);
    o.write("data", 4);
    Put32(o, dataBytes);
    for (float s : samples) {
        const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        Put16(o, static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    if (!o) throw std::runtime_error("cannot write " + file);
}

}  // namespace cattery::assetgen
