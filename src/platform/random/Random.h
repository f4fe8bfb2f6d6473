#pragma once
// Random numbers. One seed drives the whole run (`--seed`), so a headless run is reproducible. Random is
// the static facade over the current world's generator (platform/app/World.h), so games in one process
// draw from their own sequences.
//   Range(int min, int max)      uniform in [min, max)   (max <= min gives min)
//   Range(float min, float max)  uniform in [min, max]   (both ends included)
// Generator is a seeded generator object for code that makes its own, seeded for instance from the
// millisecond tick count.
#include <cstdint>
#include <glm/glm.hpp>

namespace cattery {

class Generator {
public:
    explicit Generator(uint64_t seed = 0) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t NextU32();
    // [min, maxExclusive); maxExclusive <= min gives min.
    int Next(int min, int maxExclusive);
    int Next(int maxExclusive) { return Next(0, maxExclusive); }
    // [min, max], both ends reachable.
    float Range(float min, float max);
    int Range(int min, int maxExclusive) { return Next(min, maxExclusive); }

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

namespace random_detail {
inline thread_local constinit Generator* tCurrent = nullptr;
Generator& MakeCurrent();
}  // namespace random_detail

class Random {
public:
    static void InitState(uint64_t seed) { global().Seed(seed); }
    static int Range(int min, int maxExclusive) { return global().Next(min, maxExclusive); }
    static float Range(float min, float maxInclusive) { return global().Range(min, maxInclusive); }
    static float value() { return global().Range(0.0f, 1.0f); }
    static glm::vec3 insideUnitSphere();
    // The current world's generator; makes the thread's default world when none is current.
    static Generator& global() {
        Generator* g = random_detail::tCurrent;
        return g ? *g : random_detail::MakeCurrent();
    }
};

}  // namespace cattery
