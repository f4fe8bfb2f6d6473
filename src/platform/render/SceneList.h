#pragma once
// The enabled components of one type in each scene, kept by the components themselves (OnEnable adds,
// OnDisable removes), so the renderer never walks the scene tree. Order is not kept.
//
// The table is shared by every scene in the process, so finding, adding and dropping a scene's list is
// locked; a scene's own list is only touched by the thread running that scene, and stays put while
// other scenes' lists come and go (a node-based map), so Of() hands it out without holding the lock.
#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace cattery {

class Scene;

template <class T>
class SceneList {
public:
    static void Add(const Scene* s, T* c) {
        std::vector<T*>* v;
        {
            std::lock_guard lock(Mutex());
            v = &Lists()[s];
        }
        v->push_back(c);
    }
    static void Remove(const Scene* s, T* c) {
        std::lock_guard lock(Mutex());
        auto it = Lists().find(s);
        if (it == Lists().end()) return;
        auto& v = it->second;
        if (auto p = std::find(v.begin(), v.end(), c); p != v.end()) {
            *p = v.back();
            v.pop_back();
        }
        if (v.empty()) Lists().erase(it);
    }
    static const std::vector<T*>& Of(const Scene* s) {
        static const std::vector<T*> none;
        std::lock_guard lock(Mutex());
        auto it = Lists().find(s);
        return it == Lists().end() ? none : it->second;
    }

private:
    static std::unordered_map<const Scene*, std::vector<T*>>& Lists() {
        static std::unordered_map<const Scene*, std::vector<T*>> lists;
        return lists;
    }
    static std::mutex& Mutex() {
        static std::mutex m;
        return m;
    }
};

}  // namespace cattery
