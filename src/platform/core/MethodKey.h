#pragma once
// A member function pointer kept as bytes: the name of a delayed call or of a bound button method,
// comparable without knowing the class, and callable through a per-class trampoline. Methods taking one
// int (a button passing its slot index) have a trampoline of their own.
#include <cstdint>
#include <cstring>

namespace cattery {

class Component;

struct MethodKey {
    using Trampoline = void (*)(Component*, const MethodKey&);
    using IntTrampoline = void (*)(Component*, const MethodKey&, int32_t);

    alignas(8) unsigned char bytes[16] = {};

    template <class T>
    static MethodKey Of(void (T::*m)()) {
        static_assert(sizeof(m) <= sizeof(bytes));
        MethodKey k;
        std::memcpy(k.bytes, &m, sizeof(m));
        return k;
    }
    template <class T>
    static void Call(Component* c, const MethodKey& k) {
        void (T::*m)();
        std::memcpy(&m, k.bytes, sizeof(m));
        (static_cast<T*>(c)->*m)();
    }
    template <class T>
    static MethodKey Of(void (T::*m)(int32_t)) {
        static_assert(sizeof(m) <= sizeof(bytes));
        MethodKey k;
        std::memcpy(k.bytes, &m, sizeof(m));
        return k;
    }
    template <class T>
    static void CallInt(Component* c, const MethodKey& k, int32_t arg) {
        void (T::*m)(int32_t);
        std::memcpy(&m, k.bytes, sizeof(m));
        (static_cast<T*>(c)->*m)(arg);
    }
    bool operator==(const MethodKey& o) const { return std::memcmp(bytes, o.bytes, sizeof(bytes)) == 0; }
};

}  // namespace cattery
