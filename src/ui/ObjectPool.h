#pragma once
// A stack of idle objects of one type, so per-frame code reuses them instead of allocating. The pool
// owns every element it creates; Get lends one out until it comes back through Release. After
// warm-up neither allocates. Not thread-safe: main thread only.
#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/Log.h"

namespace cattery::Kelto {

template <class T>
class ObjectPool {
public:
    using Action = std::function<void(T&)>;

    // Either hook may be empty.
    explicit ObjectPool(Action actionOnGet = {}, Action actionOnRelease = {})
        : m_ActionOnGet(std::move(actionOnGet)), m_ActionOnRelease(std::move(actionOnRelease)) {}
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // Valid until the pool is destroyed; hand it back exactly once.
    T* Get() {
        T* element;
        if (m_Stack.empty()) {
            m_Owned.push_back(std::make_unique<T>());
            element = m_Owned.back().get();
            ++m_CountAll;
        } else {
            element = m_Stack.back();
            m_Stack.pop_back();
        }
        if (m_ActionOnGet) m_ActionOnGet(*element);
        return element;
    }

    // A second release of the element returned last is reported and ignored: pushing it again would
    // lend one object to two callers. A repeat further down the stack is not detected.
    void Release(T* element) {
        assert(element);
        if (!m_Stack.empty() && m_Stack.back() == element) {
            Log::Error("Internal error. Trying to destroy object that is already released to pool.");
            return;
        }
        if (m_ActionOnRelease) m_ActionOnRelease(*element);
        m_Stack.push_back(element);
    }

    int32_t countAll() const { return m_CountAll; }
    int32_t countActive() const { return countAll() - countInactive(); }
    int32_t countInactive() const { return static_cast<int32_t>(m_Stack.size()); }

private:
    std::vector<T*> m_Stack;  // most recently returned at the back
    Action m_ActionOnGet;
    Action m_ActionOnRelease;
    int32_t m_CountAll = 0;
    std::vector<std::unique_ptr<T>> m_Owned;
};

}  // namespace cattery::Kelto
