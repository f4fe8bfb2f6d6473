/*
 * Checks the values in a save store against the rules the game's data must keep, and returns one
 * line of text for each breach. CheckSaveInvariants goes over the keys, picks a rule by name or
 * prefix, and follows a bed's pet count to the keys of the pets it counts. BedPlaces supplies the
 * upper limit for that count. Keys that match no rule are passed over.
 */
#include "app/SaveInvariants.h"

#include <fmt/format.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/StoredInt64.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/resources/Resources.h"
#include "player/CarryStack.h"
#include "player/FloorCash.h"

namespace cattery {
// Collects breaches instead of stopping at the first; an empty result means none was found.
std::vector<std::string> CheckSaveInvariants(const PrefsStore& store, int32_t bedPlaces) {
    std::vector<std::string> broken;
    auto fail = [&](const std::string& key, const PrefValue& v, std::string_view want) {
        broken.push_back(
            fmt::format("key \"{}\" holds {}; it should be {}", key, DescribePrefValue(v), want));
    };
    // For 64-bit amounts, which are stored as text because an Int value is held to 32 bits.
    auto count64 = [&](const std::string& key, const PrefValue& v) {
        const std::optional<int64_t> n = v.kind == PrefKind::Text ? ParseInt64(v.text) : std::nullopt;
        if (!n || *n < 0) fail(key, v, "decimal text of 0 or more");
    };
    auto count = [&](const std::string& key, const PrefValue& v) {
        if (v.kind != PrefKind::Int || v.intValue < 0) fail(key, v, "an int of 0 or more");
    };
    store.ForEach([&](const std::string& key, const PrefValue& v) {
        const std::string_view k = key;
        if (k == "Money" || k.starts_with("currBuildValue_")) {
            count64(key, v);
        } else if (k == FloorCash::kKey || k.starts_with("崽子数量")) {
            count(key, v);
        } else if (k == "carrypets") {
            if (v.kind != PrefKind::Text) {
                fail(key, v, "text of gene codes joined by \",\"");
                return;
            }
            size_t item = 0;
            // Empty text is a list of no items. The "<=" lets a trailing comma count: "a," gives
            // item 0 "a" and then an empty item 1, which is tested too. Items are numbered from 0.
            for (size_t start = 0; !v.text.empty() && start <= v.text.size(); ++item) {
                size_t end = v.text.find(',', start);
                if (end == std::string::npos) end = v.text.size();
                const std::string_view code = std::string_view(v.text).substr(start, end - start);
                if (!carry::IsGeneCode(code)) {
                    broken.push_back(
                        fmt::format("key \"{}\": item {} \"{}\" is not a gene code", key, item, code));
                }
                start = end + 1;
            }
        } else if (k.starts_with("petnum_")) {
            // Returning here also keeps a wrong count from driving the loop below.
            if (v.kind != PrefKind::Int || v.intValue < 0 || v.intValue > bedPlaces) {
                fail(key, v, fmt::format("an int from 0 to the bed's {} places", bedPlaces));
                return;
            }
            // Drops the 7 characters of "petnum_". The slot comes before the bed's name in a pet's
            // key, so "petnum_3" holding 2 leads to "pet_03" and "pet_13".
            const std::string bed(k.substr(7));
            for (int32_t slot = 0; slot < v.intValue; ++slot) {
                const std::string slotKey = fmt::format("pet_{}{}", slot, bed);
                const PrefValue* pet = store.Find(slotKey);
                if (!pet) {
                    broken.push_back(fmt::format("key \"{}\" is missing: \"{}\" counts {} pets", slotKey, key,
                                                 v.intValue));
                } else if (pet->kind != PrefKind::Text || !carry::IsGeneCode(pet->text)) {
                    fail(slotKey, *pet, fmt::format("a gene code (\"{}\" counts {} pets)", key, v.intValue));
                }
            }
        }
    });
    return broken;
}

int32_t BedPlaces() {
    const std::filesystem::path file = Resources::SearchPaths().front() / "Beds" / "Bed.json";
    std::ifstream in(file);
    // The false turns exceptions off: a missing or malformed file gives a discarded value, which
    // is not an object, so the function falls through to the default of 8.
    const nlohmann::json t = nlohmann::json::parse(in, nullptr, false);
    if (t.is_object())
        for (const nlohmann::json& c : t.value("components", nlohmann::json::array()))
            if (c.is_object() && c.value("type", "") == "Bed" && c.contains("maxPets") &&
                c["maxPets"].is_number_integer())
                return c["maxPets"].get<int32_t>();
    return 8;  // Bed::maxPets's default
}

}  // namespace cattery
