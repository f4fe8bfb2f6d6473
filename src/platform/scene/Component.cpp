/*
 * Forwards a component's requests to the scene that holds its object. Delayed calls and timed
 * sequences live in the scene's schedulers, keyed by the component's life(), and phase list
 * membership is the scene's too. SetEnabled leads to lifecycle callbacks through
 * Scene::ComponentEnabled and ComponentDisabled. Nearly everything here goes through object_,
 * which must be set before these methods are called.
 */
#include "platform/scene/Component.h"

#include "platform/core/Log.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TypeInfo.h"

namespace cattery {

Transform& Component::transform() const {
    return object_->transform();
}
Scene& Component::scene() const {
    return object_->scene();
}
const std::string& Component::name() const {
    return object_->name;
}
const std::string& Component::tag() const {
    return object_->tag;
}

// live_ is cleared before OnDisable runs, so this already returns false inside that callback.
bool Component::isActiveAndEnabled() const {
    return enabled_ && object_->activeInHierarchy() && live_;
}

void Component::SetEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    // Before the object goes live only the flag is stored, and Scene::AwakeAndEnable reads it
    // later. A component waiting for destruction gets its OnDisable from the destruction pass.
    if (!object_->live() || destroying_) return;
    if (e) {
        if (object_->activeInHierarchy() && !live_) scene().ComponentEnabled(*this);
    } else if (live_) {
        scene().ComponentDisabled(*this, false);
    }
}

void Component::SetExecutionOrder(int order) {
    if (order == order_) return;
    // A listed entry carries its own copy of the order, so the scene must change both together.
    if (listState_ == ListState::Listed)
        scene().Reorder(*this, order);
    else
        order_ = order;  // read when it joins the lists
}

void Component::ScheduleInvoke(const MethodKey& key, MethodKey::Trampoline fn, double delay, double period) {
    scene().invokes_.Add(this, life(), key, fn, delay, period);
}

bool Component::IsInvokingKey(const MethodKey& key) const {
    return scene().invokes_.IsPending(life(), key);
}
bool Component::IsInvoking() const {
    return scene().invokes_.IsPending(life());
}
void Component::CancelInvoke() {
    scene().invokes_.Cancel(life());
}
void Component::CancelInvokeKey(const MethodKey& key) {
    scene().invokes_.Cancel(life(), key);
}

bool Component::Invoke(const std::string& methodName, float seconds) {
    // A null type_ counts as having no method, so type_ is known to be set past the first check.
    const MethodInfo* m = type_ ? type_->FindMethod(methodName) : nullptr;
    if (!m) {
        Log::Error("Invoke: {} has no method \"{}\"", type_ ? type_->name : std::string("component"),
                   methodName);
        return false;
    }
    if (!m->call) {
        Log::Error("Invoke: method \"{}\" of {} takes an argument; a delayed call cannot pass one",
                   methodName, type_->name);
        return false;
    }
    ScheduleInvoke(m->key, m->call, seconds, -1.0);
    return true;
}

bool Component::CancelInvoke(const std::string& methodName) {
    const MethodInfo* m = type_ ? type_->FindMethod(methodName) : nullptr;
    if (!m) return false;
    CancelInvokeKey(m->key);
    return true;
}

RoutineHandle Component::StartRoutine(Routine r) {
    // enabled_ is not tested: a disabled component on an active object can still start a sequence.
    if (!object_->live() || !object_->activeInHierarchy() || destroying_) {
        Log::Warning("timed sequence not started: \"{}\" is inactive", object_->Path());
        return {};
    }
    return scene().routines_.Start(life(), std::move(r));
}

void Component::StopRoutine(RoutineHandle h) {
    scene().routines_.Stop(life(), h);
}
void Component::StopAllRoutines() {
    scene().routines_.Stop(life());
}

}  // namespace cattery
