#pragma once
namespace cattery {

class SceneObject;
class Component;

// An engine service that takes part in the frame (physics, rendering). Called by its Scene.
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    // After the FixedUpdate calls of each fixed step: simulate, then send the trigger messages.
    virtual void FixedStep() {}
    // After LateUpdate, before the destroys.
    virtual void Render() {}
    // An object is about to stop being active (switched off or destroyed), before its OnDisable calls.
    virtual void ObjectDeactivating(SceneObject&) {}
    // A component is about to be destroyed.
    virtual void ComponentDestroying(Component&) {}
};

}  // namespace cattery
