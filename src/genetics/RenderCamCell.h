#pragma once
// One portrait camera: the camera and the cat model it frames.
#include <cstdint>
#include <memory>

#include "platform/anim/Animator.h"
#include "platform/image/Texture.h"
#include "platform/render/Camera.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class GeneticSave;
class PetDetail;

class RenderCamCell : public Component {
public:
    Ref<Camera> cam;                       // scene
    Ref<SkinnedMeshRenderer> skinnedMesh;  // scene
    // The model's animator (scene, optional): its bool "turn" is set once the camera is set up, so the
    // cat turns slowly in its portrait.
    Ref<Animator> anim;

    void Init(std::shared_ptr<Texture> catsp, int32_t cellIndex, PetDetail* detail);
    void InitShow(std::shared_ptr<Texture> catsp, GeneticSave* geneticSave);

    static void Describe(TypeInfo<RenderCamCell>& t);
};

}  // namespace cattery
