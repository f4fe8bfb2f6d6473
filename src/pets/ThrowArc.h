#pragma once
// The throw arc: the short parabolic hop that carries a pet to a point while it grows to full size. The
// bed, the breeding room and the customer each start hops through their own ThrowAnim/Throw pair, which
// hand over to this one operation with their height and coordinate space:
//
//   void Bed::ThrowAnim(SceneObject& pet, glm::vec3 ta, float ratet) { kBedThrowArc.ThrowAnim(pet, ta,
//   ratet); } glm::vec3 Bed::Throw(glm::vec3 s, glm::vec3 e, float h, float t) { return ThrowArc::Throw(s, e,
//   h, t); }
//
// A hop is two tweens bound to the pet: its local scale to 1 (default easing) and a linear 0-to-1 value
// whose every update puts the pet on the arc. Both end by themselves after `ratet` seconds, the last
// update exactly at the target; nothing runs at the end. The hop does not lock the pet: whatever else
// writes its position in the same frame may win. A pet destroyed mid-hop takes its tweens with it, so
// the hop just stops.
#include <cstdint>
#include <glm/glm.hpp>

namespace cattery {

class SceneObject;

enum class ThrowSpace : uint8_t {
    Local,  // positions relative to the pet's parent (re-parent before starting the hop)
    World,
};

struct ThrowArc {
    float height = 0.0f;  // scene units above the straight line at the middle of the hop
    ThrowSpace space = ThrowSpace::Local;

    // Starts a hop from where the pet stands now (in `space`) to `ta`, lasting `ratet` seconds, and
    // returns at once. A duration of 0 or less lands the pet at `ta` in the next tween update.
    void ThrowAnim(SceneObject& pet, const glm::vec3& ta, float ratet) const;

    // The point of the hop at t: uniform in x and z between the ends (t clamped to 0..1) and a parabolic
    // bump of `height` at t = 0.5 on the straight line's height. The bump uses t unclamped, so an easing
    // that overshoots dips below the line. 32-bit arithmetic throughout; exact at t = 0 and t = 1.
    static glm::vec3 Throw(const glm::vec3& start, const glm::vec3& end, float height, float t);
};

// The three users' settings. Durations are the callers': bed 0.25 s, customer 0.35 s, birth 0.9 x bornRate.
inline constexpr ThrowArc kBedThrowArc{2.5f, ThrowSpace::Local};       // in the bed's pet anchor `catpos`
inline constexpr ThrowArc kPetRoomThrowArc{1.5f, ThrowSpace::Local};   // in the room's `babycatpool`
inline constexpr ThrowArc kCustomerThrowArc{2.5f, ThrowSpace::World};  // to the hand anchor `handpos`

}  // namespace cattery
