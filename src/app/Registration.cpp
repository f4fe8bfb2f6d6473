#include "app/Registration.h"

#include "platform/app/PlatformTypes.h"
#include "platform/scene/TypeRegistry.h"

// One block for each game folder, includes and registrations alike, so each folder's types are added in
// its own place.
// [includes: core]
#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "core/Tip.h"
// [includes: player]
#include "player/CamFellow.h"
#include "player/CameraFollow.h"
#include "player/PickManager.h"
#include "player/PlayerController.h"
// [includes: pets]
#include "pets/AIPet.h"
#include "pets/JellyMesh.h"
// [includes: genetics]
#include "genetics/GeneCatalogue.h"
#include "genetics/GeneticSave.h"
// [includes: customers]
// [includes: expansion]
#include "expansion/UnlockRoomManager.h"
// [includes: settings]
// [includes: ui]
#include "ui/OutLineKelto.h"

namespace cattery {

void RegisterAllTypes() {
    RegisterPlatformTypes();
    static const bool done = [] {
        // [register: core]
        TypeRegistry::Register<GameManager>("GameManager");
        TypeRegistry::Register<SaveManager>("SaveManager");
        TypeRegistry::Register<Tip>("Tip");
        // [register: player]
        TypeRegistry::Register<PickManager>("PickManager");
        TypeRegistry::Register<PlayerController>("PlayerController");
        TypeRegistry::Register<CamFellow>("CamFellow");
        TypeRegistry::Register<CameraFollow>("CameraFollow");
        // [register: pets]
        TypeRegistry::Register<AIPet>("AIPet");
        TypeRegistry::Register<JellyMesh>("JellyMesh");
        // [register: genetics]
        GeneCatalogue::RegisterLoader();
        TypeRegistry::Register<GeneticSave>("GeneticSave");
        // [register: customers]
        // [register: expansion]
        TypeRegistry::Register<UnlockRoomManager>("UnlockRoomManager");
        // [register: settings]
        // [register: ui]
        TypeRegistry::Register<Kelto::UI::OutLineKelto>("OutLineKelto");
        return true;
    }();
    (void)done;
}

}  // namespace cattery
