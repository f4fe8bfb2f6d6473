/*
 * Turns saved unlock flags into visible shop parts. Awake fills in missing flags, checks all eight
 * and then runs both reveal passes. Later calls to dealShow or dealShow2 read the stored flags
 * afresh, so no copy of them is kept here and a flag must be written before the call that should
 * reveal its part.
 */
#include "expansion/UnlockRoomManager.h"

#include <utility>

#include "core/SaveChecks.h"
#include "platform/core/Log.h"
#include "platform/prefs/PlayerPrefs.h"

namespace cattery {
namespace {

bool FlagSet(const char* key) {
    // Any value above 0 counts as set; 0 and negative values count as unset.
    return PlayerPrefs::GetInt(key) > 0;
}

void ShowOptional(const Ref<SceneObject>& part) {
    if (part) part->SetActive(true);
}

}  // namespace

void UnlockRoomManager::Awake() {
    // One marker stands for its whole group: if it is missing, the group is written as 0, and if
    // it is present, the saved values stay untouched.
    if (!PlayerPrefs::HasKey("un1")) {
        PlayerPrefs::SetInt("un0", 0);
        PlayerPrefs::SetInt("un1", 0);
        PlayerPrefs::SetInt("un2", 0);
    }
    if (!PlayerPrefs::HasKey("uns1")) {
        for (const char* key : {"uns0", "uns1", "uns2", "uns3", "uns4"})
            PlayerPrefs::SetInt(key, 0);
    }
    // All flags are checked before either reveal pass reads one.
    for (const char* key : {"un0", "un1", "un2", "uns0", "uns1", "uns2", "uns3", "uns4"})
        CheckSavedFlag(key);
    dealShow();
    dealShow2();
}

void UnlockRoomManager::ShowRequired(const Ref<SceneObject>& part, const char* slot) const {
    if (part) {
        part->SetActive(true);
        return;
    }
    // The slot is scene data that the game needs; say so instead of failing later in play.
    Log::Error("UnlockRoomManager on \"{}\": {} is empty or destroyed; nothing to show", sceneObject().Path(),
               slot);
}

void UnlockRoomManager::dealShow() {
    if (FlagSet("un0")) {
        // part55 follows the first room flag, unlike part00 to part44, which follow the bed flags.
        ShowOptional(part55);
        ShowRequired(part0, "part0");
    }
    if (FlagSet("un1")) ShowRequired(part1, "part1");
    if (FlagSet("un2")) ShowRequired(part2, "part2");
}

void UnlockRoomManager::dealShow2() {
    // The table points at the member references instead of copying them, and keeps each key beside
    // its part.
    const std::pair<const char*, const Ref<SceneObject>*> pairs[] = {
        {"uns0", &part00}, {"uns1", &part11}, {"uns2", &part22}, {"uns3", &part33}, {"uns4", &part44}};
    for (const auto& [key, part] : pairs)
        if (FlagSet(key)) ShowOptional(*part);
}

void UnlockRoomManager::Describe(TypeInfo<UnlockRoomManager>& t) {
    t.ExecutionOrder(kExecutionOrder)
        .Field("part0", &UnlockRoomManager::part0)
        .Field("part1", &UnlockRoomManager::part1)
        .Field("part2", &UnlockRoomManager::part2)
        .Field("part00", &UnlockRoomManager::part00)
        .Field("part11", &UnlockRoomManager::part11)
        .Field("part22", &UnlockRoomManager::part22)
        .Field("part33", &UnlockRoomManager::part33)
        .Field("part44", &UnlockRoomManager::part44)
        .Field("part55", &UnlockRoomManager::part55)
        .Method("dealShow", &UnlockRoomManager::dealShow)
        .Method("dealShow2", &UnlockRoomManager::dealShow2);
}

}  // namespace cattery
