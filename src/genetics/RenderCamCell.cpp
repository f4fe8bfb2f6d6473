#include "genetics/RenderCamCell.h"

#include "genetics/GeneticSave.h"
#include "genetics/PetDetail.h"

namespace cattery {

// Interface only: the cameras land with the portrait cameras' work.
void RenderCamCell::Init(std::shared_ptr<Texture>, int32_t, PetDetail*) {}
void RenderCamCell::InitShow(std::shared_ptr<Texture>, GeneticSave*) {}

void RenderCamCell::Describe(TypeInfo<RenderCamCell>& t) {
    t.Field("cam", &RenderCamCell::cam).Field("skinnedMesh", &RenderCamCell::skinnedMesh);
}

}  // namespace cattery
