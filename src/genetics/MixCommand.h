#pragma once
// `cattery mix A B`: the baby code of father A and mother B, and its name in the main scene's catalogue.
#include <cstdio>
#include <string>
#include <string_view>

namespace cattery {

class GeneCatalogue;

// One line: the code, a tab, the name, or "(not in the catalogue)" for a code without an entry
// ("012\tCalico\n", "201\t(not in the catalogue)\n").
std::string MixLine(std::string_view a, std::string_view b, const GeneCatalogue& catalogue);
// Prints MixLine for the main catalogue (GeneCatalogue::Main). Returns the exit status: 0, or 1 when
// the catalogue cannot be loaded (the error is logged).
int RunMix(std::string_view a, std::string_view b, std::FILE* out = stdout);

}  // namespace cattery
