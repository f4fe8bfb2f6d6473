#pragma once
// Delayed and repeating calls of one scene, keyed by the owner's life and the method.
// A call runs in the first frame whose time reaches its due time; a repeating call keeps its period
// from its due times, not from when it ran. Calls added while the scheduler runs wait for the next tick;
// cancelled ones are skipped and swept afterwards. The frame's time comes from Time, as for timed
// sequences and tweens.
#include <cstddef>
#include <vector>

#include "platform/core/MethodKey.h"
#include "platform/core/Object.h"

namespace cattery {

class Component;

class InvokeScheduler {
public:
    // `target` is only handed to the trampoline, and only while `owner` is alive.
    void Add(Component* target, LifeId owner, const MethodKey& key, MethodKey::Trampoline fn, double delay,
             double period);
    void Cancel(LifeId owner);
    void Cancel(LifeId owner, const MethodKey& key);
    bool IsPending(LifeId owner) const;
    bool IsPending(LifeId owner, const MethodKey& key) const;
    void Run();
    // Calls waiting, cancelled ones not yet swept included.
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        Component* target;
        LifeId owner;
        MethodKey key;
        MethodKey::Trampoline fn;
        double due;
        double period;  // < 0: once
        bool cancelled;
    };
    std::vector<Entry> entries_;
};

}  // namespace cattery
