/*
 * Fills the type registry with the game's component types, each under a fixed string name, after
 * the platform's own types are in. The work sits in one function that may be called repeatedly but
 * adds the game's types only once. Includes and registrations are grouped under matching bracketed
 * markers, so a new type normally needs a line in both groups.
 */
#include "app/Registration.h"

#include "platform/app/PlatformTypes.h"
#include "platform/scene/TypeRegistry.h"

// One block for each game folder, includes and registrations alike, so each folder's types are added in
// its own place.
// [includes: core]
#include "core/GameManager.h"
#include "core/HelperAI.h"
#include "core/HrPanel.h"
#include "core/SaveManager.h"
#include "core/Tip.h"
#include "player/PlayerAvoidance.h"
// [includes: player]
#include "player/CamFellow.h"
#include "player/CameraFollow.h"
#include "player/FloorCash.h"
#include "player/Money.h"
#include "player/PickManager.h"
#include "player/PlayerController.h"
// [includes: pets]
#include "pets/AIPet.h"
#include "pets/Bed.h"
#include "pets/BedPos.h"
#include "pets/JellyMesh.h"
#include "pets/LoveHearts.h"
#include "pets/PetRoom.h"
// [includes: genetics]
#include "genetics/GeneCatalogue.h"
#include "genetics/GeneticSave.h"
#include "genetics/PetDetail.h"
#include "genetics/RenderCam.h"
#include "genetics/RenderCamCell.h"
// [includes: customers]
#include "customers/AvoidanceAgent.h"
#include "customers/BedManager.h"
#include "customers/CustomerManager.h"
#include "customers/CustumerAI.h"
#include "customers/Waiting.h"
// [includes: expansion]
#include "expansion/ConfettiBurst.h"
#include "expansion/UnlockManager.h"
#include "expansion/UnlockRoomManager.h"
#include "expansion/UnlockUI.h"
// [includes: settings]
#include "settings/OptionManager.h"
#include "settings/SoundCue.h"
// [includes: ui]
#include "ui/GoalArrowTurn.h"
#include "ui/GoalPointer.h"
#include "ui/OutLineKelto.h"

namespace cattery {

// Needs no arguments and keeps no state but the static flag below, so any caller that needs the
// types may call it first without knowing whether another has.
void RegisterAllTypes() {
    // Stands outside the once-only block, so it runs on every call and has to cope with repeats
    // itself.
    RegisterPlatformTypes();
    // A static local is initialised once, even if several threads arrive together, so the lambda
    // runs on the first call only. If it threw, the flag would stay unset and the next call would
    // start the list again from the top.
    static const bool done = [] {
        // [register: core]
        TypeRegistry::Register<GameManager>("GameManager");
        // The string is given separately from the C++ type, so renaming a class leaves the
        // registered name as it was. Changing the string changes the name the type is known by in
        // the registry.
        TypeRegistry::Register<SaveManager>("SaveManager");
        TypeRegistry::Register<Tip>("Tip");
        // [register: player]
        TypeRegistry::Register<PickManager>("PickManager");
        TypeRegistry::Register<PlayerController>("PlayerController");
        TypeRegistry::Register<CamFellow>("CamFellow");
        TypeRegistry::Register<CameraFollow>("CameraFollow");
        TypeRegistry::Register<Money>("Money");
        TypeRegistry::Register<FloorCashRestorer>("FloorCashRestorer");
        // [register: pets]
        TypeRegistry::Register<AIPet>("AIPet");
        TypeRegistry::Register<JellyMesh>("JellyMesh");
        TypeRegistry::Register<PetRoom>("PetRoom");
        TypeRegistry::Register<Bed>("Bed");
        TypeRegistry::Register<BedPos>("BedPos");
        TypeRegistry::Register<LoveHearts>("LoveHearts");
        // [register: genetics]
        GeneCatalogue::RegisterLoader();
        // Like the loader call above it, this goes through the class's own static function instead
        // of TypeRegistry. Being inside the lambda, both run once from here.
        RenderCam::RegisterTargets();
        TypeRegistry::Register<GeneticSave>("GeneticSave");
        TypeRegistry::Register<PetDetail>("PetDetail");
        TypeRegistry::Register<RenderCam>("RenderCam");
        TypeRegistry::Register<RenderCamCell>("RenderCamCell");
        // [register: customers]
        TypeRegistry::Register<BedManager>("BedManager");
        TypeRegistry::Register<CustomerManager>("CustomerManager");
        TypeRegistry::Register<CustumerAI>("CustumerAI");
        TypeRegistry::Register<AvoidanceAgent>("AvoidanceAgent");
        TypeRegistry::Register<Waiting>("Waiting");
        // [register: expansion]
        TypeRegistry::Register<UnlockRoomManager>("UnlockRoomManager");
        TypeRegistry::Register<UnlockManager>("UnlockManager");
        TypeRegistry::Register<UnlockUI>("UnlockUI");
        TypeRegistry::Register<ConfettiBurst>("ConfettiBurst");
        // [register: settings]
        TypeRegistry::Register<OptionManager>("OptionManager");
        TypeRegistry::Register<SoundCue>("SoundCue");
        // [register: ui]
        TypeRegistry::Register<Kelto::UI::OutLineKelto>("OutLineKelto");
        // [register: staff]
        TypeRegistry::Register<HelperAI>("HelperAI");
        // The staff group has no include group of its own: its headers stand in the core and ui
        // groups at the top.
        TypeRegistry::Register<HrPanel>("HrPanel");
        TypeRegistry::Register<PlayerAvoidance>("PlayerAvoidance");
        TypeRegistry::Register<GoalPointer>("GoalPointer");
        TypeRegistry::Register<GoalArrowTurn>("GoalArrowTurn");
        // The value only gives the static something to hold; what counts is that the lambda has
        // run.
        return true;
    }();
    (void)done;
}

}  // namespace cattery
