#include "platform/core/Object.h"

namespace cattery::lives {
namespace {
std::vector<uint32_t> freeSlots;
}

LifeId Acquire() {
    if (generations.empty()) generations.push_back(0);
    if (!freeSlots.empty()) {
        const uint32_t slot = freeSlots.back();
        freeSlots.pop_back();
        return {slot, generations[slot]};
    }
    generations.push_back(1);
    return {static_cast<uint32_t>(generations.size() - 1), 1};
}

void Release(LifeId id) {
    if (!Alive(id)) return;
    // Generation 0 never appears on a live slot, so a default LifeId never matches.
    if (++generations[id.slot] == 0) generations[id.slot] = 1;
    freeSlots.push_back(id.slot);
}

}  // namespace cattery::lives
