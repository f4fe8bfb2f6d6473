#pragma once
// Pooled lists, one pool per element type and thread for the rest of the run (a list goes back to the
// pool it came from within one mesh rebuild). A list comes out empty and keeps the capacity it grew to,
// so rebuilding a mesh every frame allocates nothing after warm-up.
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
