#pragma once
// Every scene object and component owns a life slot. A Ref keeps the slot and its generation, so it reads
// false once the target is destroyed, even after the memory is reused.
//
// The slots live in a life table, one per world (platform/app/World.h). An object takes its slot from
// the world current when it is made and gives it back to that same table, so the world must outlive its
// objects. A Ref is tested against the current world's table: a Ref kept from another world reads false
// (generations carry a tag of their table), never a stranger's object.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/LiveCount.h"

namespace cattery {

struct LifeId {
    uint32_t slot = 0;
    uint32_t gen = 0;
    bool operator==(const LifeId&) const = default;
};

class LifeTable;

namespace lives {
// Makes the table current on this thread (null: none). The world's scope calls it.
void SetCurrent(LifeTable* table);
}  // namespace lives

// One thread at a time (the thread running its world).
class LifeTable {
public:
    LifeTable();
    LifeTable(const LifeTable&) = delete;
    LifeTable& operator=(const LifeTable&) = delete;

    LifeId Acquire();
    void Release(LifeId id);
    // Slot 0 holds a generation no id carries, so the default LifeId is never alive.
    bool Alive(LifeId id) const { return id.slot < generations_.size() && generations_[id.slot] == id.gen; }

    size_t liveCount() const { return generations_.size() - 1 - free_.size() - retired_; }

private:
    // A generation is the table's tag (high bits, unique per table for a long while) and a use count.
    // A slot whose count runs out is retired rather than wrapped, so no id ever comes back to life.
    static constexpr uint32_t kCountBits = 12;
    static constexpr uint32_t kCountMask = (1u << kCountBits) - 1;
    static constexpr uint32_t kTagCount = (1u << (32 - kCountBits)) - 1;
    static uint32_t NextTag();

    friend void lives::SetCurrent(LifeTable* table);

    std::vector<uint32_t> generations_;
    std::vector<uint32_t> free_;
    uint32_t tag_;
    uint32_t retired_ = 0;
};

namespace lives {
// The current world's table and where its generations are: a Ref test reads two thread-local words and
// one generation, as it did when the table was a global. The table refreshes the copy when it grows
// while current. All zero on a thread that has not made its default world yet.
struct Hot {
    const uint32_t* generations = nullptr;
    size_t count = 0;
    LifeTable* table = nullptr;
};
inline thread_local constinit Hot tHot;

LifeTable& MakeCurrent();

// The current world's table; makes the thread's default world when none is current.
inline LifeTable& Current() {
    LifeTable* t = tHot.table;
    return t ? *t : MakeCurrent();
}

// Inline: every Ref test and every tween step asks. Nothing is alive where no world was ever made.
inline bool Alive(LifeId id) {
    const Hot& h = tHot;
    return id.slot < h.count && h.generations[id.slot] == id.gen;
}
}  // namespace lives

class Object {
public:
    Object() : table_(&lives::Current()), life_(table_->Acquire()) { LiveMade(Live::Objects); }
    virtual ~Object() {
        table_->Release(life_);
        LiveGone(Live::Objects);
    }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    LifeId life() const { return life_; }

private:
    LifeTable* table_;
    LifeId life_;
};

}  // namespace cattery
