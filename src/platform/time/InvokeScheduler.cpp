#include "platform/time/InvokeScheduler.h"

#include <algorithm>

#include "platform/time/Time.h"

namespace cattery {

void InvokeScheduler::Add(Component* target, LifeId owner, const MethodKey& key, MethodKey::Trampoline fn,
                          double delay, double period) {
    entries_.push_back({target, owner, key, fn, Time::frameTime() + delay, period, false});
}

void InvokeScheduler::Cancel(LifeId owner) {
    for (Entry& e : entries_)
        if (e.owner == owner) e.cancelled = true;
}

void InvokeScheduler::Cancel(LifeId owner, const MethodKey& key) {
    for (Entry& e : entries_)
        if (e.owner == owner && e.key == key) e.cancelled = true;
}

bool InvokeScheduler::IsPending(LifeId owner) const {
    for (const Entry& e : entries_)
        if (e.owner == owner && !e.cancelled && lives::Alive(e.owner)) return true;
    return false;
}

bool InvokeScheduler::IsPending(LifeId owner, const MethodKey& key) const {
    for (const Entry& e : entries_)
        if (e.owner == owner && e.key == key && !e.cancelled && lives::Alive(e.owner)) return true;
    return false;
}

void InvokeScheduler::Run() {
    const double now = Time::frameTime();
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = entries_[i];
        if (e.cancelled) continue;
        if (!lives::Alive(e.owner)) {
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
        Component* target = e.target;
        MethodKey key = e.key;
        MethodKey::Trampoline fn = e.fn;
        fn(target, key);  // may add entries: `e` is not used after this
    }
    std::erase_if(entries_, [](const Entry& e) { return e.cancelled; });
}

}  // namespace cattery
