#pragma once
// A member function pointer kept as bytes: the name of a delayed call or of a bound button method,
// comparable without knowing the class, and callable through a per-class trampoline.
#include <cstring>

namespace cattery {

class Component;

struct MethodKey {
    using Trampoline = void (*)(Component*, const MethodKey&);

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
    bool operator==(const MethodKey& o) const { return std::memcmp(bytes, o.bytes, sizeof(bytes)) == 0; }
};

}  // namespace cattery
