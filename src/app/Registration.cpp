#include "app/Registration.h"

#include "platform/scene/TypeRegistry.h"

// Each folder's component types; keep each block to its own folder.
// [includes: core, expansion, platform/ui, platform/render]
// [includes: genetics, settings, ui]
#include "genetics/GeneticSave.h"
// [includes: demo]

namespace cattery {

void RegisterAllTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    // [register: core, expansion, platform/ui, platform/render]
    // [register: genetics, settings, ui]
    GeneCatalogue::RegisterLoader();
    TypeRegistry::Register<GeneticSave>("GeneticSave");
    // [register: demo]
}

}  // namespace cattery
