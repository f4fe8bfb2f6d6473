#include "platform/scene/SceneEvents.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/core/Log.h"
#include "platform/scene/Scene.h"

namespace cattery {
namespace {

// The scene's listeners, made on the first registration and owned by the scene.
class ListenerTable final : public SceneSystem {
public:
    struct Entry {
        std::string name;  // as it was when the listener was listed
        Ref<SceneEventListener> listener;
    };

    static ListenerTable* Of(const Scene& scene) { return scene.FindSystem<ListenerTable>(); }
    static ListenerTable& Make(Scene& scene) {
        if (ListenerTable* t = Of(scene)) return *t;
        return static_cast<ListenerTable&>(scene.AddOwnedSystem(std::make_unique<ListenerTable>()));
    }

    std::vector<Entry> entries;
    // One snapshot buffer per nesting depth, kept for their capacity.
    std::vector<std::vector<Ref<SceneEventListener>>> snapshots;
    int depth = 0;
};

}  // namespace

void SceneEvents::Raise(Scene& scene, std::string_view name) {
    ListenerTable* table = ListenerTable::Of(scene);
    if (!table) return;
    if (table->depth >= kMaxDepth) {
        Log::Error("scene event \"{}\": raised {} deep from its own listeners; refused", name, table->depth);
        return;
    }
    const auto level = static_cast<size_t>(table->depth);
    if (table->snapshots.size() <= level) table->snapshots.resize(level + 1);
    // Moved out while in use: a nested raise may grow the list of buffers.
    std::vector<Ref<SceneEventListener>> heard = std::move(table->snapshots[level]);
    heard.clear();
    for (const ListenerTable::Entry& e : table->entries)
        if (e.name == name && e.listener) heard.push_back(e.listener);
    ++table->depth;
    for (const Ref<SceneEventListener>& l : heard)
        if (l && l->isActiveAndEnabled()) l->Heard();
    // The scene outlives every raise made inside its frame, so its table does too.
    --table->depth;
    table->snapshots[level] = std::move(heard);
}

void SceneEvents::Raise(const Component& from, std::string_view name) {
    Raise(from.scene(), name);
}

size_t SceneEvents::ListenerCount(const Scene& scene, std::string_view name) {
    const ListenerTable* table = ListenerTable::Of(scene);
    if (!table) return 0;
    return static_cast<size_t>(
        std::count_if(table->entries.begin(), table->entries.end(),
                      [&](const ListenerTable::Entry& e) { return e.name == name && e.listener; }));
}

void SceneEventListener::OnEnable() {
    if (event.empty()) {
        Log::Error("{}: SceneEventListener has no event name; it hears nothing", sceneObject().Path());
        return;
    }
    ListenerTable::Make(scene()).entries.push_back({event, this});
    listed_ = true;
}

void SceneEventListener::OnDisable() {
    if (!listed_) return;
    listed_ = false;
    ListenerTable* table = ListenerTable::Of(scene());
    if (!table) return;
    std::erase_if(table->entries, [this](const ListenerTable::Entry& e) { return e.listener.get() == this; });
}

void SceneEventListener::Heard() {
    if (delay > 0.0f)
        Invoke(&SceneEventListener::Fire, delay);
    else
        Fire();
}

void SceneEventListener::Fire() {
    onRaised.Invoke();
}

void SceneEventListener::Describe(TypeInfo<SceneEventListener>& t) {
    t.Field("event", &SceneEventListener::event)
        .Field("onRaised", &SceneEventListener::onRaised)
        .Field("delay", &SceneEventListener::delay);
}

}  // namespace cattery
