#pragma once
// Every scene object and component owns a life slot. A Ref keeps the slot and its generation, so it reads
// false once the target is destroyed, even after the memory is reused. Main thread only.
#include <cstdint>
#include <vector>

namespace cattery {

struct LifeId {
    uint32_t slot = 0;
    uint32_t gen = 0;
    bool operator==(const LifeId&) const = default;
};

namespace lives {
// Generation per slot; slot 0 is the null slot. Constant-initialised, so usable from any static.
inline std::vector<uint32_t> generations;

LifeId Acquire();
void Release(LifeId id);
// Inline: every Ref test and every tween step asks.
inline bool Alive(LifeId id) {
    return id.slot != 0 && id.slot < generations.size() && generations[id.slot] == id.gen;
}
}  // namespace lives

class Object {
public:
    Object() : life_(lives::Acquire()) {}
    virtual ~Object() { lives::Release(life_); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    LifeId life() const { return life_; }

private:
    LifeId life_;
};

}  // namespace cattery
