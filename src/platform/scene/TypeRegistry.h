#pragma once
// The registry of component types by name, which the scene loader creates components from.
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include "platform/scene/TypeInfo.h"

namespace cattery {

class TypeRegistry {
public:
    template <class T>
    static const TypeInfoBase& Register(std::string name) {
        auto info = std::make_unique<TypeInfo<T>>();
        info->name = std::move(name);
        info->type = typeid(T);
        info->phases = PhasesOf<T>();
        info->create = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
        info->isInstance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
        T::Describe(*info);
        return Add(std::move(info));
    }

    static const TypeInfoBase* Find(std::string_view name);
    static const TypeInfoBase* Find(std::type_index type);
    // Creates a registered component on the object, with its type table attached.
    static Component* Create(const TypeInfoBase& type, SceneObject& obj);

private:
    static const TypeInfoBase& Add(std::unique_ptr<TypeInfoBase> info);
};

}  // namespace cattery
