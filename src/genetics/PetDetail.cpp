/*
 * Fills one list cell from a catalogue entry and passes its taps to the panel. Init must come
 * first: it stores the gene code, room and panel that a tap relies on, and hands the cell to
 * RenderCam; BackRawImage takes the portrait's texture.
 */
#include "genetics/PetDetail.h"

#include <fmt/format.h>

#include "genetics/GeneticSave.h"
#include "genetics/RenderCam.h"
#include "pets/PetRoom.h"
#include "platform/resources/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Sprite.h"
#include "settings/MultiHaptic.h"

namespace cattery {

void PetDetail::Init(std::string geneStrNum, std::string geneStr_, int32_t cellIndex, std::string petName,
                     int32_t level, PetRoom* room, GeneticSave* genetic) {
    if (textName) textName->text = std::move(petName);
    // A level without its sprite keeps the authored background.
    if (backImg) backImg->overrideSprite = Resources::Load<Sprite>(fmt::format("LevelBack/{}", level));
    geneStr = std::move(geneStrNum);
    geneticSave = genetic;
    petRoom = room;
    // The code arrives with its "cat_" prefix, so "cat_018" loads "PetTexures/cat_018".
    std::shared_ptr<Texture> coat = Resources::Load<Texture>("PetTexures/" + geneStr_);
    if (RenderCam::instance) RenderCam::instance->AddOneRenderCam(std::move(coat), cellIndex, this);
    // Level 3 lights stars 0, 1 and 2; level 0 lights none.
    for (size_t i = 0; i < stars.size(); ++i)
        if (stars[i]) stars[i]->SetActive(int64_t(i) < level);
    // Widened before multiplying, so a large level cannot overflow; level 3 gives 375.
    if (valueText) valueText->text = fmt::format("alue:{}", int64_t(level) * 125);
}

void PetDetail::BackRawImage(std::shared_ptr<Texture> texture) {
    if (petImg) petImg->texture = std::move(texture);
}

void PetDetail::OnClick() {
    MultiHaptic::HapTic(2);
    if (geneticSave) geneticSave->ClickToShowParent(this);
}

void PetDetail::Describe(TypeInfo<PetDetail>& t) {
    t.Field("geneStr", &PetDetail::geneStr)
        .Field("backImg", &PetDetail::backImg)
        .Field("textName", &PetDetail::textName)
        .Field("petImg", &PetDetail::petImg)
        .Field("valueText", &PetDetail::valueText)
        .Field("stars", &PetDetail::stars);
    t.Method("OnClick", &PetDetail::OnClick);
}

}  // namespace cattery
