#pragma once
// Ref<T>: a non-owning reference to a scene object, transform or component. It reads false once the
// target has been destroyed (at the end of the frame of its Destroy), so "if it still exists" is `if (ref)`.
#include <cassert>
#include <cstddef>
#include <type_traits>

#include "platform/core/Object.h"

namespace cattery {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p), id_(p ? p->life() : LifeId{}) {}
    Ref(T& r) : ptr_(&r), id_(r.life()) {}
    template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>) Ref(const Ref<U>& o)
        : ptr_(o.get()), id_(ptr_ ? o.life() : LifeId{}) {}

    explicit operator bool() const { return ptr_ && lives::Alive(id_); }
    T* get() const { return *this ? ptr_ : nullptr; }
    T* operator->() const {
        assert(*this && "Ref used after its target was destroyed");
        return ptr_;
    }
    T& operator*() const {
        assert(*this && "Ref used after its target was destroyed");
        return *ptr_;
    }
    LifeId life() const { return id_; }
    // The pointer whatever its state; only for bookkeeping (remapping clones, keys), never to dereference.
    T* raw() const { return ptr_; }

    // A destroyed target compares equal to null, as the game expects.
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return !a; }
    friend bool operator==(const Ref& a, const T* p) { return a.get() == p; }

private:
    T* ptr_ = nullptr;
    LifeId id_;
};

}  // namespace cattery
