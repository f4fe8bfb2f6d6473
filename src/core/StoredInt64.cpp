/*
 * Converts 64-bit counts to and from the decimal text kept in PlayerPrefs. Reading goes through
 * one strict parser, and its failure becomes a logged 0, which the caller cannot tell from a
 * stored 0.
 */
#include "core/StoredInt64.h"

#include <fmt/format.h>
#include <charconv>
#include <string>

#include "platform/core/Log.h"
#include "platform/prefs/PlayerPrefs.h"

namespace cattery {

std::optional<int64_t> ParseInt64(std::string_view text) {
    // from_chars takes "-" but not "+"; after a "+" a digit must follow, or "+-5" would pass.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    }
    int64_t v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // Both tests are needed: "12x" yields 12 without an error but stops before the end, while
    // empty text or an overflow sets ec.
    if (ec != std::errc{} || ptr != end) return std::nullopt;
    return v;
}

int64_t ParseStoredInt64(std::string_view key) {
    if (!PlayerPrefs::HasKey(key)) {
        Log::Error("save: \"{}\" is missing; read as 0", key);
        return 0;
    }
    const std::string& text = PlayerPrefs::GetString(key);
    if (auto v = ParseInt64(text)) return *v;
    constexpr size_t kShown = 40;
    Log::Error("save: \"{}\" holds \"{}{}\", not a decimal 64-bit integer; read as 0", key,
               text.substr(0, kShown), text.size() > kShown ? "..." : "");
    return 0;
}

void StoreInt64(std::string_view key, int64_t value) {
    // The digits live inside this object, so it has to outlast the view handed to SetString.
    const fmt::format_int text(value);
    PlayerPrefs::SetString(key, std::string_view(text.data(), text.size()));
}

}  // namespace cattery
