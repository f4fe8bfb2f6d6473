#pragma once
// Per-world state of a subsystem that the world does not hold by name (the default font atlas, collider
// ids): WorldLocal<T>() is the current world's T, made on first use and destroyed with its world, latest
// made first. For cold paths: a lookup is a thread-local load, a guarded static and an index.
#include <cstddef>
#include <memory>
#include <vector>

namespace cattery {

class WorldLocals {
public:
    WorldLocals() = default;
    ~WorldLocals() { Clear(); }
    WorldLocals(const WorldLocals&) = delete;
    WorldLocals& operator=(const WorldLocals&) = delete;

    template <class T>
    T& Get() {
        const size_t i = IndexOf<T>();
        if (i < slots_.size() && slots_[i]) return *static_cast<T*>(slots_[i]);
        return *static_cast<T*>(Make(
            i, [] { return static_cast<void*>(new T()); }, [](void* p) { delete static_cast<T*>(p); }));
    }

    // Destroys every local, latest made first.
    void Clear();

private:
    static size_t NextIndex();
    template <class T>
    static size_t IndexOf() {
        static const size_t index = NextIndex();
        return index;
    }
    void* Make(size_t index, void* (*make)(), void (*destroy)(void*));

    struct Made {
        size_t index;
        void (*destroy)(void*);
    };
    std::vector<void*> slots_;  // by type index
    std::vector<Made> made_;    // in order of making
};

namespace world_locals {
inline thread_local constinit WorldLocals* tCurrent = nullptr;
WorldLocals& MakeCurrent();
}  // namespace world_locals

template <class T>
T& WorldLocal() {
    WorldLocals* l = world_locals::tCurrent;
    return (l ? *l : world_locals::MakeCurrent()).Get<T>();
}

}  // namespace cattery
