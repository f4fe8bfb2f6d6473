/*
 * Turns catalogue JSON into three parallel lists, or refuses the whole text at its first bad
 * entry. Parse reports faults by throwing; the function given to RegisterLoader catches them, logs
 * them and returns null, so code that loads through Resources deals with a null pointer instead of
 * an exception. Main registers that loader before it asks for the main path, since the load
 * depends on it.
 */
#include "genetics/GeneCatalogue.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/image/Texture.h"
#include "platform/resources/Resources.h"
#include "player/CarryStack.h"

namespace cattery {
namespace {

using nlohmann::json;

// Callers put the entry into the prefix, giving "file: entries[3]: reason". Being noreturn, it
// lets the code after a failed check rely on the checked condition.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw std::runtime_error(fmt::format("{}: {}", where, what));
}

}  // namespace

std::shared_ptr<GeneCatalogue> GeneCatalogue::Parse(std::string_view text, const std::string& displayName) {
    json doc;
    // The library's parse_error does not derive from std::runtime_error, the one type the loader
    // catches, so it is converted here.
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        Fail(displayName, fmt::format("not valid JSON: {}", e.what()));
    }
    // The order matters: contains must pass before doc["entries"], which would insert a null entry
    // into this non-const object if the key were absent.
    if (!doc.is_object() || !doc.contains("entries") || !doc["entries"].is_array())
        Fail(displayName, "expected an object with an \"entries\" list");
    for (const auto& [key, value] : doc.items())
        if (key != "entries") Fail(displayName, fmt::format("unknown field \"{}\"", key));

    auto catalogue = std::make_shared<GeneCatalogue>();
    const json& entries = doc["entries"];
    for (size_t i = 0; i < entries.size(); ++i) {
        const json& e = entries[i];
        const std::string where = fmt::format("{}: entries[{}]", displayName, i);
        if (!e.is_object()) Fail(where, "expected an object with \"gene\", \"name\" and \"stars\"");
        for (const auto& [key, value] : e.items())
            if (key != "gene" && key != "name" && key != "stars")
                Fail(where, fmt::format("unknown field \"{}\"", key));
        // Each contains test guards the lookups after it, because operator[] on a const json has
        // undefined behaviour for an absent key.
        if (!e.contains("gene") || !e["gene"].is_string() || e["gene"].get_ref<const std::string&>().empty())
            Fail(where, "\"gene\" must be a non-empty text");
        if (!e.contains("name") || !e["name"].is_string()) Fail(where, "\"name\" must be a text");
        // The range is checked in 64 bits, before the cast to int32_t below can cut anything off.
        // 3 passes; 6, -1 and 3.0 are refused, the last because it parses as a floating-point
        // number.
        if (!e.contains("stars") || !e["stars"].is_number_integer() || e["stars"].get<int64_t>() < 0 ||
            e["stars"].get<int64_t>() > kMaxStars)
            Fail(where, fmt::format("\"stars\" must be a whole number from 0 to {}", kMaxStars));

        const std::string& gene = e["gene"].get_ref<const std::string&>();
        // The code names the coat's file and the cat's save key: only a gene code may.
        if (!carry::IsGeneCode(gene))
            Fail(where, fmt::format("\"gene\" must be a gene code (the digits 0, 1, 2 and 8), got \"{}\"",
                                    carry::Excerpt(gene)));
        for (size_t j = 0; j < catalogue->genes.size(); ++j)
            if (catalogue->genes[j] == gene)
                Log::Warning("{}: gene code \"{}\" is also entries[{}]; its name lookups find that one",
                             where, gene, j);
        // The lists grow together and only after every check on the entry, so index i in each of
        // them is entries[i], duplicates included.
        catalogue->genes.push_back(gene);
        catalogue->names.push_back(e["name"].get<std::string>());
        catalogue->stars.push_back(static_cast<int32_t>(e["stars"].get<int64_t>()));
    }
    return catalogue;
}

void GeneCatalogue::RegisterLoader() {
    Resources::RegisterLoader<GeneCatalogue>(
        {".json"}, [](const std::filesystem::path& file, const std::string&) -> std::shared_ptr<Resource> {
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                Log::Error("{}: cannot be read", file.string());
                return nullptr;
            }
            const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            try {
                // A missing coat is logged but does not reject the catalogue; only a failed read
                // or a throw from Parse gives null.
                auto catalogue = Parse(text, file.string());
                // A cat the catalogue lists is one the game has a coat for: a missing coat is a fault of
                // the assets, unlike a mix the catalogue does not know (which has no coat by design).
                for (const std::string& code : catalogue->genes)
                    if (Resources::Resolve(typeid(Texture), "PetTexures/cat_" + code).empty())
                        Log::Error("{}: the cat \"{}\" has no coat PetTexures/cat_{} in the assets",
                                   file.string(), code, code);
                return catalogue;
            } catch (const std::runtime_error& e) {
                Log::Error("{}", e.what());
                return nullptr;
            }
        });
}

std::shared_ptr<GeneCatalogue> GeneCatalogue::Main() {
    RegisterLoader();
    auto catalogue = Resources::Load<GeneCatalogue>(kMainPath);
    // A file that exists but failed to load was already logged by the loader, so only an
    // unresolved path is reported here.
    if (!catalogue && Resources::Resolve(typeid(GeneCatalogue), kMainPath).empty())
        Log::Error("the cat catalogue \"{}\" is missing from the assets", kMainPath);
    return catalogue;
}

}  // namespace cattery
