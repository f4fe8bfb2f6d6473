// The genetics panel's operations: unlock flags, opening and closing, the two parent slots, the mix and
// the confirmation. Catalogue and mixing rule are in GeneticSave.cpp.
#include <fmt/format.h>

#include "core/GameManager.h"
#include "core/SaveChecks.h"
#include "core/Tip.h"
#include "genetics/GeneticSave.h"
#include "genetics/PetDetail.h"
#include "genetics/RenderCam.h"
#include "pets/PetRoom.h"
#include "platform/core/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "settings/MultiHaptic.h"

namespace cattery {
namespace {

// Unset references are skipped, so a panel that lacks some optional parts still works.
void Show(const Ref<SceneObject>& o, bool on) {
    if (o) o->SetActive(on);
}
template <class C>
void Show(const Ref<C>& c, bool on) {
    if (c) c->sceneObject().SetActive(on);
}

// Null means no coat could be loaded, which MixANDShow takes as an unknown combination.
std::shared_ptr<Texture> Coat(std::string_view code) {
    return Resources::Load<Texture>(fmt::format("PetTexures/cat_{}", code));
}

}  // namespace

void GeneticSave::BindButtons() {
    for (size_t i = 0; i < closeBtns.size(); ++i) {
        Button* b = closeBtns[i] ? closeBtns[i]->GetComponent<Button>() : nullptr;
        // A button that already has a listener is left alone: a second one would run CloseBtn
        // twice and take two off panelFillCount for one tap.
        if (b && b->onClick.size() == 0)
            b->onClick.AddListener(this, &GeneticSave::CloseBtn, int32_t(i), "CloseBtn");
    }
    Button* confirm = selectBtn ? selectBtn->GetComponent<Button>() : nullptr;
    if (confirm && confirm->onClick.size() == 0)
        confirm->onClick.AddListener(this, &GeneticSave::OnClickSelect, "OnClickSelect");
}

// Runs after Awake, so the gene list already holds the catalogue's entries when the save keys are
// made from it.
void GeneticSave::Start() {
    gameManager = GameManager::instance;
    CreateSave_CAT();
}

void GeneticSave::CreateSave_CAT() {
    for (const std::string& code : 所有猫咪基因) {
        const std::string key = "cat_" + code;
        // Only absent keys are written, so each listed cat starts unlocked while a stored 0
        // survives and keeps its cat out of the list.
        if (!PlayerPrefs::HasKey(key)) PlayerPrefs::SetInt(key, 1);
        CheckSavedFlag(key);
    }
}

// Writes the flag only; an open list shows the cat after the next ShowPanel with type 1, which
// reads the flags again.
void GeneticSave::UnlockCatGene(std::string_view gen) {
    PlayerPrefs::SetInt(fmt::format("cat_{}", gen), 1);
}

// Resets the cells, slots and mix on every call, but opens and fills the panel only for type 1.
// The room is handed to the cells; petRoom itself changes when a cell is tapped.
void GeneticSave::ShowPanel(PetRoom* room, int32_t type) {
    for (const Ref<SceneObject>& cell : allCell)
        if (cell) scene().Destroy(cell.get());
    allCell.clear();
    panelFillCount = 0;
    for (size_t i = 0; i < rawImages.size(); ++i) {
        if (i < closeBtns.size()) Show(closeBtns[i], false);
        // Hiding a portrait also frees its slot, because ClickToShowParent takes an active
        // portrait as an occupied one.
        Show(rawImages[i], false);
    }
    Show(mixObj, false);
    Show(rawImageBaby, false);
    Show(selectBtn, false);
    if (type != 1) return;
    Show(基因显示_Panel, true);

    allHaveCellLevleIndex.clear();
    for (size_t i = 0; i < 所有猫咪基因.size(); ++i)
        if (PlayerPrefs::GetInt("cat_" + 所有猫咪基因[i]) >= 1) allHaveCellLevleIndex.push_back(int32_t(i));
    if (!petDetailPrefab || !content) {
        Log::Error("{}: GeneticSave needs petDetailPrefab and content to list the cells",
                   sceneObject().Path());
        return;
    }
    allCell.reserve(allHaveCellLevleIndex.size());
    for (size_t p = 0; p < allHaveCellLevleIndex.size(); ++p) {
        // p is the position in the visible list and i the catalogue index. With flags 1, 0, 1 the
        // list holds 0 and 2, so cell 1 shows entry 2.
        const size_t i = size_t(allHaveCellLevleIndex[p]);
        SceneObject* cell = scene().Instantiate(*petDetailPrefab, &content->transform());
        // Named by list position, so each cell has a path of its own (scripts tap them by it).
        cell->name = fmt::format("Cell{}", p);
        // Stored before the PetDetail check, so even a cell without one is destroyed by the next
        // ShowPanel.
        allCell.emplace_back(cell);
        PetDetail* detail = cell->GetComponent<PetDetail>();
        if (!detail) {
            Log::Error("{}: the cell template has no PetDetail", sceneObject().Path());
            continue;
        }
        // Short lists were reported at Awake; such an entry shows no name and no stars.
        const std::string name = i < 所有猫咪名字.size() ? 所有猫咪名字[i] : std::string();
        const int32_t level = i < 猫咪星级.size() ? 猫咪星级[i] : 0;
        // Passes the bare code for mixing, the prefixed one for the coat's file, and p as the
        // index of the cell's render target.
        detail->Init(所有猫咪基因[i], "cat_" + 所有猫咪基因[i], int32_t(p), name, level, room, this);
    }
}

void GeneticSave::HidePanel() {
    Show(基因显示_Panel, false);
    RenderCam* cams =
        gameManager && gameManager->renderCam ? gameManager->renderCam.get() : RenderCam::instance.get();
    if (cams) cams->Clear();
    // The models of both slots are hidden only while the room's DonePickOwner is false.
    if (petRoom && !petRoom->DonePickOwner()) {
        petRoom->HideShowModel(0);
        petRoom->HideShowModel(1);
    }
}

// Fills the first free slot and mixes once two are taken. Further taps are ignored until a slot is
// closed.
void GeneticSave::ClickToShowParent(PetDetail* petDetail) {
    if (!petDetail || panelFillCount > 1) return;
    size_t slot = 0;
    // Looks for an inactive portrait instead of using the count: if the male slot is closed while
    // the female one stays filled, the next tap refills slot 0.
    while (slot < rawImages.size() && (!rawImages[slot] || rawImages[slot]->sceneObject().activeSelf()))
        ++slot;
    if (slot >= rawImages.size()) return;
    RawImage& portrait = *rawImages[slot];
    portrait.sceneObject().SetActive(true);
    portrait.texture = petDetail->petImg ? petDetail->petImg->texture : nullptr;
    if (slot < closeBtns.size()) Show(closeBtns[slot], true);
    if (slot < parentsNameText.size() && parentsNameText[slot])
        parentsNameText[slot]->text = petDetail->textName ? petDetail->textName->text : std::string();
    ++panelFillCount;
    // CloseBtn, HidePanel and OnClickSelect act on this room later.
    petRoom = petDetail->petRoom;
    if (petRoom) petRoom->ShowRealModel(Coat(petDetail->geneStr), int32_t(slot));
    if (slot == 0)
        选中雄性基因 = petDetail->geneStr;
    else
        选中雌性基因 = petDetail->geneStr;
    // Both genes must be stored by now, since MixANDShow reads them from the members.
    if (panelFillCount == 2) {
        SetAnim(true);
        MixANDShow();
        Show(selectBtn, true);
    }
}

void GeneticSave::SetAnim(bool up) {
    if (panelAnim) panelAnim->SetBool("up", up);
    Show(mixObj, up);
}

void GeneticSave::MixANDShow() {
    // Must precede ShowMixRanderCam, which overwrites showcam and would lose track of an earlier
    // camera.
    if (RenderCam::instance) RenderCam::instance->DestroyShowCam();
    // Slot 0 goes first as the father, which decides the result when the codes are simply joined.
    // babyDNA keeps the code even if no coat is found.
    babyDNA = MixDNA(选中雄性基因, 选中雌性基因);
    std::shared_ptr<Texture> coat = Coat(babyDNA);
    if (babyTextName) babyTextName->text = GetBabyNameByDna(babyDNA);
    if (!coat) {
        Show(rawImageBaby, false);
        if (Tip::instance) Tip::instance->ShowTip("未知基因组合：" + babyDNA);
        return;
    }
    Show(rawImageBaby, true);
    if (RenderCam::instance) RenderCam::instance->ShowMixRanderCam(std::move(coat), this);
}

void GeneticSave::CloseBtn(int32_t indx) {
    if (panelFillCount <= 0) return;
    if (indx < 0 || size_t(indx) >= rawImages.size()) {
        Log::Error("{}: CloseBtn({}) names no parent slot (there are {})", sceneObject().Path(), indx,
                   rawImages.size());
        return;
    }
    // Lowered before the test below, so going from 2 to 1 already takes the mix and the select
    // button away. The slot's gene text stays and is overwritten when the slot is refilled.
    --panelFillCount;
    Show(rawImages[size_t(indx)], false);
    if (size_t(indx) < closeBtns.size()) Show(closeBtns[size_t(indx)], false);
    Show(rawImageBaby, false);
    if (petRoom) petRoom->HideShowModel(indx);
    if (panelFillCount <= 1) {
        SetAnim(false);
        Show(selectBtn, false);
    }
}

void GeneticSave::OnClickSelect() {
    MultiHaptic::HapTic(1);
    Show(基因显示_Panel, false);
    // The room closes the panel through its own HidePanel, which comes back here.
    if (petRoom) petRoom->OnSave(选中雌性基因, 选中雄性基因, babyDNA);
}

void GeneticSave::BackRawImage_ShowBabY(std::shared_ptr<Texture> texture) {
    if (rawImageBaby) rawImageBaby->texture = std::move(texture);
}

}  // namespace cattery
