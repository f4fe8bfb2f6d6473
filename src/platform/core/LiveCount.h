#pragma once
// Process-wide counts of the engine's long-lived things that are alive now, over every world: what a long
// run reads after a world is torn down to see that nothing of it stayed behind. Each count changes only
// where its things are made and destroyed (relaxed atomics: several worlds may run on their own threads).
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace cattery {

enum class Live : uint8_t {
    Objects,        // scene objects, components and every other Object with a life slot
    Worlds,         // World
    Scenes,         // Scene (running scenes, template holders, loader staging)
    TweenManagers,  // a scene's tween stage
    Bodies,         // the physics world's rigid bodies
    Routines,       // timed-sequence frames
};
inline constexpr size_t kLiveKinds = 6;

namespace live_detail {
inline std::array<std::atomic<int64_t>, kLiveKinds> counts{};
}  // namespace live_detail

inline void LiveMade(Live k) {
    live_detail::counts[size_t(k)].fetch_add(1, std::memory_order_relaxed);
}
inline void LiveGone(Live k) {
    live_detail::counts[size_t(k)].fetch_sub(1, std::memory_order_relaxed);
}
inline int64_t LiveNow(Live k) {
    return live_detail::counts[size_t(k)].load(std::memory_order_relaxed);
}

// "objects", "worlds", "scenes", "tween_managers", "bodies", "routines".
inline const char* LiveName(Live k) {
    static constexpr const char* kNames[kLiveKinds] = {"objects",        "worlds", "scenes",
                                                       "tween_managers", "bodies", "routines"};
    return kNames[size_t(k)];
}

}  // namespace cattery
