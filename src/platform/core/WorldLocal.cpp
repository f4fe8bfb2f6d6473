#include "platform/core/WorldLocal.h"

#include <atomic>

#include "platform/core/CurrentWorld.h"

namespace cattery {

void WorldLocals::Clear() {
    // One at a time from the back: a destructor may still look up a local made before it.
    while (!made_.empty()) {
        const Made m = made_.back();
        made_.pop_back();
        void* p = slots_[m.index];
        slots_[m.index] = nullptr;
        m.destroy(p);
    }
}

size_t WorldLocals::NextIndex() {
    static std::atomic<size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void* WorldLocals::Make(size_t index, void* (*make)(), void (*destroy)(void*)) {
    if (index >= slots_.size()) slots_.resize(index + 1, nullptr);
    // Made before it is recorded: a T whose constructor asks for another local gets it first.
    void* p = make();
    slots_[index] = p;
    made_.push_back({index, destroy});
    return p;
}

namespace world_locals {

WorldLocals& MakeCurrent() {
    CurrentWorld();
    return *tCurrent;
}

}  // namespace world_locals
}  // namespace cattery
