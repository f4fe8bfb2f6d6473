#pragma once
// A node of the scene: name, tag, layer, active switch, its transform and its components.
// Objects are owned by their Scene; everything else holds Refs.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

namespace cattery {

class Scene;

class SceneObject : public Object {
public:
    SceneObject(Scene& scene, std::string name);
    ~SceneObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene& scene() const { return *scene_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool CompareTag(const std::string& t) const { return tag == t; }
    bool destroying() const { return destroying_; }
    // A live object takes part in the lifecycle; loader and template prototypes are not live.
    bool live() const { return live_; }

    template <class T>
    T* AddComponent();
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Adds an already constructed component (the registry's factories use this). Without a type table
    // the registered one for the component's dynamic type is attached, if any.
    Component* AddComponentRaw(std::unique_ptr<Component> c, uint8_t phases,
                               const TypeInfoBase* type = nullptr);

    // Path from the scene root, e.g. "Shop/Bed1/catpos".
    std::string Path() const;

private:
    friend class Scene;
    friend class Transform;
    friend class Component;
    void OnParentChanged();

    Scene* scene_;
    Transform transform_{*this};
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool live_ = false;
    bool destroying_ = false;
    bool awoken_ = false;
    size_t sceneIndex_ = 0;
};

template <class T>
T* SceneObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    return static_cast<T*>(AddComponentRaw(std::make_unique<T>(), PhasesOf<T>()));
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (includeInactive || activeInHierarchy_)
        if (T* t = GetComponent<T>()) return t;
    for (Transform* c : transform_.children())
        if (T* t = c->sceneObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
T* SceneObject::GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (T* c = t->sceneObject().GetComponent<T>()) return c;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}

}  // namespace cattery
