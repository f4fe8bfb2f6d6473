#pragma once
// Checks the game makes at load of values it never writes itself (an edited or damaged save): each is
// logged, naming the key. The value stays as it is; the readers keep their own reading of it.
#include <string_view>

namespace cattery {

// A 0/1 flag: any other int, or a value of another kind, is reported.
void CheckSavedFlag(std::string_view key);

}  // namespace cattery
