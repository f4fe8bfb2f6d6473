#pragma once
// A scene owns its objects and runs the frame in the engine's order:
//   pending Starts → fixed steps (FixedUpdate → systems' FixedStep: physics and triggers) → Update →
//   due delayed calls → due timed sequences → frame stages (tweens) → LateUpdate → systems' Render →
//   destroys.
// The frame driver commits the store after RunFrame.
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/routine/RoutineScheduler.h"
#include "platform/scene/FrameStage.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/SceneSystem.h"
#include "platform/scene/Template.h"
#include "platform/time/InvokeScheduler.h"

namespace cattery {

class Clock;
class World;
class Scene;

namespace scene_detail {
// The current world's running-scene slot.
inline thread_local constinit Scene** tRunning = nullptr;
}  // namespace scene_detail

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The current world's running scene: set by the frame driver, read by code that has no component at
    // hand.
    static Scene* Current() {
        Scene** s = scene_detail::tRunning;
        return s ? *s : nullptr;
    }
    static void SetCurrent(Scene* s);

    // The world the scene was made in (the current one at the time), which must outlive it. Its objects
    // take their life slots from it, so the scene runs with that world current (Engine sees to it).
    World& world() const { return *world_; }
    // Its world's clock, which its frames advance: the one time source of its delayed calls, timed
    // sequences and tweens.
    Clock& clock() const { return *clock_; }

    std::string name;

    // A new, empty, active object; live at once unless the scene is a template holder or loader staging.
    SceneObject* CreateObject(std::string objName, Transform* parent = nullptr, bool live = true);

    // Copies a template (or any object) with its children and components; references inside the copy
    // point into the copy. Awake and OnEnable of the new active objects run before it returns.
    SceneObject* Instantiate(const Template& t, Transform* parent = nullptr);
    SceneObject* Instantiate(const SceneObject& original, Transform* parent = nullptr);
    SceneObject* Instantiate(const Template& t, const glm::vec3& position, const glm::quat& rotation,
                             Transform* parent = nullptr);

    // Destruction takes effect at the end of the frame; until then the object still answers.
    void Destroy(SceneObject* obj);
    void Destroy(SceneObject* obj, float delaySeconds);
    void Destroy(Component* c);

    SceneObject* FindWithTag(std::string_view tag) const;
    // "Root/child/grandchild"; inactive objects are found too.
    SceneObject* Find(std::string_view path) const;
    template <class T>
    T* FindObjectOfType() const {
        for (SceneObject* r : roots_)
            if (T* t = r->GetComponentInChildren<T>()) return t;
        return nullptr;
    }
    const std::vector<SceneObject*>& roots() const { return roots_; }
    size_t objectCount() const { return objects_.size(); }
    // Objects made since the scene was; with objectCount it tells a frame that made and destroyed as many
    // objects from one that did neither.
    uint64_t objectsMade() const { return made_; }

    // Brings staged (non-live) objects to life: Awake and OnEnable in execution order, then Start is queued.
    void GoLive(const std::vector<SceneObject*>& objects);

    void RunFrame(float dt);

    void AddSystem(SceneSystem* s) { systems_.push_back(s); }
    void RemoveSystem(SceneSystem* s);
    // Registers a system the scene owns; it is destroyed with the scene, after the objects.
    SceneSystem& AddOwnedSystem(std::unique_ptr<SceneSystem> s);
    template <class T>
    T* FindSystem() const {
        for (SceneSystem* s : systems_)
            if (T* t = dynamic_cast<T*>(s)) return t;
        return nullptr;
    }

    RoutineScheduler& routines() { return routines_; }
    const RoutineScheduler& routines() const { return routines_; }
    // Delayed and repeating calls waiting to run, and objects waiting for a delayed destroy.
    size_t delayedCalls() const { return invokes_.size(); }
    size_t delayedDestroys() const { return delayedDestroys_.size(); }

    // The stage registered under `key` (the address of a static object private to its kind), or null.
    FrameStage* FindStage(const void* key) const {
        for (const Stage& s : stages_)
            if (s.key == key) return s.stage.get();
        return nullptr;
    }
    // Stages run in the order they were added. One may be added from inside a stage's run; it runs from
    // that frame on if it comes after the running one.
    FrameStage& AddStage(const void* key, std::unique_ptr<FrameStage> stage);

    // Reserves the per-frame lists so that a steady frame does not allocate.
    void Reserve(size_t components);

private:
    friend class SceneObject;
    friend class Component;
    friend class SceneLoader;

    struct Listed {
        int order;
        uint64_t seq;
        Component* c;  // null: a hole, swept at the next merge
    };
    // One list per phase; a component is in the lists whose Phase bit it has.
    enum class PhaseList : uint8_t { Update, FixedUpdate, LateUpdate };
    static constexpr PhaseList kPhaseLists[] = {PhaseList::Update, PhaseList::FixedUpdate,
                                                PhaseList::LateUpdate};
    static constexpr uint8_t BitOf(PhaseList p) {
        switch (p) {
            case PhaseList::Update:
                return kPhaseUpdate;
            case PhaseList::FixedUpdate:
                return kPhaseFixedUpdate;
            case PhaseList::LateUpdate:
                return kPhaseLateUpdate;
        }
        return 0;
    }
    static bool Before(const Listed& a, const Listed& b);
    std::vector<Listed>& List(PhaseList p) { return lists_[static_cast<size_t>(p)]; }
    const std::vector<Listed>& List(PhaseList p) const { return lists_[static_cast<size_t>(p)]; }

    void ActivateHierarchy(SceneObject& root);
    void ComponentEnabled(Component& c);
    void ComponentDisabled(Component& c, bool objectGoingInactive);
    void AwakeAndEnable(Component& c);
    void AddToLists(Component& c);
    void RemoveFromLists(Component& c);
    void Reorder(Component& c, int order);
    std::vector<Listed>::iterator FindListed(std::vector<Listed>& l, const Component& c);
    void MergePending();
    void RunStarts();
    void RunPhase(PhaseList phase);
    void ProcessDestroys();
    void DestroyNow(SceneObject& obj);
    void DestroyComponentNow(Component& c);
    void CollectSubtree(SceneObject& obj, std::vector<SceneObject*>& out);
    void Clone(const SceneObject& original, Transform* parent, std::vector<SceneObject*>& made);
    void RemoveObjectRecord(SceneObject& obj);
    uint64_t NextSeq() { return ++seq_; }

    World* world_;
    Scene** runningSlot_;  // the running-scene slot of world_
    Clock* clock_;         // the clock of world_
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<SceneObject*> roots_;
    std::vector<Listed> lists_[std::size(kPhaseLists)];  // sorted by (order, seq) but for listsUnsorted_
    std::vector<Component*> pendingAdd_;
    std::vector<Component*> pendingStart_;
    bool listsHaveHoles_ = false;
    bool listsUnsorted_ = false;  // an order changed while listed; the next merge sorts again
    std::vector<Ref<SceneObject>> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    struct DelayedDestroy {
        Ref<SceneObject> obj;
        double at;
    };
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<SceneSystem*> systems_;
    std::vector<std::unique_ptr<SceneSystem>> ownedSystems_;
    // The batches RunStarts and ProcessDestroys work through, kept so that their buffers are reused. Neither
    // is entered from a callback, so one set per scene is enough.
    struct Scratch {
        std::vector<Component*> starts;
        std::vector<Ref<SceneObject>> objects;
        std::vector<Ref<Component>> components;
    };
    Scratch scratch_;
    // Buffers for ActivateHierarchy, which callbacks enter again (an OnEnable that switches another object):
    // each pass borrows a set and gives it back, so passes at any depth reuse earlier ones' memory.
    struct ActivationChange {
        SceneObject* obj;
        bool active;
    };
    struct ActivationScratch {
        std::vector<ActivationChange> changes;
        std::vector<SceneObject*> stack;
    };
    std::vector<ActivationScratch> activationSpares_;
    InvokeScheduler invokes_;
    RoutineScheduler routines_;
    struct Stage {
        const void* key;
        std::unique_ptr<FrameStage> stage;
    };
    std::vector<Stage> stages_;
    uint64_t seq_ = 0;
    uint64_t made_ = 0;
    bool holder_ = false;  // template holder: nothing here ever goes live

    friend class Template;
};

}  // namespace cattery
