/*
 * Walks the scene's roots in order and stops at the first one whose subtree holds a switch.
 */
#include "platform/input/JoystickSwitch.h"

#include "platform/scene/Scene.h"

namespace cattery {

JoystickSwitch* JoystickSwitch::Find(const Scene& scene) {
    for (SceneObject* root : scene.roots())
        if (JoystickSwitch* s = root->GetComponentInChildren<JoystickSwitch>(true)) return s;
    return nullptr;
}

}  // namespace cattery
