// Kept apart: the only file of the store that includes nlohmann/json.hpp.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>

#include "platform/prefs/PrefsStore.h"

namespace cattery {
namespace {

nlohmann::json FloatJson(float f) {
    if (std::isnan(f)) return "NaN";
    if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
    // The shortest text that reads back as this float ("0.1", not 0.10000000149011612), as long as a
    // reader going through double gets the same float; otherwise the exact double.
    const std::string shortest = fmt::format("{}", f);
    const double d = std::strtod(shortest.c_str(), nullptr);
    return static_cast<float>(d) == f && std::signbit(d) == std::signbit(f) ? d : static_cast<double>(f);
}

}  // namespace

std::string PrefsStore::DumpJson() const {
    nlohmann::json root = nlohmann::json::object();
    ForEach([&](const std::string& key, const PrefValue& value) {
        nlohmann::json& item = root[key];
        item["kind"] = PrefKindName(value.kind);
        switch (value.kind) {
            case PrefKind::Int:
                item["value"] = value.intValue;
                break;
            case PrefKind::Float:
                item["value"] = FloatJson(value.floatValue);
                break;
            case PrefKind::Text:
                item["value"] = value.text;
                break;
        }
    });
    // Invalid UTF-8 (keys are outside input) becomes U+FFFD instead of throwing.
    return root.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace cattery
