/*
 * Carries a scene object's changes of state over to its Scene: switching, reparenting and adding a
 * component update the object's own fields first, then let the Scene run the activation or wake-up
 * that follows.
 */
#include "platform/scene/SceneObject.h"

#include <typeinfo>

#include "platform/scene/Scene.h"
#include "platform/scene/TypeRegistry.h"

namespace cattery {

SceneObject::SceneObject(Scene& scene, std::string n) : name(std::move(n)), scene_(&scene) {}

// Children and components are torn down by the Scene, which knows the order; nothing to unlink here.
SceneObject::~SceneObject() = default;

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    scene_->ActivateHierarchy(*this);
}

void SceneObject::OnParentChanged() {
    scene_->ActivateHierarchy(*this);
    auto& roots = scene_->roots_;
    const bool isRoot = transform_.parent() == nullptr;
    auto it = std::find(roots.begin(), roots.end(), this);
    // Moving between two parents changes neither branch's outcome; only gaining or losing a parent
    // altogether touches the root list.
    if (isRoot && it == roots.end()) roots.push_back(this);
    if (!isRoot && it != roots.end()) roots.erase(it);
}

Component* SceneObject::AddComponentRaw(std::unique_ptr<Component> c, uint8_t phases,
                                        const TypeInfoBase* type) {
    Component* raw = c.get();
    raw->object_ = this;
    raw->phases_ = phases;
    // typeid of the dereferenced pointer yields the dynamic class, so a component passed as a base
    // pointer still finds its own table.
    raw->type_ = type ? type : TypeRegistry::Find(typeid(*raw));
    if (raw->type_) raw->order_ = raw->type_->executionOrder;
    raw->seq_ = scene_->NextSeq();
    components_.push_back(std::move(c));
    // On an object that is not live or not active, the component is only stored.
    if (live_ && activeInHierarchy_ && !destroying_) scene_->AwakeAndEnable(*raw);
    return raw;
}

std::string SceneObject::Path() const {
    std::string p = name;
    for (const Transform* t = transform_.parent(); t; t = t->parent())
        p = t->sceneObject().name + "/" + p;
    return p;
}

}  // namespace cattery
