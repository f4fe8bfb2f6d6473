#pragma once
// Money the player has earned but not yet collected: the cash pickups of every sale, counted from the
// moment a customer takes its pet until each pickup is collected, and saved under "floorcash" (an int)
// as it changes, so neither lying cash nor a sale cut short by the end of the game is lost. At start-up
// the owed pickups are recreated on the floor (Restore).
#include <cstdint>

namespace cattery {

class Money;
class Scene;

class FloorCash {
public:
    static constexpr const char* kKey = "floorcash";

    // A sale: n pickups are now owed to the player (called when the customer takes its pet).
    static void Owe(int32_t n);
    // A pickup created for an owed sale; it pays the debt off when collected.
    static void Mark(Money& pickup);
    // An owed pickup was collected (its 10 added to the money).
    static void Collected();
    static int32_t Count();
    // Start-up: recreates the owed pickups lying on the floor where customers pay.
    static void Restore(Scene& scene);
};

}  // namespace cattery
