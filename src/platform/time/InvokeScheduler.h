#pragma once
// Delayed and repeating calls of one scene, keyed by owner component and method.
// A call runs in the first frame whose time reaches its due time; a repeating call keeps its period
// from its due times, not from when it ran. Calls added while the scheduler runs wait for the next tick;
// cancelled ones are skipped and swept afterwards.
#include <vector>

#include "platform/core/MethodKey.h"
#include "platform/core/Object.h"

namespace cattery {

class Component;

class InvokeScheduler {
public:
    void Add(Component* owner, const MethodKey& key, MethodKey::Trampoline fn, double due, double period);
    void Cancel(const Component* owner);
    void Cancel(const Component* owner, const MethodKey& key);
    bool IsPending(const Component* owner) const;
    bool IsPending(const Component* owner, const MethodKey& key) const;
    void Run(double now);
    size_t size() const { return entries_.size(); }
    void Reserve(size_t n) { entries_.reserve(n); }

private:
    struct Entry {
        Component* owner;
        LifeId life;
        MethodKey key;
        MethodKey::Trampoline fn;
        double due;
        double period;  // < 0: once
        bool cancelled;
    };
    std::vector<Entry> entries_;
    bool running_ = false;
};

}  // namespace cattery
