#pragma once
// Money the player has earned but not yet collected: the cash pickups of every sale, counted from the
// moment a customer takes its pet until each pickup is collected, and saved under "floorcash" (an int)
// as it changes, so neither lying cash nor a sale cut short by the end of the game is lost. At start-up
// the owed pickups are recreated on the floor (Restore).
//
// The count and the money it turns into change in the same frame (the pet leaving the bed and Owe; the
// pickup's 10 and Collected), so they reach the store in one commit: a game killed at any moment finds
// every unit of a sale either in the money or lying on the floor.
#include <cstdint>
#include <glm/glm.hpp>

#include "platform/scene/TypeInfo.h"

namespace cattery {

class Money;
class Scene;
class Template;

class FloorCash {
public:
    static constexpr const char* kKey = "floorcash";
    // More than this many owed pickups is no count the game writes (a few hundred sales left lying):
    // a damaged value, restored as this many.
    static constexpr int32_t kMaxRestored = 1000;

    // A sale: n pickups are now owed to the player (called when the customer takes its pet).
    static void Owe(int32_t n);
    // A pickup created for an owed sale; it pays the debt off when collected.
    static void Mark(Money& pickup);
    // An owed pickup was collected (its 10 added to the money). Never takes the count below 0.
    static void Collected();
    // The stored count, read as 0 when it is negative and as kMaxRestored above that.
    static int32_t Count();
    // Start-up: recreates the owed pickups lying on the floor where customers pay, each marked. A
    // damaged count is logged and written back clamped. Needs the beds to exist (FloorCashRestorer).
    static void Restore(Scene& scene);
    // The same with the pickup template and the place used when there is no bed given.
    static void Restore(Scene& scene, const Template& cash, const glm::vec3& noBedPoint);
};

// Restores the floor cash before the first frame. It runs after the zones' starts (its type's
// execution order is late), by which time every bed of an earlier run has been rebuilt.
class FloorCashRestorer : public Component {
public:
    static constexpr int kExecutionOrder = 200;

    void Start() override;

    static void Describe(TypeInfo<FloorCashRestorer>& t);
};

}  // namespace cattery
