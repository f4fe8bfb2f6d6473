/*
 * Publishes the scene's GameManager, applies the saved floor texture and turns counts of unlocked
 * zones into saved flags. Awake sets `instance` and finds the UnlockRoomManager, and Start then
 * paints the floor. Each zone that reports itself paid raises one of the two counters, which
 * writes the flags reached so far and has UnlockRoomManager show what they open.
 */
#include "core/GameManager.h"

#include <fmt/format.h>

#include "customers/BedManager.h"
#include "customers/CustomerManager.h"
#include "expansion/UnlockRoomManager.h"
#include "genetics/GeneticSave.h"
#include "genetics/RenderCam.h"
#include "platform/core/Log.h"
#include "platform/image/Texture.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/resources/Resources.h"
#include "platform/time/Time.h"

namespace cattery {

void GameManager::Awake() {
    instance = this;
    Time::SetTargetFrameRate(120);
    if (!PlayerPrefs::HasKey("groundtex")) PlayerPrefs::SetInt("groundtex", 0);
    // Replaces whatever the field held before. Without the component the counters still run and
    // save their flags, and only the reveal passes are skipped.
    unlockRoomManager = GetComponent<UnlockRoomManager>();
    if (!unlockRoomManager)
        Log::Error("GameManager on \"{}\": no UnlockRoomManager on the same object; unlocks reveal nothing",
                   sceneObject().Path());
}

void GameManager::Start() {
    ChangeGroundTexture();
}

void GameManager::OnDestroy() {
    // Clears the reference only while it still names this object, so a manager that took over in
    // the meantime stays published.
    if (instance.get() == this) instance = nullptr;
}

// Does nothing, and logs nothing, when no floor meshes are set.
void GameManager::ChangeGroundTexture() {
    if (meshGround.empty()) return;
    const int32_t index = PlayerPrefs::GetInt("groundtex");
    // A missing texture leaves the floor as authored; the game only saves indices it has a texture for.
    auto tex = Resources::Load<Texture>(fmt::format("GroundTex/tex{}", index));
    if (!tex) {
        Log::Error(
            "save: \"groundtex\" holds {}, and there is no floor texture GroundTex/tex{}; the floor "
            "stays as authored",
            index, index);
        return;
    }
    for (const Ref<MeshRenderer>& r : meshGround)
        if (r) r->material().mainTexture = tex;
}

void GameManager::ClearCam() {
    if (renderCam) renderCam->Clear();
}

void GameManager::AddUnlockNum() {
    ++unlockcount;
    // Thresholds 1, 3 and 5 set "un0" to "un2"; each write is followed by a reveal pass.
    static constexpr struct {
        int32_t at;
        const char* key;
    } kSteps[] = {{1, "un0"}, {3, "un1"}, {5, "un2"}};
    // Runs from the first threshold on every call, so earlier flags are written again. The third
    // call sets "un0" and "un1" with a reveal pass after each, then breaks at 5. The break relies
    // on the thresholds rising.
    for (const auto& s : kSteps) {
        if (unlockcount < s.at) break;
        PlayerPrefs::SetInt(s.key, 1);
        if (unlockRoomManager) unlockRoomManager->dealShow();
    }
}

void GameManager::AddUnlockNum2() {
    ++unlockcount2;
    static constexpr const char* kKeys[] = {"uns0", "uns1", "uns2", "uns3", "uns4"};
    // One flag per unlock: the third call writes "uns0" to "uns2" with three passes. From the
    // fifth call on all five are written each time, and the count may go on rising past them.
    for (int32_t i = 0; i < 5; ++i) {
        if (unlockcount2 < i + 1) break;
        PlayerPrefs::SetInt(kKeys[i], 1);
        if (unlockRoomManager) unlockRoomManager->dealShow2();
    }
}

// The strings are separate from the C++ names, so renaming a member does not change the name it is
// registered under.
void GameManager::Describe(TypeInfo<GameManager>& t) {
    t.Field("购买速度", &GameManager::购买速度)
        .Field("付款数量", &GameManager::付款数量)
        .Field("geneticSave", &GameManager::geneticSave)
        .Field("renderCam", &GameManager::renderCam)
        .Field("unlockRoomManager", &GameManager::unlockRoomManager)
        .Field("unlockcount", &GameManager::unlockcount)
        .Field("unlockcount2", &GameManager::unlockcount2)
        .Field("infoParent", &GameManager::infoParent)
        .Field("bedManager", &GameManager::bedManager)
        .Field("customerManager", &GameManager::customerManager)
        .Field("顾客离开位置", &GameManager::顾客离开位置)
        .Field("meshGround", &GameManager::meshGround)
        .Method("ClearCam", &GameManager::ClearCam)
        .Method("AddUnlockNum", &GameManager::AddUnlockNum)
        .Method("AddUnlockNum2", &GameManager::AddUnlockNum2);
}

}  // namespace cattery
