#pragma once
// Signed 64-bit counts that the store keeps as decimal text ("Money", "currBuildValue_" + save string),
// since its own ints are 32-bit.
#include <cstdint>
#include <optional>
#include <string_view>

namespace cattery {

// An optional sign and decimal digits, nothing else (no spaces, no grouping); empty when the text is
// not one or is out of the 64-bit range. Leading zeros and a "+" are accepted.
std::optional<int64_t> ParseInt64(std::string_view text);

// The count stored under key. A missing key, a value of another kind or text that is not a decimal
// 64-bit integer reads as 0 with a logged error naming the key; the store is left as it is.
int64_t ParseStoredInt64(std::string_view key);

// Writes the count as plain decimal text: digits, a leading "-" when negative, no leading zeros.
void StoreInt64(std::string_view key, int64_t value);

// a + b, held at the 64-bit limits instead of overflowing.
constexpr int64_t SaturatingAdd(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
}

}  // namespace cattery
