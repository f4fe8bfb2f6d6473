#include "app/Registration.h"

#include <mutex>

#include "platform/scene/TypeRegistry.h"

// Each folder's component types; keep each block to its own folder.
// [includes: core, expansion, platform/ui, platform/render]
#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "core/Tip.h"
#include "expansion/UnlockRoomManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Light.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Model.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Texture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Shadow.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
// [includes: genetics, settings, ui]
#include "genetics/GeneticSave.h"
#include "ui/OutLineKelto.h"
// [includes: platform/anim, platform/physics, player, pets]
#include "pets/AIPet.h"
#include "pets/JellyMesh.h"
#include "platform/anim/AnimClip.h"
#include "platform/anim/Animator.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "player/CamFellow.h"
#include "player/CameraFollow.h"
#include "player/PickManager.h"
#include "player/PlayerController.h"
// [includes: demo]
#include "demo/DemoHopper.h"

namespace cattery {

void RegisterAllTypes() {
    // Once for the process: games starting on two threads at once wait for the first to finish.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    static bool done = false;
    if (done) return;
    done = true;
    // [register: core, expansion, platform/ui, platform/render]
    RegisterSpriteLoader();  // and the texture loader
    RegisterAudioClipLoader();
    TypeRegistry::Register<AudioSource>("AudioSource");
    TypeRegistry::Register<MeshRenderer>("MeshRenderer");
    TypeRegistry::Register<MeshFilter>("MeshFilter");
    TypeRegistry::Register<Light>("Light");
    RegisterModelLoader();
    RegisterRenderTargets();
    TypeRegistry::Register<RectTransform>("RectTransform");
    TypeRegistry::Register<Canvas>("Canvas");
    TypeRegistry::Register<Text>("Text");
    TypeRegistry::Register<Image>("Image");
    TypeRegistry::Register<RawImage>("RawImage");
    TypeRegistry::Register<Button>("Button");
    TypeRegistry::Register<Shadow>("Shadow");
    TypeRegistry::Register<RectMask>("RectMask");
    TypeRegistry::Register<ScrollRect>("ScrollRect");
    TypeRegistry::Register<GameManager>("GameManager");
    TypeRegistry::Register<SaveManager>("SaveManager");
    TypeRegistry::Register<Tip>("Tip");
    TypeRegistry::Register<UnlockRoomManager>("UnlockRoomManager");
    // [register: genetics, settings, ui]
    GeneCatalogue::RegisterLoader();
    TypeRegistry::Register<GeneticSave>("GeneticSave");
    TypeRegistry::Register<Kelto::UI::OutLineKelto>("OutLineKelto");
    // [register: platform/anim, platform/physics, player, pets]
    TypeRegistry::Register<RigidBody>("RigidBody");
    TypeRegistry::Register<BoxCollider>("BoxCollider");
    TypeRegistry::Register<SphereCollider>("SphereCollider");
    TypeRegistry::Register<CapsuleCollider>("CapsuleCollider");
    TypeRegistry::Register<PickManager>("PickManager");
    TypeRegistry::Register<PlayerController>("PlayerController");
    TypeRegistry::Register<CamFellow>("CamFellow");
    TypeRegistry::Register<CameraFollow>("CameraFollow");
    TypeRegistry::Register<Animator>("Animator");
    TypeRegistry::Register<Camera>("Camera");
    RegisterMeshLoader();
    TypeRegistry::Register<AnimClip>("AnimClip");
    TypeRegistry::Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    TypeRegistry::Register<AIPet>("AIPet");
    TypeRegistry::Register<JellyMesh>("JellyMesh");
    // [register: demo]
    TypeRegistry::Register<DemoHopper>("DemoHopper");
}

}  // namespace cattery
