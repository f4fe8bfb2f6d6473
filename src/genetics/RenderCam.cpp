#include "genetics/RenderCam.h"

#include "genetics/GeneticSave.h"
#include "genetics/PetDetail.h"
#include "platform/scene/Scene.h"

namespace cattery {

void RenderCam::Awake() {
    instance = this;
}

void RenderCam::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
}

// Interface only: the cameras land with the portrait cameras' work.
void RenderCam::AddOneRenderCam(std::shared_ptr<Texture>, int32_t, PetDetail*) {}

void RenderCam::Clear() {
    for (const Ref<SceneObject>& c : rendercamList)
        if (c) scene().Destroy(c.get());
    rendercamList.clear();
}

void RenderCam::ShowMixRanderCam(std::shared_ptr<Texture>, GeneticSave*) {}

void RenderCam::DestroyShowCam() {
    if (showcam) scene().Destroy(showcam.get());
}

void RenderCam::Describe(TypeInfo<RenderCam>& t) {
    t.Field("curcount", &RenderCam::curcount)
        .Field("renderCam", &RenderCam::renderCam)
        .Field("rendercamList", &RenderCam::rendercamList)
        .Field("showcam", &RenderCam::showcam);
    t.Method("Clear", &RenderCam::Clear).Method("DestroyShowCam", &RenderCam::DestroyShowCam);
}

}  // namespace cattery
