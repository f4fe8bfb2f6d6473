#pragma once
// The portrait cameras of the genetics panel: one off-screen camera per catalogue cell, each looking at
// its own cat model 5 units along x from the last, drawing into "RenderTex/" + cell index; and one show
// camera for the mixed baby, far from the others, drawing into "RenderTex/show".
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/image/Texture.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class GeneticSave;
class PetDetail;

class RenderCam : public Component {
public:
    // Set at creation; reads false once the component is gone. One per thread: each game's own.
    static inline thread_local Ref<RenderCam> instance;

    int32_t curcount = 0;   // cell cameras placed since the game started; never reset
    TemplateRef renderCam;  // scene: one portrait camera with its cat model and a RenderCamCell
    std::vector<Ref<SceneObject>> rendercamList;
    Ref<SceneObject> showcam;

    // The portrait targets "RenderTex/0" .. "RenderTex/<kTargets - 1>" and "RenderTex/show", in every
    // world's resource store: more cell positions than the catalogue has codes.
    static constexpr int kTargets = 64;
    static void RegisterTargets();

    void Awake() override;
    void OnDestroy() override;

    void AddOneRenderCam(std::shared_ptr<Texture> catsp, int32_t cellIndex, PetDetail* detail);
    void Clear();
    void ShowMixRanderCam(std::shared_ptr<Texture> catsp, GeneticSave* geneticSave);
    void DestroyShowCam();

    static void Describe(TypeInfo<RenderCam>& t);
};

}  // namespace cattery
