#pragma once
// The on-screen joystick's object in a scene. The joystick is drawn by the desktop loop, not by the scene,
// so game code switches it through this object's active state: while the object is inactive a mouse or
// touch drag starts nothing and the joystick is not drawn (a drag under way ends); keyboard and gamepad
// keep steering. A scene without a switch keeps the joystick on.
#include "platform/core/Ref.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

class Scene;

class JoystickSwitch : public Component {
public:
    // The first switch in the scene, inactive objects included; null when there is none.
    static JoystickSwitch* Find(const Scene& scene);

    static void Describe(TypeInfo<JoystickSwitch>&) {}
};

// What the desktop loop asks every frame. The switch is looked up once, when the gate is made after the
// scene has loaded: it is authored with the scene. A switch destroyed later counts as none.
class JoystickGate {
public:
    explicit JoystickGate(const Scene& scene) : switch_(JoystickSwitch::Find(scene)) {}

    bool onScreenAllowed() const { return !switch_ || switch_->sceneObject().activeInHierarchy(); }

private:
    Ref<JoystickSwitch> switch_;
};

}  // namespace cattery
