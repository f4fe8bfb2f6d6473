#pragma once
// Base of every behaviour. The scene calls the lifecycle in the engine's order:
//   Awake      once, when the object is first active (at load, at Instantiate, or when first shown)
//   OnEnable   each time the component becomes active and enabled
//   Start      once, before the component's first Update (next frame for objects made mid-frame)
//   FixedUpdate / Update / LateUpdate   only while active and enabled, and only once started
//   OnDisable  each time it stops being active and enabled (including before destruction)
//   OnDestroy  once, at the end of the frame of its Destroy, if Awake ran
// Only the phases a type overrides cost anything per frame: AddComponent<T> records them.
#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/core/MethodKey.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/routine/Routine.h"

namespace cattery {

class SceneObject;
class Scene;
class Transform;
class Collider;
class TypeInfoBase;

enum Phase : uint8_t {
    kPhaseUpdate = 1,
    kPhaseFixedUpdate = 2,
    kPhaseLateUpdate = 4,
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}

    SceneObject& sceneObject() const { return *object_; }
    Transform& transform() const;
    Scene& scene() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(const std::string& t) const { return tag() == t; }
    template <class T>
    T* GetComponent() const;

    bool enabled() const { return enabled_; }
    // Destroy was called on this component; it goes at the end of the frame.
    bool destroying() const { return destroying_; }
    void SetEnabled(bool e);
    bool isActiveAndEnabled() const;
    // Execution order: lower runs first in every phase and at creation; ties keep creation order. Set it
    // before the object goes live; a later change takes effect from the next phase run (a phase running
    // now still calls the component once, at its old place).
    int executionOrder() const { return order_; }
    void SetExecutionOrder(int order);
    const TypeInfoBase* typeInfo() const { return type_; }

    // Delayed calls; the member pointer is the call's name.
    template <class T>
    void Invoke(void (T::*method)(), float seconds) {
        ScheduleInvoke(MethodKey::Of(method), &MethodKey::Call<T>, seconds, -1.0);
    }
    template <class T>
    void InvokeRepeating(void (T::*method)(), float first, float period) {
        ScheduleInvoke(MethodKey::Of(method), &MethodKey::Call<T>, first, period);
    }
    template <class T>
    bool IsInvoking(void (T::*method)()) const {
        return IsInvokingKey(MethodKey::Of(method));
    }
    bool IsInvoking() const;
    void CancelInvoke();
    template <class T>
    void CancelInvoke(void (T::*method)()) {
        CancelInvokeKey(MethodKey::Of(method));
    }
    // By registered method name, as scene data does; false when the type has no such method.
    bool Invoke(const std::string& methodName, float seconds);
    bool CancelInvoke(const std::string& methodName);

    // Timed sequences; the first step runs at once. Stopped when the object is switched off or destroyed.
    RoutineHandle StartRoutine(Routine r);
    void StopRoutine(RoutineHandle h);
    void StopAllRoutines();

    void ScheduleInvoke(const MethodKey& key, MethodKey::Trampoline fn, double delay, double period);
    bool IsInvokingKey(const MethodKey& key) const;
    void CancelInvokeKey(const MethodKey& key);

private:
    friend class SceneObject;
    friend class Scene;
    friend class TypeRegistry;
    friend class SceneLoader;

    enum class ListState : uint8_t {
        Unlisted,
        Joining,  // waiting to join the phase lists at the next phase run
        Listed,
    };

    SceneObject* object_ = nullptr;
    const TypeInfoBase* type_ = nullptr;
    uint64_t seq_ = 0;  // creation sequence; the tie-break of the execution order
    int order_ = 0;
    uint8_t phases_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;  // OnEnable ran and OnDisable has not
    bool startQueued_ = false;
    bool destroying_ = false;
    ListState listState_ = ListState::Unlisted;
};

// The phases a component type overrides, found at compile time from the member pointer types.
template <class T>
constexpr uint8_t PhasesOf() {
    uint8_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= kPhaseUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= kPhaseFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= kPhaseLateUpdate;
    return m;
}

}  // namespace cattery
