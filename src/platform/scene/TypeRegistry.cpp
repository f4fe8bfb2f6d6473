/*
 * Keeps one process-wide table of component types, looked up by registered name or by C++ type,
 * and builds components from it. Registration fills in a type's info and hands it to Add, which
 * owns it from then on. Both lookups return pointers into that storage, and Create uses the
 * creation function and phases recorded there. The tables carry no lock, so finish registering
 * before other threads look types up.
 */
#include "platform/scene/TypeRegistry.h"

#include <cassert>
#include <unordered_map>
#include <vector>

#include "platform/core/Log.h"

namespace cattery {
namespace {

// The vector owns the entries and both maps point at them. Each entry is its own heap allocation,
// so those pointers survive the vector growing, and no entry is ever removed.
struct Tables {
    std::vector<std::unique_ptr<TypeInfoBase>> types;
    std::unordered_map<std::string, TypeInfoBase*> byName;
    std::unordered_map<std::type_index, TypeInfoBase*> byType;
};

Tables& T() {
    // Built on first use, so a registration run from another file's static initialiser finds the
    // tables ready.
    static Tables t;
    return t;
}

}  // namespace

const char* FieldKindName(FieldKind k) {
    switch (k) {
        case FieldKind::Bool:
            return "bool";
        case FieldKind::Int:
            return "int";
        case FieldKind::Int64:
            return "64-bit int";
        case FieldKind::Float:
            return "float";
        case FieldKind::Text:
            return "text";
        case FieldKind::Vec2:
            return "vec2";
        case FieldKind::Vec3:
            return "vec3";
        case FieldKind::Color:
            return "colour";
        case FieldKind::ObjectRef:
            return "object reference";
        case FieldKind::TransformRef:
            return "transform reference";
        case FieldKind::ComponentRef:
            return "component reference";
        case FieldKind::Template:
            return "template";
        case FieldKind::Resource:
            return "resource";
        case FieldKind::Event:
            return "event";
        case FieldKind::List:
            return "list";
    }
    return "?";
}

const char* detail::TypeNameOf(std::type_index t) {
    // Registered names are known only after registration; fall back to the C++ name for messages.
    if (const TypeInfoBase* i = TypeRegistry::Find(t)) return i->name.c_str();
    return t.name();
}

const TypeInfoBase& TypeRegistry::Add(std::unique_ptr<TypeInfoBase> info) {
    Tables& t = T();
    if (auto it = t.byName.find(info->name); it != t.byName.end()) {
        // Registering twice (tests that register their own fixtures) keeps the first table.
        return *it->second;
    }
    // Taken before the move below empties `info`; the entry itself does not move, so the pointer
    // stays good.
    TypeInfoBase* p = info.get();
    t.byName.emplace(p->name, p);
    // emplace leaves an existing key alone: a type registered under a second name is still found
    // by type as its first.
    t.byType.emplace(p->type, p);
    t.types.push_back(std::move(info));
    return *p;
}

const TypeInfoBase* TypeRegistry::Find(std::string_view name) {
    auto& m = T().byName;
    // The map hashes std::string keys only, so the view has to be copied for the lookup.
    auto it = m.find(std::string(name));
    return it == m.end() ? nullptr : it->second;
}

const TypeInfoBase* TypeRegistry::Find(std::type_index type) {
    auto& m = T().byType;
    auto it = m.find(type);
    return it == m.end() ? nullptr : it->second;
}

Component* TypeRegistry::Create(const TypeInfoBase& type, SceneObject& obj) {
    return obj.AddComponentRaw(type.create(), type.phases, &type);
}

}  // namespace cattery
