#include "genetics/GeneticSave.h"
#include "genetics/PetDetail.h"
#include "pets/PetRoom.h"

namespace cattery {

// Interface only: the panel's behaviour lands with the genetics panel's work.
void GeneticSave::Start() {}
void GeneticSave::UnlockCatGene(std::string_view) {}
void GeneticSave::ShowPanel(PetRoom*, int32_t) {}
void GeneticSave::HidePanel() {}
void GeneticSave::ClickToShowParent(PetDetail*) {}
void GeneticSave::CloseBtn(int32_t) {}
void GeneticSave::OnClickSelect() {}
void GeneticSave::BackRawImage_ShowBabY(std::shared_ptr<Texture>) {}
void GeneticSave::CreateSave_CAT() {}
void GeneticSave::SetAnim(bool) {}
void GeneticSave::MixANDShow() {}

}  // namespace cattery
