#include "platform/core/Object.h"

#include <vector>

namespace cattery::lives {
namespace {

struct Table {
    std::vector<uint32_t> gens{0};  // slot 0 is the null slot
    std::vector<uint32_t> freeSlots;
};

Table& T() {
    static Table t;
    return t;
}

}  // namespace

LifeId Acquire() {
    Table& t = T();
    if (!t.freeSlots.empty()) {
        uint32_t slot = t.freeSlots.back();
        t.freeSlots.pop_back();
        return {slot, t.gens[slot]};
    }
    t.gens.push_back(1);
    return {static_cast<uint32_t>(t.gens.size() - 1), 1};
}

void Release(LifeId id) {
    Table& t = T();
    if (id.slot == 0 || id.slot >= t.gens.size() || t.gens[id.slot] != id.gen) return;
    // Generation 0 never appears on a live slot, so a default LifeId never matches.
    if (++t.gens[id.slot] == 0) t.gens[id.slot] = 1;
    t.freeSlots.push_back(id.slot);
}

bool Alive(LifeId id) {
    const Table& t = T();
    return id.slot != 0 && id.slot < t.gens.size() && t.gens[id.slot] == id.gen;
}

}  // namespace cattery::lives
