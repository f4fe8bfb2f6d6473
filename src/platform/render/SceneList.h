#pragma once
// The enabled components of one type in each scene, kept by the components themselves (OnEnable adds,
// OnDisable removes), so the renderer never walks the scene tree. Order is not kept.
#include <algorithm>
#include <unordered_map>
#include <vector>

namespace cattery {

class Scene;

template <class T>
class SceneList {
public:
    static void Add(const Scene* s, T* c) { Lists()[s].push_back(c); }
    static void Remove(const Scene* s, T* c) {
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
        auto it = Lists().find(s);
        return it == Lists().end() ? none : it->second;
    }

private:
    static std::unordered_map<const Scene*, std::vector<T*>>& Lists() {
        static std::unordered_map<const Scene*, std::vector<T*>> lists;
        return lists;
    }
};

}  // namespace cattery
