/*
 * Owns a scene's objects and drives them through creation, the phases of each frame and
 * destruction. An enabled component waits in pendingStart_ until RunStarts calls its Start, then
 * in pendingAdd_ until MergePending puts it into the sorted phase lists that RunPhase walks.
 * Callbacks may create, disable or destroy things in the middle of a walk, so additions are
 * queued, removals from the phase lists leave null slots, and destruction waits for
 * ProcessDestroys at the end of the frame. RunFrame must be called with the same world current as
 * at construction, because the clock is remembered from there.
 */
#include "platform/scene/Scene.h"

#include <algorithm>
#include <cassert>

#include "platform/core/CurrentWorld.h"
#include "platform/core/LiveCount.h"
#include "platform/core/Log.h"
#include "platform/scene/TypeInfo.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/time/Time.h"

namespace cattery {
Scene::Scene() : world_(&CurrentWorld()), runningSlot_(scene_detail::tRunning), clock_(&Time::clock()) {
    LiveMade(Live::Scenes);
}

Scene::~Scene() {
    // Another scene may have taken the slot since, so it is cleared only while it still points
    // here.
    if (*runningSlot_ == this) *runningSlot_ = nullptr;
    // Shutdown runs no callbacks: sequences are destroyed first (their frames hold Refs), then the objects.
    routines_.Clear();
    for (Stage& s : stages_)
        s.stage->Shutdown();
    // All components go before any object does, so a component's destructor never runs after some
    // of the scene's objects have been freed.
    for (auto& o : objects_)
        o->components_.clear();
    objects_.clear();
    // Owned systems (physics) outlive the components, whose destructors still unregister from them.
    systems_.clear();
    ownedSystems_.clear();
    LiveGone(Live::Scenes);
}

// ---- creation -------------------------------------------------------------------------------------

SceneObject* Scene::CreateObject(std::string objName, Transform* parent, bool live) {
    auto obj = std::make_unique<SceneObject>(*this, std::move(objName));
    SceneObject* o = obj.get();
    // RemoveObjectRecord uses this index to remove the object without a search, so it must always
    // match the object's place in objects_.
    o->sceneIndex_ = objects_.size();
    // A holder scene's objects stay not live whatever the caller asks for, which keeps lifecycle
    // calls away from templates.
    o->live_ = live && !holder_;
    objects_.push_back(std::move(obj));
    ++made_;
    if (parent) {
        o->transform_.parent_ = parent;
        parent->children_.push_back(&o->transform_);
        o->activeInHierarchy_ = parent->sceneObject().activeInHierarchy_;
    } else {
        roots_.push_back(o);
    }
    return o;
}

namespace {

// Maps originals to their copies during a clone, by binary search over pairs sorted by the
// original's address. A pointer to something outside the copied subtree comes back unchanged, so a
// copied field goes on referring to the same outside object, while a reference within the subtree
// moves to the copy.
class CloneRemap : public Remap {
public:
    std::vector<std::pair<const SceneObject*, SceneObject*>> objects;
    std::vector<std::pair<const Component*, Component*>> components;

    void Sort() {
        std::sort(objects.begin(), objects.end());
        std::sort(components.begin(), components.end());
    }
    SceneObject* Map(SceneObject* o) const override {
        auto it = std::lower_bound(objects.begin(), objects.end(), std::make_pair(o, (SceneObject*)nullptr),
                                   [](const auto& a, const auto& b) { return a.first < b.first; });
        return it != objects.end() && it->first == o ? it->second : o;
    }
    Component* Map(Component* c) const override {
        auto it =
            std::lower_bound(components.begin(), components.end(), std::make_pair(c, (Component*)nullptr),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        return it != components.end() && it->first == c ? it->second : c;
    }
};

}  // namespace

SceneObject* Scene::Instantiate(const Template& t, Transform* parent) {
    if (!t.root) return nullptr;
    return Instantiate(*t.root, parent);
}

// The subtree is collected root first, so made.front() is the copy of the original itself. It is
// still valid after GoLive even if an Awake destroys it, since destruction is only queued.
SceneObject* Scene::Instantiate(const SceneObject& original, Transform* parent) {
    std::vector<SceneObject*> made;
    Clone(original, parent, made);
    if (!holder_) GoLive(made);
    return made.front();
}

SceneObject* Scene::Instantiate(const Template& t, const glm::vec3& position, const glm::quat& rotation,
                                Transform* parent) {
    if (!t.root) return nullptr;
    std::vector<SceneObject*> made;
    Clone(*t.root, parent, made);
    // Placed before it goes live, so Awake already sees the final placement.
    made.front()->transform().SetPosition(position);
    made.front()->transform().SetRotation(rotation);
    if (!holder_) GoLive(made);
    return made.front();
}

// Copies in three passes: objects with their transforms, then components, then field values.
// Fields come last because one may refer to any object or component of the subtree, and the remap
// knows them all only when every copy exists. The copies are left not live; the caller decides
// whether to run GoLive.
void Scene::Clone(const SceneObject& original, Transform* parent, std::vector<SceneObject*>& made) {
    std::vector<SceneObject*> src;
    CollectSubtree(const_cast<SceneObject&>(original), src);

    CloneRemap remap;
    remap.objects.reserve(src.size());
    made.reserve(src.size());
    for (SceneObject* s : src) {
        Transform* p = parent;
        // The subtree's root goes under the caller's parent. Any other object's parent was copied
        // earlier in this loop, so the map already holds it.
        if (s != &original) p = &remap.Map(&s->transform().parent()->sceneObject())->transform();
        SceneObject* d = CreateObject(s->name, p, false);
        d->tag = s->tag;
        d->layer = s->layer;
        d->activeSelf_ = s->activeSelf_;
        d->transform_.localPos_ = s->transform_.localPos_;
        d->transform_.localRot_ = s->transform_.localRot_;
        d->transform_.localScale_ = s->transform_.localScale_;
        remap.objects.emplace_back(s, d);
        // Lookups during the copy need the pairs sorted; parents come before children, so keep it sorted.
        std::inplace_merge(remap.objects.begin(), remap.objects.end() - 1, remap.objects.end());
        made.push_back(d);
    }
    std::vector<std::pair<Component*, Component*>> pairs;
    // src and made run in parallel: made[i] is the copy of src[i].
    for (size_t i = 0; i < src.size(); ++i) {
        for (const auto& c : src[i]->components_) {
            if (c->destroying_) continue;
            if (!c->type_) {
                Log::Error("Instantiate: \"{}\" has a component of an unregistered type; it is not copied",
                           src[i]->Path());
                continue;
            }
            Component* d = TypeRegistry::Create(*c->type_, *made[i]);
            // Written directly, not through the setters, so no callback or list change happens
            // while the copy is incomplete.
            d->enabled_ = c->enabled_;
            d->order_ = c->order_;
            remap.components.emplace_back(c.get(), d);
            pairs.emplace_back(c.get(), d);
        }
    }
    // Components were appended in copying order, but Map searches by address, so they must be
    // sorted before the first field is copied.
    remap.Sort();
    for (auto [s, d] : pairs)
        for (const FieldInfo& f : s->type_->fields)
            f.ops->copy(f.Address(d), f.Address(s), remap);
}

// Settles the flags of the whole set first and runs callbacks afterwards, so the first Awake
// already sees every object live and correctly active. Parents must come before children in the
// list, because each object reads its parent's activeInHierarchy_; CollectSubtree gives that
// order.
void Scene::GoLive(const std::vector<SceneObject*>& objects) {
    for (SceneObject* o : objects) {
        o->live_ = true;
        Transform* p = o->transform_.parent();
        o->activeInHierarchy_ = o->activeSelf_ && (!p || p->sceneObject().activeInHierarchy_);
    }
    // Components of inactive objects are left out; ActivateHierarchy wakes them when their object
    // is first shown.
    std::vector<Component*> comps;
    for (SceneObject* o : objects)
        if (o->activeInHierarchy_)
            for (const auto& c : o->components_)
                comps.push_back(c.get());
    // The creation sequence is unique: a plain sort gives the stable order without a buffer.
    std::sort(comps.begin(), comps.end(), [](const Component* a, const Component* b) {
        // The order spans the whole set, not one object at a time: entries with (order, seq) of
        // (0, 7), (-5, 9) and (0, 3) wake as (-5, 9), (0, 3), (0, 7).
        if (a->order_ != b->order_) return a->order_ < b->order_;
        return a->seq_ < b->seq_;
    });
    // Destruction waits for the end of the frame, so these pointers stay valid throughout.
    for (Component* c : comps)
        if (c->object_->activeInHierarchy_ && !c->destroying_) AwakeAndEnable(*c);
}

// ---- lifecycle -----------------------------------------------------------------------------------

void Scene::ActivateHierarchy(SceneObject& root) {
    // Works in two passes: the first updates the flags down the tree and records each change, the
    // second runs the callbacks, so that no callback sees a half-updated tree. A callback may
    // switch another object and enter this method again, so each call takes buffers of its own
    // from the spares and gives them back at the end.
    ActivationScratch buffers;
    if (!activationSpares_.empty()) {
        buffers = std::move(activationSpares_.back());
        activationSpares_.pop_back();
    }
    std::vector<ActivationChange>& changes = buffers.changes;
    std::vector<SceneObject*>& stack = buffers.stack;
    changes.clear();
    stack.assign(1, &root);
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        Transform* p = o->transform_.parent();
        const bool now = o->activeSelf_ && (!p || p->sceneObject().activeInHierarchy_);
        // Descendants depend on this object only through its flag, so an unchanged flag ends the
        // descent. A child that was off by its own activeSelf_ is thus not reported when its
        // parent is switched off.
        if (now == o->activeInHierarchy_) continue;
        o->activeInHierarchy_ = now;
        changes.push_back({o, now});
        // Pushed in reverse so that the first child is popped first and changes are recorded in
        // document order.
        for (auto it = o->transform_.children_.rbegin(); it != o->transform_.children_.rend(); ++it)
            stack.push_back(&(*it)->sceneObject());
    }
    for (const ActivationChange& ch : changes) {
        SceneObject* o = ch.obj;
        if (!o->live_ || o->destroying_) continue;
        // A callback earlier in this pass may have switched the object again.
        if (o->activeInHierarchy_ != ch.active) continue;
        if (ch.active) {
            // Walked by index because a callback may add components to this object, and growing
            // the vector would invalidate iterators.
            for (size_t i = 0; i < o->components_.size(); ++i) {
                if (!o->activeInHierarchy_) break;
                Component& c = *o->components_[i];
                if (!c.destroying_) AwakeAndEnable(c);
            }
        } else {
            // Systems hear of the change before the components get OnDisable.
            for (SceneSystem* s : systems_)
                s->ObjectDeactivating(*o);
            for (size_t i = 0; i < o->components_.size(); ++i) {
                Component& c = *o->components_[i];
                if (c.live_) ComponentDisabled(c, true);
            }
        }
    }
    activationSpares_.push_back(std::move(buffers));
}

// awoken_ is set before the call, so activation entered again from inside Awake does not repeat
// it. Awake runs even for a disabled component. The conditions for enabling are tested afterwards
// because Awake may disable the component, switch its object off or destroy it.
void Scene::AwakeAndEnable(Component& c) {
    if (!c.awoken_) {
        c.awoken_ = true;
        c.Awake();
    }
    if (c.enabled_ && c.object_->activeInHierarchy_ && !c.live_ && !c.destroying_) ComponentEnabled(c);
}

void Scene::ComponentEnabled(Component& c) {
    // Set before the callback, so that SetEnabled(false) inside OnEnable finds the component live
    // and runs the full disable.
    c.live_ = true;
    c.OnEnable();
    if (!c.live_) return;  // switched off again inside OnEnable
    if (!c.started_) {
        // The queued entry survives a disable, so switching off and on again before Start must not
        // queue the component twice.
        if (!c.startQueued_) {
            c.startQueued_ = true;
            pendingStart_.push_back(&c);
        }
    } else {
        AddToLists(c);
    }
}

// The flag and the lists are dealt with before OnDisable. If the callback enables the component
// again, it joins afresh, and nothing after the callback takes it out of the lists.
void Scene::ComponentDisabled(Component& c, bool objectGoingInactive) {
    c.live_ = false;
    RemoveFromLists(c);
    c.OnDisable();
    // Switching the object off ends its timed sequences; disabling only the component does not.
    if (objectGoingInactive) routines_.Stop(c.life());
}

bool Scene::Before(const Listed& a, const Listed& b) {
    return a.order != b.order ? a.order < b.order : a.seq < b.seq;
}

// Does nothing for a type without phases or for a component already joining or listed, so a
// repeated call cannot create a second entry.
void Scene::AddToLists(Component& c) {
    if (c.phases_ == 0 || c.listState_ != Component::ListState::Unlisted) return;
    c.listState_ = Component::ListState::Joining;
    pendingAdd_.push_back(&c);
}

// A listed entry always carries its component's current order; only the sorting may lag behind.
std::vector<Scene::Listed>::iterator Scene::FindListed(std::vector<Listed>& l, const Component& c) {
    // A binary search needs sorted lists, so after a Reorder the entry is looked for by pointer
    // until MergePending has sorted them. Null slots keep their order and sequence and do not
    // disturb the search.
    if (listsUnsorted_) return std::find_if(l.begin(), l.end(), [&](const Listed& e) { return e.c == &c; });
    auto it = std::lower_bound(l.begin(), l.end(), Listed{c.order_, c.seq_, nullptr}, Before);
    return it != l.end() && it->c == &c ? it : l.end();
}

// A listed entry is set to null instead of erased because RunPhase may be walking that list by
// index; MergePending drops the slot later. A joining component is in no phase list yet, so
// erasing it from pendingAdd_ is enough.
void Scene::RemoveFromLists(Component& c) {
    if (c.listState_ == Component::ListState::Joining) {
        pendingAdd_.erase(std::find(pendingAdd_.begin(), pendingAdd_.end(), &c));
    } else if (c.listState_ == Component::ListState::Listed) {
        for (PhaseList p : kPhaseLists) {
            if (!(c.phases_ & BitOf(p))) continue;
            auto& l = List(p);
            auto it = FindListed(l, c);
            if (it != l.end()) {
                it->c = nullptr;
                listsHaveHoles_ = true;
            }
        }
    }
    c.listState_ = Component::ListState::Unlisted;
}

void Scene::Reorder(Component& c, int order) {
    // The entries keep their places, so a phase running now still visits each component once.
    for (PhaseList p : kPhaseLists) {
        if (!(c.phases_ & BitOf(p))) continue;
        auto& l = List(p);
        auto it = FindListed(l, c);
        if (it != l.end()) it->order = order;
    }
    // Changed only after the loop, since FindListed searches sorted lists by the component's old
    // order.
    c.order_ = order;
    listsUnsorted_ = true;
}

// The steps depend on their order: null slots go first, then the lists are sorted, and only then
// can upper_bound place the joining components. Entries move here, so this must not run while a
// list is being walked; RunPhase calls it before its loop.
void Scene::MergePending() {
    if (listsHaveHoles_) {
        for (auto& l : lists_)
            std::erase_if(l, [](const Listed& e) { return e.c == nullptr; });
        listsHaveHoles_ = false;
    }
    if (listsUnsorted_) {
        // Sequence numbers are unique, so the order is total and the sort needs no scratch buffer.
        for (auto& l : lists_)
            std::sort(l.begin(), l.end(), Before);
        listsUnsorted_ = false;
    }
    if (pendingAdd_.empty()) return;
    for (Component* c : pendingAdd_) {
        for (PhaseList p : kPhaseLists) {
            if (!(c->phases_ & BitOf(p))) continue;
            auto& l = List(p);
            const Listed e{c->order_, c->seq_, c};
            // With entries of (order, seq) (0, 2), (0, 8) and (5, 1), a component with (0, 6) is
            // inserted at index 1.
            l.insert(std::upper_bound(l.begin(), l.end(), e, Before), e);
        }
        c->listState_ = Component::ListState::Listed;
    }
    pendingAdd_.clear();
}

// A Start may enable further components. They collect in pendingStart_ and get a round of their
// own, so they too are started before this call returns. The order holds within a round only: a
// component queued during one runs after it, however low its order.
void Scene::RunStarts() {
    std::vector<Component*>& batch = scratch_.starts;
    while (!pendingStart_.empty()) {
        // The batch is empty here, so the swap hands its spare capacity to pendingStart_ and
        // leaves callbacks a separate vector to add to.
        batch.swap(pendingStart_);
        // The creation sequence is unique, so the order is total (the empty slots are skipped) and a
        // plain sort gives the stable order without a buffer.
        std::sort(batch.begin(), batch.end(), [](const Component* a, const Component* b) {
            // DestroyComponentNow leaves null slots; they sort to the end, and two nulls compare
            // as equal.
            if (!a || !b) return a != nullptr && b == nullptr;
            if (a->order_ != b->order_) return a->order_ < b->order_;
            return a->seq_ < b->seq_;
        });
        for (size_t i = 0; i < batch.size(); ++i) {
            Component* c = batch[i];
            if (!c) continue;
            // Cleared even when Start is skipped, so that a component disabled in the meantime can
            // be queued again at its next enabling.
            c->startQueued_ = false;
            if (!c->live_ || c->started_ || c->destroying_) continue;
            // Set before the call, so that disabling and enabling inside Start leads to the phase
            // lists and not back to the start queue.
            c->started_ = true;
            c->Start();
            if (c->live_) AddToLists(*c);
        }
        batch.clear();
    }
}

// A component disabled by an earlier one in the same walk has become a null slot and is not
// called. If it is enabled again meanwhile, it waits in pendingAdd_ until the next phase run.
void Scene::RunPhase(PhaseList phase) {
    MergePending();
    auto& l = List(phase);
    // Components joining meanwhile wait in pendingAdd_, so the list neither grows nor moves here.
    const size_t n = l.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = l[i].c;
        if (!c) continue;
        switch (phase) {
            case PhaseList::Update:
                c->Update();
                break;
            case PhaseList::FixedUpdate:
                c->FixedUpdate();
                break;
            case PhaseList::LateUpdate:
                c->LateUpdate();
                break;
        }
    }
}

void Scene::SetCurrent(Scene* s) {
    CurrentWorld();
    *scene_detail::tRunning = s;
}

FrameStage& Scene::AddStage(const void* key, std::unique_ptr<FrameStage> stage) {
    assert(!FindStage(key) && "one stage per key");
    stages_.push_back({key, std::move(stage)});
    // The stage is held by pointer, so this reference stays valid when stages_ grows.
    return *stages_.back().stage;
}

void Scene::RunFrame(float dt) {
    assert(&Time::clock() == clock_ && "a scene runs with its own world current");
    *runningSlot_ = this;
    clock_->BeginFrame(dt);
    RunStarts();
    const double now = clock_->frameTime();
    // A long frame can take several fixed steps and a short one none. With a step of 0.02, fixed
    // time at 0.98 and the frame at 1.01, the step to 1.00 runs and the one to 1.02 waits.
    const double fdt = clock_->fixedDeltaTime();
    // Fixed steps catch up with the frame's time; the epsilon absorbs float accumulation.
    while (clock_->fixedTime() + fdt <= now + 1e-7) {
        clock_->BeginFixedStep();
        RunPhase(PhaseList::FixedUpdate);
        for (SceneSystem* s : systems_)
            s->FixedStep();
        clock_->EndFixedStep();
    }
    // The schedulers read this same clock through Time: the scene runs with its world current.
    RunPhase(PhaseList::Update);
    // Delayed calls, sequences and stages run in this order between the two phases, so LateUpdate
    // sees what all of them changed this frame.
    invokes_.Run();
    routines_.Run();
    // By index, since a stage may be added while another runs; it then has its first run in this
    // same frame.
    for (size_t i = 0; i < stages_.size(); ++i)
        stages_[i].stage->RunStage();
    RunPhase(PhaseList::LateUpdate);
    for (SceneSystem* s : systems_)
        s->Render();
    // Comes last, so that objects destroyed during the frame stay in memory through every phase
    // and the rendering.
    ProcessDestroys();
}

// ---- destruction ---------------------------------------------------------------------------------

void Scene::Destroy(SceneObject* obj) {
    // Only marks and queues the object; its callbacks run in ProcessDestroys. The mark makes a
    // second call do nothing, and an object of another scene is ignored. Descendants are marked
    // later, in DestroyNow.
    if (!obj || obj->destroying_ || &obj->scene() != this) return;
    obj->destroying_ = true;
    destroyQueue_.push_back(obj);
}

void Scene::Destroy(SceneObject* obj, float delaySeconds) {
    if (!obj) return;
    if (delaySeconds <= 0.0f) {
        Destroy(obj);
        return;
    }
    // The object is not marked as destroying until its time comes. With a frame time of 10.0 and a
    // delay of 0.5, it goes at the end of the first frame whose time is at least 10.5.
    delayedDestroys_.push_back({obj, clock_->frameTime() + delaySeconds});
}

void Scene::Destroy(Component* c) {
    if (!c || c->destroying_) return;
    c->destroying_ = true;
    componentDestroyQueue_.push_back(c);
}

// Appends without clearing, so a caller that uses a vector again must clear it first.
void Scene::CollectSubtree(SceneObject& obj, std::vector<SceneObject*>& out) {
    // Depth-first preorder keeps document order for the lifecycle calls.
    out.push_back(&obj);
    for (Transform* c : obj.transform_.children_)
        CollectSubtree(c->sceneObject(), out);
}

// Due delays are moved to the queue once, then both queues are emptied repeatedly, because
// OnDisable and OnDestroy may destroy more. Those go in the same frame, while a delayed destroy
// requested here waits for a later call.
void Scene::ProcessDestroys() {
    if (!delayedDestroys_.empty()) {
        const double now = clock_->frameTime();
        for (auto& d : delayedDestroys_) {
            if (!d.obj) continue;
            if (now >= d.at) {
                Destroy(d.obj.get());
                d.obj = nullptr;
            }
        }
        std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return !d.obj; });
    }
    std::vector<Ref<SceneObject>>& objs = scratch_.objects;
    std::vector<Ref<Component>>& comps = scratch_.components;
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        // The swap gives a batch that callbacks cannot grow. Entries are tested before use because
        // an object or component may already have gone along with its parent.
        comps.swap(componentDestroyQueue_);
        for (const Ref<Component>& c : comps)
            if (c) DestroyComponentNow(*c);
        comps.clear();
        objs.swap(destroyQueue_);
        for (const Ref<SceneObject>& o : objs)
            if (o) DestroyNow(*o);
        objs.clear();
    }
}

// Tears down in a fixed order: OnDisable, OnDestroy, the systems, then every list or scheduler
// that still refers to the component, and its memory last. c must not be used after the erase.
void Scene::DestroyComponentNow(Component& c) {
    if (c.live_) ComponentDisabled(c, true);
    if (c.awoken_) {
        // Cleared before the call so that OnDestroy cannot run twice; a component that never woke
        // gets none.
        c.awoken_ = false;
        c.OnDestroy();
    }
    for (SceneSystem* s : systems_)
        s->ComponentDestroying(c);
    RemoveFromLists(c);
    invokes_.Cancel(c.life());
    routines_.Stop(c.life());
    if (c.startQueued_) std::replace(pendingStart_.begin(), pendingStart_.end(), &c, (Component*)nullptr);
    auto& list = c.object_->components_;
    // Looked up only now, since the callbacks above may have changed the object's component
    // vector.
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
    if (it != list.end()) list.erase(it);
}

// Destroys an object with its whole subtree, one stage at a time: every OnDisable comes before the
// first OnDestroy, and nothing is freed until all callbacks and unregistering are done. The
// subtree is collected again after each stage that may have changed it.
void Scene::DestroyNow(SceneObject& obj) {
    std::vector<SceneObject*> subtree;
    CollectSubtree(obj, subtree);
    for (SceneObject* o : subtree)
        o->destroying_ = true;
    // Components see OnDisable, then OnDestroy, as when the object is switched off first.
    for (SceneObject* o : subtree) {
        if (!o->live_) continue;
        if (o->activeInHierarchy_) {
            for (SceneSystem* s : systems_)
                s->ObjectDeactivating(*o);
            for (size_t i = 0; i < o->components_.size(); ++i) {
                Component& c = *o->components_[i];
                if (c.live_) ComponentDisabled(c, true);
            }
        }
    }
    for (SceneObject* o : subtree)
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (c.awoken_) {
                c.awoken_ = false;
                c.OnDestroy();
            }
        }
    // Callbacks may have added children; they go with their parent.
    subtree.clear();
    CollectSubtree(obj, subtree);
    // By index: stopping a routine runs its locals' destructors, which may add components.
    for (SceneObject* o : subtree)
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            for (SceneSystem* s : systems_)
                s->ComponentDestroying(c);
            RemoveFromLists(c);
            invokes_.Cancel(c.life());
            routines_.Stop(c.life());
            if (c.startQueued_)
                std::replace(pendingStart_.begin(), pendingStart_.end(), &c, (Component*)nullptr);
        }
    // Or children: those get the whole destruction of their own before their parent goes.
    // (A count would miss a child added while another was moved away.)
    std::vector<SceneObject*> late;
    CollectSubtree(obj, late);
    if (late != subtree) {
        // Keeps only the topmost newcomers. If A and B were handled and C now hangs under B with D
        // under C, C stays in the list because its parent was handled, and D is dropped because
        // DestroyNow(C) takes it along. obj itself is in the sorted set, so its possibly null
        // parent is never read.
        std::sort(subtree.begin(), subtree.end());
        std::erase_if(late, [&](SceneObject* o) {
            return std::binary_search(subtree.begin(), subtree.end(), o) ||
                   !std::binary_search(subtree.begin(), subtree.end(),
                                       &o->transform_.parent()->sceneObject());
        });
        for (SceneObject* o : late)
            DestroyNow(*o);
        subtree.clear();
        CollectSubtree(obj, subtree);
    }
    // Unlinked before anything is freed, so that neither the parent's child list nor roots_ keeps
    // a dangling pointer.
    if (obj.transform_.parent_) {
        obj.transform_.DetachFromParent();
    } else {
        auto it = std::find(roots_.begin(), roots_.end(), &obj);
        if (it != roots_.end()) roots_.erase(it);
    }
    // Reverse preorder frees children before their parents.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it)
        RemoveObjectRecord(**it);
}

// Fills the gap with the last object instead of shifting the rest: removing index 1 of 5 moves the
// object at 4 to 1 and updates its index. The order of objects_ is therefore not the creation
// order.
void Scene::RemoveObjectRecord(SceneObject& obj) {
    const size_t i = obj.sceneIndex_;
    obj.components_.clear();
    if (i != objects_.size() - 1) {
        std::swap(objects_[i], objects_.back());
        objects_[i]->sceneIndex_ = i;
    }
    objects_.pop_back();
}

// ---- queries -------------------------------------------------------------------------------------

namespace {
SceneObject* FindTagIn(SceneObject* o, std::string_view tag) {
    // An inactive object hides its whole subtree, so nothing below it needs to be searched.
    if (!o->activeInHierarchy()) return nullptr;
    if (o->tag == tag) return o;
    for (Transform* c : o->transform().children())
        if (SceneObject* r = FindTagIn(&c->sceneObject(), tag)) return r;
    return nullptr;
}
}  // namespace

SceneObject* Scene::FindWithTag(std::string_view tag) const {
    for (SceneObject* r : roots_)
        if (SceneObject* o = FindTagIn(r, tag)) return o;
    return nullptr;
}

// For a path "A/B/C" the first part picks a root and "B/C" goes to that root's Transform::Find.
// Roots may share a name, so a failed search goes on to the next one. Unlike FindWithTag, this
// does not skip inactive roots.
SceneObject* Scene::Find(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (SceneObject* r : roots_) {
        if (r->name != first) continue;
        if (slash == std::string_view::npos) return r;
        if (Transform* t = r->transform().Find(path.substr(slash + 1))) return &t->sceneObject();
    }
    return nullptr;
}

// Only ends the calls to the system. One added through AddOwnedSystem stays in memory until the
// scene is destroyed.
void Scene::RemoveSystem(SceneSystem* s) {
    std::erase(systems_, s);
}

SceneSystem& Scene::AddOwnedSystem(std::unique_ptr<SceneSystem> s) {
    SceneSystem& r = *s;
    ownedSystems_.push_back(std::move(s));
    systems_.push_back(&r);
    return r;
}

// Makes room in advance so that these vectors seldom have to grow while frames run; the sizes are
// not limits. For 400 components, each list gets room for 400 entries and each destruction queue
// for 100.
void Scene::Reserve(size_t components) {
    for (auto& l : lists_)
        l.reserve(components);
    pendingAdd_.reserve(components);
    pendingStart_.reserve(components);
    objects_.reserve(components);
    // Objects waiting for their destruction: a quarter of the components is far more than a shop has in
    // flight at once (each sale's pet, gift box and cash, each leaving customer).
    const size_t dying = components / 4;
    delayedDestroys_.reserve(dying);
    destroyQueue_.reserve(dying);
    componentDestroyQueue_.reserve(dying);
    scratch_.objects.reserve(dying);
    scratch_.components.reserve(dying);
}

// ---- templates -----------------------------------------------------------------------------------

Template::Template() : holder_(std::make_unique<Scene>()) {
    // Marks the scene as a holder, so objects created or cloned into it exist without going live
    // and serve only as originals for Instantiate.
    holder_->holder_ = true;
}
Template::~Template() = default;

}  // namespace cattery
