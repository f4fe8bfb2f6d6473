#pragma once
#include <cstdint>
#include <string>

namespace cattery {

// The numbers are stored in the save file's `kind` column: never renumber.
enum class PrefKind : uint8_t { Int = 0, Float = 1, Text = 2 };

// "int", "float" or "text", as dumps and the command line spell them.
const char* PrefKindName(PrefKind kind);

// Only the field of `kind` is meaningful. `text` keeps its capacity when the kind changes, so a
// recycled value is reassigned without allocating.
struct PrefValue {
    PrefKind kind = PrefKind::Int;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string text;
};

// The value for a message: "the int 3", "the float 0.5", "the text "abc"" (a long text cut at 40
// characters and marked "...").
std::string DescribePrefValue(const PrefValue& v);

}  // namespace cattery
