#include "platform/core/Object.h"

#include <atomic>

#include "platform/core/CurrentWorld.h"

namespace cattery {

// Tags cycle through 1..kTagCount: a Ref from a world made a million worlds earlier is the first that
// could be mistaken for a live one.
uint32_t LifeTable::NextTag() {
    static std::atomic<uint32_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) % kTagCount + 1;
}

LifeTable::LifeTable() : tag_(NextTag()) {
    // Count 0 is never handed out: slot 0 and retired slots keep it.
    generations_.push_back(tag_ << kCountBits);
}

LifeId LifeTable::Acquire() {
    if (!free_.empty()) {
        const uint32_t slot = free_.back();
        free_.pop_back();
        return {slot, generations_[slot]};
    }
    const uint32_t gen = (tag_ << kCountBits) | 1u;
    generations_.push_back(gen);
    if (lives::tHot.table == this) lives::SetCurrent(this);
    return {static_cast<uint32_t>(generations_.size() - 1), gen};
}

void LifeTable::Release(LifeId id) {
    if (id.slot == 0 || !Alive(id)) return;
    uint32_t& gen = generations_[id.slot];
    if ((gen & kCountMask) == kCountMask) {
        gen = tag_ << kCountBits;
        ++retired_;
        return;
    }
    ++gen;
    free_.push_back(id.slot);
}

namespace lives {

void SetCurrent(LifeTable* table) {
    tHot = table ? Hot{table->generations_.data(), table->generations_.size(), table} : Hot{};
}

LifeTable& MakeCurrent() {
    CurrentWorld();
    return *tHot.table;
}

}  // namespace lives
}  // namespace cattery
