/*
 * Mixes two codes without a scene: a temporary GeneticSave gets its lists straight from
 * SetCatalogue, as no Awake fills them here.
 */
#include "genetics/MixCommand.h"

#include <fmt/format.h>
#include <algorithm>

#include "genetics/GeneCatalogue.h"
#include "genetics/GeneticSave.h"

namespace cattery {

std::string MixLine(std::string_view a, std::string_view b, const GeneCatalogue& catalogue) {
    GeneticSave genetics;
    genetics.SetCatalogue(catalogue);
    const std::string baby = GeneticSave::MixDNA(a, b);
    // Searched separately, since an empty name alone would not show whether the code is listed.
    const bool listed =
        std::find(catalogue.genes.begin(), catalogue.genes.end(), baby) != catalogue.genes.end();
    return fmt::format("{}\t{}\n", baby, listed ? genetics.GetBabyNameByDna(baby) : "(not in the catalogue)");
}

int RunMix(std::string_view a, std::string_view b, std::FILE* out) {
    const auto catalogue = GeneCatalogue::Main();
    if (!catalogue) return 1;
    fmt::print(out, "{}", MixLine(a, b, *catalogue));
    return 0;
}

}  // namespace cattery
