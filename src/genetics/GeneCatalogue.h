#pragma once
// The cat catalogue as a data file: the main scene's GeneticSave takes its lists from
// "Genetics/catalogue" (assets/Genetics/catalogue.json), and the command line reads the same file.
//
//   { "entries": [ { "gene": "018", "name": "Cream Tabby", "stars": 3 }, ... ] }
//
// One entry per catalogue index, so the three lists cannot drift apart. Star levels are 0 to 5.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources/Resource.h"

namespace cattery {

class GeneCatalogue : public Resource {
public:
    static constexpr const char* kMainPath = "Genetics/catalogue";
    static constexpr int32_t kMaxStars = 5;

    // Parallel, one element per entry; the shape of GeneticSave's lists.
    std::vector<std::string> genes;
    std::vector<std::string> names;
    std::vector<int32_t> stars;

    // Throws std::runtime_error naming displayName and the entry for bad data. A gene code listed twice
    // is allowed (lookups take the first) but logged as a warning.
    static std::shared_ptr<GeneCatalogue> Parse(std::string_view json, const std::string& displayName);
    // Lets Resources::Load<GeneCatalogue>(path) read path + ".json"; a bad file logs and loads null.
    // Idempotent.
    static void RegisterLoader();
    // The catalogue the main scene authors; null (with the error logged) when the file is missing or bad.
    static std::shared_ptr<GeneCatalogue> Main();
};

}  // namespace cattery
