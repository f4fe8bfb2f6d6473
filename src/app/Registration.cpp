#include "app/Registration.h"

#include "platform/scene/TypeRegistry.h"

// Each folder's component types; keep each block to its own folder.
// [includes: core, expansion, platform/ui, platform/render]
#include "core/GameManager.h"
#include "core/SaveManager.h"
#include "core/Tip.h"
#include "expansion/UnlockRoomManager.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Texture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
// [includes: genetics, settings, ui]
#include "genetics/GeneticSave.h"
// [includes: platform/anim, platform/physics, player, pets]
#include "platform/anim/Animator.h"
#include "platform/render/Camera.h"
// [includes: demo]
#include "demo/DemoHopper.h"

namespace cattery {

void RegisterAllTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    // [register: core, expansion, platform/ui, platform/render]
    RegisterSpriteLoader();  // and the texture loader
    TypeRegistry::Register<MeshRenderer>("MeshRenderer");
    TypeRegistry::Register<RectTransform>("RectTransform");
    TypeRegistry::Register<Canvas>("Canvas");
    TypeRegistry::Register<Text>("Text");
    TypeRegistry::Register<Image>("Image");
    TypeRegistry::Register<RawImage>("RawImage");
    TypeRegistry::Register<Button>("Button");
    TypeRegistry::Register<GameManager>("GameManager");
    TypeRegistry::Register<SaveManager>("SaveManager");
    TypeRegistry::Register<Tip>("Tip");
    TypeRegistry::Register<UnlockRoomManager>("UnlockRoomManager");
    // [register: genetics, settings, ui]
    GeneCatalogue::RegisterLoader();
    TypeRegistry::Register<GeneticSave>("GeneticSave");
    // [register: platform/anim, platform/physics, player, pets]
    TypeRegistry::Register<Animator>("Animator");
    TypeRegistry::Register<Camera>("Camera");
    // [register: demo]
    TypeRegistry::Register<DemoHopper>("DemoHopper");
}

}  // namespace cattery
