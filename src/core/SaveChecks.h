#pragma once
// Checks the game makes of values it reads back from the save at load, for values it never writes
// itself (an edited or damaged save): each is logged, naming the key, and replaced by the safe value so
// that every later read agrees on it. Missing keys and values of another kind are left to the readers
// (PlayerPrefs reports a value of another kind).
#include <string_view>

namespace cattery {

// A 0/1 flag: any other int is written back as 1 when it was above 0, else as 0; a value of another
// kind is reported (and read as the default where it is read).
void CheckSavedFlag(std::string_view key);

}  // namespace cattery
