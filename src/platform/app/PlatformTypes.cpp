/*
 * Ties the engine's C++ types to the text names they are registered under, and installs the
 * loaders for sprites, textures, sounds, models and meshes. Everything happens inside the
 * initialiser of one function-local static, so the first call does the work and later calls pass
 * straight through. Loaders go in first, then the component types, grouped by subsystem.
 */
#include "platform/app/PlatformTypes.h"

#include "platform/anim/AnimClip.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/JoystickSwitch.h"
#include "platform/input/KeyShortcut.h"
#include "platform/nav/RVOController.h"
#include "platform/nav/Seeker.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Model.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scene/SceneEvents.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Shadow.h"
#include "platform/ui/ShowAndFade.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

namespace cattery {

// The language runs a local static's initialiser once and makes other threads that arrive
// meanwhile wait for it, so no caller returns while the list is half registered. If a registration
// threw, the static would stay uninitialised and the next call would run the lambda again from its
// first line.
void RegisterPlatformTypes() {
    static const bool done = [] {
        RegisterSpriteLoader();  // and the texture loader
        RegisterAudioClipLoader();
        RegisterModelLoader();
        RegisterMeshLoader();

        // The string is given by hand and is separate from the C++ name: renaming a class leaves
        // its registered name alone, while editing the string changes the name the registry is
        // given. A new type needs its header included above and a line inside this lambda.
        TypeRegistry::Register<AudioSource>("AudioSource");

        TypeRegistry::Register<MeshRenderer>("MeshRenderer");
        TypeRegistry::Register<MeshFilter>("MeshFilter");
        TypeRegistry::Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");
        TypeRegistry::Register<Light>("Light");
        TypeRegistry::Register<Camera>("Camera");

        TypeRegistry::Register<RectTransform>("RectTransform");
        TypeRegistry::Register<Canvas>("Canvas");
        TypeRegistry::Register<Text>("Text");
        TypeRegistry::Register<Image>("Image");
        TypeRegistry::Register<RawImage>("RawImage");
        TypeRegistry::Register<Button>("Button");
        TypeRegistry::Register<Shadow>("Shadow");
        TypeRegistry::Register<RectMask>("RectMask");
        TypeRegistry::Register<ScrollRect>("ScrollRect");
        TypeRegistry::Register<GridLayout>("GridLayout");
        TypeRegistry::Register<ShowAndFade>("ShowAndFade");

        TypeRegistry::Register<RigidBody>("RigidBody");
        TypeRegistry::Register<BoxCollider>("BoxCollider");
        TypeRegistry::Register<SphereCollider>("SphereCollider");
        TypeRegistry::Register<CapsuleCollider>("CapsuleCollider");

        TypeRegistry::Register<Animator>("Animator");
        TypeRegistry::Register<AnimClip>("AnimClip");

        TypeRegistry::Register<JoystickSwitch>("JoystickSwitch");
        TypeRegistry::Register<Seeker>("Seeker");
        TypeRegistry::Register<RVOController>("RVOController");
        TypeRegistry::Register<SceneEventListener>("SceneEventListener");
        TypeRegistry::Register<KeyShortcut>("KeyShortcut");
        // The value carries no meaning; it gives the static something to be initialised with, and
        // the cast to void below keeps the otherwise unread variable from raising a warning.
        return true;
    }();
    (void)done;
}

}  // namespace cattery
