#pragma once
// A list of bound calls, as a button's onClick: each entry names a component and one of its
// registered methods, with the int it passes when the method takes one. Targets that are gone are
// skipped.
#include <string>
#include <vector>

#include "platform/core/MethodKey.h"
#include "platform/core/Ref.h"
#include "platform/scene/Component.h"

namespace cattery {

struct EventCall {
    Ref<Component> target;
    MethodKey key;
    MethodKey::Trampoline call = nullptr;
    std::string methodName;                      // for debug views and dumps
    MethodKey::IntTrampoline callInt = nullptr;  // set instead of call for a method taking an int
    int32_t arg = 0;                             // what callInt passes
};

class Event {
public:
    std::vector<EventCall> calls;

    template <class T>
    void AddListener(T* target, void (T::*method)(), std::string name = {}) {
        calls.push_back({Ref<Component>(static_cast<Component*>(target)), MethodKey::Of(method),
                         &MethodKey::Call<T>, std::move(name)});
    }
    template <class T>
    void AddListener(T* target, void (T::*method)(int32_t), int32_t arg, std::string name = {}) {
        calls.push_back({Ref<Component>(static_cast<Component*>(target)), MethodKey::Of(method), nullptr,
                         std::move(name), &MethodKey::CallInt<T>, arg});
    }
    void Invoke() const {
        // A call may change the list (a button rebinding itself); run over a copy of the targets.
        const size_t n = calls.size();
        for (size_t i = 0; i < n && i < calls.size(); ++i) {
            const EventCall c = calls[i];
            if (!c.target) continue;
            if (c.call)
                c.call(c.target.get(), c.key);
            else if (c.callInt)
                c.callInt(c.target.get(), c.key, c.arg);
        }
    }
    size_t size() const { return calls.size(); }
};

}  // namespace cattery
