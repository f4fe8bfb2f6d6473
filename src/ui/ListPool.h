#pragma once
// Pooled lists, one pool per element type and thread for the thread's life (two games on two threads
// never share one). A list comes out empty and keeps the capacity it grew to, so code that needs a list
// every frame allocates nothing after warm-up. Release a list on the thread that got it.
#include <vector>

#include "ui/ObjectPool.h"

namespace cattery::Kelto {

template <class T>
class ListPool {
public:
    static std::vector<T>* Get() { return Pool().Get(); }
    static void Release(std::vector<T>* toRelease) { Pool().Release(toRelease); }

private:
    static ObjectPool<std::vector<T>>& Pool() {
        // Made on first use, so no pool depends on static initialisation order.
        static thread_local ObjectPool<std::vector<T>> m_ListPool({}, [](std::vector<T>& l) { l.clear(); });
        return m_ListPool;
    }
};

}  // namespace cattery::Kelto
