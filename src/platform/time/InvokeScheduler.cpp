#include "platform/time/InvokeScheduler.h"

#include <algorithm>

#include "platform/scene/Component.h"

namespace cattery {

void InvokeScheduler::Add(Component* owner, const MethodKey& key, MethodKey::Trampoline fn, double due,
                          double period) {
    entries_.push_back({owner, owner->life(), key, fn, due, period, false});
}

void InvokeScheduler::Cancel(const Component* owner) {
    for (Entry& e : entries_)
        if (e.owner == owner) e.cancelled = true;
}

void InvokeScheduler::Cancel(const Component* owner, const MethodKey& key) {
    for (Entry& e : entries_)
        if (e.owner == owner && e.key == key) e.cancelled = true;
}

bool InvokeScheduler::IsPending(const Component* owner) const {
    for (const Entry& e : entries_)
        if (e.owner == owner && !e.cancelled && lives::Alive(e.life)) return true;
    return false;
}

bool InvokeScheduler::IsPending(const Component* owner, const MethodKey& key) const {
    for (const Entry& e : entries_)
        if (e.owner == owner && e.key == key && !e.cancelled && lives::Alive(e.life)) return true;
    return false;
}

void InvokeScheduler::Run(double now) {
    running_ = true;
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = entries_[i];
        if (e.cancelled) continue;
        if (!lives::Alive(e.life)) {
            e.cancelled = true;
            continue;
        }
        // The tolerance absorbs float frame steps summing to just under a float delay.
        if (now + 1e-6 < e.due) continue;
        if (e.period < 0) {
            e.cancelled = true;
        } else {
            // The period counts from the due time; a period of 0 repeats every frame.
            e.due += e.period;
            if (e.period <= 0) e.due = now;
        }
        Component* owner = e.owner;
        MethodKey key = e.key;
        MethodKey::Trampoline fn = e.fn;
        fn(owner, key);  // may add entries: `e` is not used after this
    }
    running_ = false;
    std::erase_if(entries_, [](const Entry& e) { return e.cancelled; });
}

}  // namespace cattery
