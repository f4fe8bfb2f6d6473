#include "player/FloorCash.h"

#include "platform/prefs/PlayerPrefs.h"

namespace cattery {

// Placeholder until the floor cash lands.
void FloorCash::Owe(int32_t) {}
void FloorCash::Mark(Money&) {}
void FloorCash::Collected() {}
int32_t FloorCash::Count() {
    return PlayerPrefs::GetInt(kKey);
}
void FloorCash::Restore(Scene&) {}

}  // namespace cattery
