/*
 * Turns typed pointers to members into uniform tables that can be walked without knowing a
 * component's class. TypeInfo<T>::Field picks a ValueOps table from the member's type through
 * detail::ValueTraits, stores the member pointer as bytes and adds a function that turns a
 * component into the field's address. A caller asks FieldInfo for that address and passes it to
 * the ops as a void pointer. Nothing checks the pairing at run time, so an address must only go to
 * the ops of its own field. The ops are function-local statics, so bare pointers to them stay
 * valid when field entries are copied.
 */
#pragma once
// Per-type field and method tables. Each component type describes itself once, next to its declaration:
//
//   void Bed::Describe(TypeInfo<Bed>& t) {
//       t.Field("maxPets", &Bed::maxPets).Field("catpos", &Bed::catpos).Method("Sell", &Bed::Sell);
//   }
//
// The tables drive the scene loader, template cloning and debug views. Field values are reached through
// type-erased accessors, so this header stays light (no JSON here).
#include <cstdint>
#include <cstring>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Ref.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Component.h"
#include "platform/scene/Event.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"

namespace cattery {

// The kind tells a caller which optional functions of ValueOps are set: assignRef for the three
// ref kinds, assignResource for Template and Resource, the list functions for List.
enum class FieldKind : uint8_t {
    Bool,
    Int,
    Int64,
    Float,
    Text,
    Vec2,
    Vec3,
    Color,
    ObjectRef,
    TransformRef,
    ComponentRef,
    Template,
    Resource,
    Event,
    List,
};

const char* FieldKindName(FieldKind k);

// Maps objects and components of a cloned original to their copies; anything else maps to itself.
class Remap {
public:
    virtual ~Remap() = default;
    // Can be handed null, because copying an object ref passes on whatever the ref holds without a
    // check.
    virtual SceneObject* Map(SceneObject* o) const = 0;
    virtual Component* Map(Component* c) const = 0;
};

struct FieldInfo;

// How one value type is read and written; lists carry the element's ops.
struct ValueOps {
    FieldKind kind;
    const char* targetType = "";  // component or resource type, for messages
    // Assigns to dst, so dst must already hold a constructed value of the same type as src.
    void (*copy)(void* dst, const void* src, const Remap& r) = nullptr;
    // Ref kinds: points the ref at the object (or its first component of the ref's type); false if none.
    bool (*assignRef)(void* slot, SceneObject* target) = nullptr;
    // Template and resource kinds: loads by path; false when the store has nothing there.
    bool (*assignResource)(void* slot, std::string_view path) = nullptr;
    // For reading back (dumps, debug views): the referenced object, or the resource's path.
    SceneObject* (*refTarget)(const void* slot) = nullptr;
    const Resource* (*resource)(const void* slot) = nullptr;
    // Lists
    const ValueOps* element = nullptr;
    size_t (*listSize)(const void* list) = nullptr;
    void (*listResize)(void* list, size_t n) = nullptr;
    // Does no bounds check, and the pointer it returns holds only until the list is resized.
    void* (*listAt)(void* list, size_t i) = nullptr;
};

struct FieldInfo {
    std::string name;
    const ValueOps* ops = nullptr;
    // Raw bytes of a pointer to member. Only the address function stored beside them knows their
    // real type, so the two must be copied together.
    alignas(8) unsigned char member[16] = {};
    void* (*address)(Component* c, const FieldInfo& f) = nullptr;

    FieldKind kind() const { return ops->kind; }
    void* Address(Component* c) const { return address(c, *this); }
};

// A registered method takes no argument (call) or one int (callInt); exactly one of the two is set.
struct MethodInfo {
    std::string name;
    MethodKey key;
    MethodKey::Trampoline call = nullptr;
    MethodKey::IntTrampoline callInt = nullptr;
};

class TypeInfoBase {
public:
    std::string name;
    // type_index has no empty state, so typeid(void) serves as the value before a real type is
    // set.
    std::type_index type = typeid(void);
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    std::unique_ptr<Component> (*create)() = nullptr;
    uint8_t phases = 0;
    // The type's place in every phase and at creation, unless scene data gives a component its own.
    int executionOrder = 0;

    // The first match wins. A type that calls Field before Base therefore hides a base field of
    // the same name, while the opposite order finds the base's. The result points into the vector,
    // so it is invalid once adding a field reallocates it.
    const FieldInfo* FindField(std::string_view n) const {
        for (const auto& f : fields)
            if (f.name == n) return &f;
        return nullptr;
    }
    const MethodInfo* FindMethod(std::string_view n) const {
        for (const auto& m : methods)
            if (m.name == n) return &m;
        return nullptr;
    }
    // Looks a method up by the key made from its member pointer, for callers that hold a binding
    // and no name.
    const MethodInfo* FindMethod(const MethodKey& k) const {
        for (const auto& m : methods)
            if (m.key == k) return &m;
        return nullptr;
    }
    // True when a component is of this type or derives from it.
    bool (*isInstance)(const Component* c) = nullptr;
};

namespace detail {

// Left undefined on purpose of the type check: a member whose type has no specialization, such as
// a double, fails to compile in Field.
template <class F>
struct ValueTraits;

// Plain values hold no references into the hierarchy, so the remap is ignored.
template <class F>
void CopyPlain(void* d, const void* s, const Remap&) {
    *static_cast<F*>(d) = *static_cast<const F*>(s);
}

// Members of ops beyond the three given here keep their null defaults, so callers must test the
// kind or the pointer before calling one.
#define CATTERY_PLAIN_VALUE(Type, Kind)                                       \
    template <>                                                               \
    struct ValueTraits<Type> {                                                \
        static const ValueOps* Ops() {                                        \
            static const ValueOps ops{FieldKind::Kind, "", &CopyPlain<Type>}; \
            return &ops;                                                      \
        }                                                                     \
    };
CATTERY_PLAIN_VALUE(bool, Bool)
CATTERY_PLAIN_VALUE(int32_t, Int)
CATTERY_PLAIN_VALUE(int64_t, Int64)
CATTERY_PLAIN_VALUE(float, Float)
CATTERY_PLAIN_VALUE(std::string, Text)
CATTERY_PLAIN_VALUE(glm::vec2, Vec2)
CATTERY_PLAIN_VALUE(glm::vec3, Vec3)
CATTERY_PLAIN_VALUE(Color, Color)
#undef CATTERY_PLAIN_VALUE

template <>
struct ValueTraits<Ref<SceneObject>> {
    // Copying goes through the remap: a ref to an object inside the cloned hierarchy moves to its
    // copy, and one to an object outside keeps its target.
    static const ValueOps* Ops() {
        static const ValueOps ops{
            FieldKind::ObjectRef,
            "SceneObject",
            [](void* d, const void* s, const Remap& r) {
                *static_cast<Ref<SceneObject>*>(d) = r.Map(static_cast<const Ref<SceneObject>*>(s)->get());
            },
            [](void* slot, SceneObject* t) {
                *static_cast<Ref<SceneObject>*>(slot) = t;
                return true;
            },
            nullptr,
            [](const void* s) { return static_cast<const Ref<SceneObject>*>(s)->get(); }};
        return &ops;
    }
};

template <>
struct ValueTraits<Ref<Transform>> {
    static const ValueOps* Ops() {
        static const ValueOps ops{FieldKind::TransformRef,
                                  "Transform",
                                  [](void* d, const void* s, const Remap& r) {
                                      Transform* t = static_cast<const Ref<Transform>*>(s)->get();
                                      // The remap knows objects and components only, so a
                                      // transform is translated through its owner and then read
                                      // back from the mapped object.
                                      SceneObject* o = t ? r.Map(&t->sceneObject()) : nullptr;
                                      *static_cast<Ref<Transform>*>(d) = o ? &o->transform() : nullptr;
                                  },
                                  [](void* slot, SceneObject* t) {
                                      *static_cast<Ref<Transform>*>(slot) = &t->transform();
                                      // Cannot fail, since each object holds its transform by
                                      // value, but the target itself must not be null.
                                      return true;
                                  },
                                  nullptr,
                                  [](const void* s) -> SceneObject* {
                                      Transform* t = static_cast<const Ref<Transform>*>(s)->get();
                                      return t ? &t->sceneObject() : nullptr;
                                  }};
        return &ops;
    }
};

const char* TypeNameOf(std::type_index t);

// Neither SceneObject nor Transform is a Component, so the constraint keeps this apart from the
// two specializations above.
template <class C>
requires std::is_base_of_v<Component, C>
struct ValueTraits<Ref<C>> {
    static const ValueOps* Ops() {
        static const ValueOps ops{FieldKind::ComponentRef,
                                  TypeNameOf(typeid(C)),
                                  [](void* d, const void* s, const Remap& r) {
                                      // The remap works on the Component base, so the result is
                                      // cast back to C; an empty ref stays empty without asking
                                      // the remap.
                                      C* c = static_cast<const Ref<C>*>(s)->get();
                                      *static_cast<Ref<C>*>(d) =
                                          c ? dynamic_cast<C*>(r.Map(static_cast<Component*>(c))) : nullptr;
                                  },
                                  [](void* slot, SceneObject* t) {
                                      // Takes the first component that is a C or derives from it.
                                      // When there is none, the slot is cleared before false is
                                      // returned, so its earlier target is lost.
                                      C* c = t->GetComponent<C>();
                                      *static_cast<Ref<C>*>(slot) = c;
                                      return c != nullptr;
                                  },
                                  nullptr,
                                  [](const void* s) -> SceneObject* {
                                      C* c = static_cast<const Ref<C>*>(s)->get();
                                      return c ? &c->sceneObject() : nullptr;
                                  }};
        return &ops;
    }
};

template <class R>
requires std::is_base_of_v<Resource, R>
struct ValueTraits<std::shared_ptr<R>> {
    // Copying duplicates the shared pointer and not the resource, so a clone and its original use
    // the same loaded object.
    static const ValueOps* Ops() {
        static const ValueOps ops{std::is_same_v<R, Template> ? FieldKind::Template : FieldKind::Resource,
                                  TypeNameOf(typeid(R)),
                                  &CopyPlain<std::shared_ptr<R>>,
                                  nullptr,
                                  [](void* slot, std::string_view path) {
                                      // The slot is overwritten even when the load yields null, so
                                      // a failed path doesn't leave the previous resource in
                                      // place.
                                      auto r = Resources::Load<R>(path);
                                      *static_cast<std::shared_ptr<R>*>(slot) = r;
                                      return r != nullptr;
                                  },
                                  nullptr,
                                  [](const void* s) -> const Resource* {
                                      return static_cast<const std::shared_ptr<R>*>(s)->get();
                                  }};
        return &ops;
    }
};

template <>
struct ValueTraits<Event> {
    static const ValueOps* Ops() {
        static const ValueOps ops{FieldKind::Event, "Event", [](void* d, const void* s, const Remap& r) {
                                      auto& dst = *static_cast<Event*>(d);
                                      // Copies the whole event first, which leaves each call aimed
                                      // at the original's target; the loop then redirects these
                                      // one by one. Without it, a clone's event would call into
                                      // the hierarchy it was copied from.
                                      dst = *static_cast<const Event*>(s);
                                      for (auto& c : dst.calls)
                                          c.target = r.Map(c.target.get());
                                  }};
        return &ops;
    }
};

template <class E>
struct ValueTraits<std::vector<E>> {
    static const ValueOps* Ops() {
        // Built by a lambda that runs once, on first use. Asking for the element's ops in it
        // builds that table first, so nested lists resolve from the outside in.
        static const ValueOps ops = [] {
            ValueOps o{FieldKind::List};
            o.element = ValueTraits<E>::Ops();
            // Passes the element's type name up, so a message about a list of refs can name the
            // component type wanted.
            o.targetType = o.element->targetType;
            o.copy = [](void* d, const void* s, const Remap& r) {
                auto& dst = *static_cast<std::vector<E>*>(d);
                const auto& src = *static_cast<const std::vector<E>*>(s);
                // Resizing first makes the lengths equal: copying three elements over a list of
                // five drops the last two, then assigns the rest in place. Each element goes
                // through its own ops, so refs inside lists are remapped too.
                dst.resize(src.size());
                for (size_t i = 0; i < src.size(); ++i)
                    ValueTraits<E>::Ops()->copy(&dst[i], &src[i], r);
            };
            o.listSize = [](const void* l) { return static_cast<const std::vector<E>*>(l)->size(); };
            o.listResize = [](void* l, size_t n) { static_cast<std::vector<E>*>(l)->resize(n); };
            o.listAt = [](void* l, size_t i) -> void* { return &(*static_cast<std::vector<E>*>(l))[i]; };
            return o;
        }();
        return &ops;
    }
};

}  // namespace detail

template <class T>
class TypeInfo : public TypeInfoBase {
public:
    template <class F>
    TypeInfo& Field(std::string fieldName, F T::*member) {
        // Pointer-to-member sizes depend on the compiler and the class's inheritance; one that
        // doesn't fit the buffer stops the build here instead of overrunning it.
        static_assert(sizeof(member) <= sizeof(FieldInfo::member));
        FieldInfo f;
        f.name = std::move(fieldName);
        f.ops = detail::ValueTraits<F>::Ops();
        std::memcpy(f.member, &member, sizeof(member));
        // Captures nothing, so it converts to a plain function pointer; the member to reach comes
        // from the bytes in fi. The component must really be a T, because static_cast doesn't
        // check.
        f.address = [](Component* c, const FieldInfo& fi) -> void* {
            F T::*m;
            std::memcpy(&m, fi.member, sizeof(m));
            return &(static_cast<T*>(c)->*m);
        };
        fields.push_back(std::move(f));
        return *this;
    }
    TypeInfo& ExecutionOrder(int order) {
        executionOrder = order;
        return *this;
    }
    TypeInfo& Method(std::string methodName, void (T::*m)()) {
        // Fills call and leaves callInt null; the int overload below does the reverse, so a caller
        // can tell the two forms apart by which one is set.
        methods.push_back({std::move(methodName), MethodKey::Of(m), &MethodKey::Call<T>, nullptr});
        return *this;
    }
    // Bound by scene data with its argument: { "ref": ..., "component": ..., "method": ..., "int": 0 }.
    TypeInfo& Method(std::string methodName, void (T::*m)(int32_t)) {
        methods.push_back({std::move(methodName), MethodKey::Of(m), nullptr, &MethodKey::CallInt<T>});
        return *this;
    }
    // Inherits the described fields and methods of a registered base.
    template <class B>
    TypeInfo& Base() {
        static_assert(std::is_base_of_v<B, T>);
        // The base describes itself into a temporary table, from which only fields and methods are
        // taken. An execution order set by the base is dropped, so a derived type that needs it
        // must set it again.
        TypeInfo<B> b;
        B::Describe(b);
        // The copied entries still cast to B, which is valid for a T because T derives from B.
        for (const FieldInfo& f : b.fields)
            fields.push_back(f);
        for (const MethodInfo& m : b.methods)
            methods.push_back(m);
        return *this;
    }
};

}  // namespace cattery
