#include "genetics/PetDetail.h"

#include "genetics/GeneticSave.h"
#include "pets/PetRoom.h"

namespace cattery {

// Interface only: the cell's behaviour lands with the genetics panel's work.
void PetDetail::Init(std::string, std::string, int32_t, std::string, int32_t, PetRoom*, GeneticSave*) {}
void PetDetail::BackRawImage(std::shared_ptr<Texture>) {}
void PetDetail::OnClick() {}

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
