// Trigger contacts are measured after the step, on the placements written back to the transforms, by an
// exact overlap test (touching counts), never from Bullet's manifolds (their points linger for several
// steps after shapes part). Only entries whose Bullet side changed since the previous pass (moved,
// rebuilt, added) are tested, against what their bounds touch in the broadphase; contacts between two
// unchanged entries carry over, so resting contacts cost nothing. Pairs are keyed by collider ids, never
// by pointers.
#include "platform/physics/TriggerContacts.h"

#include <algorithm>
#include <functional>
#include <iterator>

#include "platform/physics/RigidBody.h"
#include "platform/physics/ShapeOverlap.h"
#include "platform/scene/SceneObject.h"

namespace cattery {

using namespace physics_detail;

namespace {

uint64_t PairKey(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(a) << 32) | b;
}

bool KeyHas(uint64_t key, uint32_t id) {
    return static_cast<uint32_t>(key >> 32) == id || static_cast<uint32_t>(key) == id;
}

// Colliders of one body (or, without a body, of one object) never report each other.
const void* OwnerKey(const ColliderState& s) {
    return s.owner ? static_cast<const void*>(s.owner) : static_cast<const void*>(&s.collider->sceneObject());
}

struct Collect : btBroadphaseAabbCallback {
    explicit Collect(std::vector<const btBroadphaseProxy*>& out) : out_(out) {}
    bool process(const btBroadphaseProxy* proxy) override {
        out_.push_back(proxy);
        return true;
    }
    std::vector<const btBroadphaseProxy*>& out_;
};

btCollisionObject* ObjectOf(Entry& e) {
    if (e.isBody) {
        auto& b = static_cast<BodyState&>(e);
        return b.inWorld ? b.body.get() : nullptr;
    }
    return static_cast<ColliderState&>(e).object.get();
}

}  // namespace

PhysicsWorld::TriggerContacts::TriggerContacts(BulletWorld& bullet, ChangeLog& changes)
    : bullet_(bullet), changes_(changes) {
    pairs_.reserve(128);
    next_.reserve(128);
    fresh_.reserve(64);
    merged_.reserve(128);
    nearby_.reserve(64);
    events_.reserve(128);
    pendingExits_.reserve(32);
    enters_.reserve(64);
    stays_.reserve(128);
}

PhysicsWorld::TriggerContacts::Pair* PhysicsWorld::TriggerContacts::FindPair(uint64_t key) {
    auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key,
                               [](const Pair& p, uint64_t k) { return p.key < k; });
    return it != pairs_.end() && it->key == key ? &*it : nullptr;
}

// Whether the collider's Bullet side has stayed as it was since the previous pass.
bool PhysicsWorld::TriggerContacts::Unchanged(const Collider& c) const {
    const ColliderState& s = *c.state_;
    return (s.memberOf ? s.memberOf->stamp : s.stamp) < changes_.epoch;
}

void PhysicsWorld::TriggerContacts::PiecesOf(Entry& e, const btCollisionObject& o, std::vector<Piece>& out) {
    out.clear();
    if (!e.isBody) {
        out.push_back({&static_cast<ColliderState&>(e), o.getWorldTransform()});
        return;
    }
    auto& b = static_cast<BodyState&>(e);
    const btCollisionShape* shape = o.getCollisionShape();
    if (b.compound && shape == b.compound.get()) {
        for (int i = 0; i < b.compound->getNumChildShapes(); ++i)
            if (auto* s = static_cast<ColliderState*>(b.compound->getChildShape(i)->getUserPointer()))
                out.push_back({s, o.getWorldTransform() * b.compound->getChildTransform(i)});
    } else if (auto* s = static_cast<ColliderState*>(shape->getUserPointer())) {
        out.push_back({s, o.getWorldTransform()});
    }
}

void PhysicsWorld::TriggerContacts::TestPair(Entry& e0, const btCollisionObject& o0, Entry& e1,
                                             const btCollisionObject& o1) {
    PiecesOf(e0, o0, piecesA_);
    PiecesOf(e1, o1, piecesB_);
    for (const Piece& a : piecesA_)
        for (const Piece& b : piecesB_) {
            if ((!a.state->trigger && !b.state->trigger) || OwnerKey(*a.state) == OwnerKey(*b.state))
                continue;
            // The pieces of a compound body lie apart; most near misses stop here, before GJK.
            btVector3 aMin, aMax, bMin, bMax;
            a.state->shape->getAabb(a.pose, aMin, aMax);
            b.state->shape->getAabb(b.pose, bMin, bMax);
            if (!TestAabbOverlap(aMin, aMax, bMin, bMax) ||
                !Overlap(a.state->shape.get(), a.pose, b.state->shape.get(), b.pose))
                continue;
            const ColliderState* lo = a.state->id < b.state->id ? a.state : b.state;
            const ColliderState* hi = lo == a.state ? b.state : a.state;
            fresh_.push_back({PairKey(lo->id, hi->id), lo->collider, hi->collider, false});
        }
}

// The contacts after this step, sorted by key, into next_.
void PhysicsWorld::TriggerContacts::Measure() {
    const uint32_t epoch = changes_.epoch;
    // A contact between two unchanged objects still holds; it is still in order, too.
    next_.clear();
    for (const Pair& p : pairs_)
        if (Unchanged(*p.a.raw()) && Unchanged(*p.b.raw())) next_.push_back(p);
    // Every changed object against whatever its bounds touch now.
    fresh_.clear();
    for (Entry* e : changes_.changed) {
        btCollisionObject* o = ObjectOf(*e);
        if (!o || !o->getBroadphaseHandle()) continue;
        if (e->isBody) bullet_.world.updateSingleAabb(o);  // moved by the step
        const btBroadphaseProxy& p = *o->getBroadphaseHandle();
        nearby_.clear();
        Collect collect(nearby_);
        bullet_.broadphase.aabbTest(p.m_aabbMin, p.m_aabbMax, collect);
        for (const btBroadphaseProxy* q : nearby_) {
            auto* other = static_cast<btCollisionObject*>(q->m_clientObject);
            auto* oe = static_cast<Entry*>(other->getUserPointer());
            if (other == o || !oe || (!e->trigger && !oe->trigger)) continue;
            // Two changed objects meet once.
            if (oe->stamp == epoch && std::less<Entry*>()(oe, e)) continue;
            if (!(p.m_collisionFilterGroup & q->m_collisionFilterMask) ||
                !(q->m_collisionFilterGroup & p.m_collisionFilterMask))
                continue;
            if (!TestAabbOverlap(p.m_aabbMin, p.m_aabbMax, q->m_aabbMin, q->m_aabbMax)) continue;
            TestPair(*e, *o, *oe, *other);
        }
    }
    changes_.changed.clear();
    if (!fresh_.empty()) {
        const auto byKey = [](const Pair& a, const Pair& b) { return a.key < b.key; };
        std::sort(fresh_.begin(), fresh_.end(), byKey);
        fresh_.erase(std::unique(fresh_.begin(), fresh_.end(),
                                 [](const Pair& a, const Pair& b) { return a.key == b.key; }),
                     fresh_.end());
        // Disjoint: a fresh contact has an object that changed.
        merged_.clear();
        std::merge(next_.begin(), next_.end(), fresh_.begin(), fresh_.end(), std::back_inserter(merged_),
                   byKey);
        next_.swap(merged_);
    }
    ++changes_.epoch;
}

// Both colliders were just measured, so both are in the world.
PhysicsWorld::TriggerContacts::Event PhysicsWorld::TriggerContacts::Measured(Message type, const Pair& p) {
    return {type, p.key, p.a, p.b, p.a.raw()->state_->serial, p.b.raw()->state_->serial};
}

// exit = previous − current, enter = current − previous, stay = both.
void PhysicsWorld::TriggerContacts::Diff() {
    events_.clear();
    events_.insert(events_.end(), pendingExits_.begin(), pendingExits_.end());
    pendingExits_.clear();
    enters_.clear();
    stays_.clear();
    size_t i = 0, j = 0;
    while (i < pairs_.size() || j < next_.size()) {
        if (j == next_.size() || (i < pairs_.size() && pairs_[i].key < next_[j].key)) {
            if (pairs_[i].announced)
                events_.push_back({Message::Exit, pairs_[i].key, pairs_[i].a, pairs_[i].b});
            ++i;
        } else if (i == pairs_.size() || next_[j].key < pairs_[i].key) {
            next_[j].announced = false;
            enters_.push_back(Measured(Message::Enter, next_[j]));
            ++j;
        } else {
            next_[j].announced = pairs_[i].announced;
            if (next_[j].announced) {
                stays_.push_back(Measured(Message::Stay, next_[j]));
            } else {
                enters_.push_back(Measured(Message::Enter, next_[j]));
            }
            ++i;
            ++j;
        }
    }
    events_.insert(events_.end(), enters_.begin(), enters_.end());
    events_.insert(events_.end(), stays_.begin(), stays_.end());
    pairs_.swap(next_);
}

void PhysicsWorld::TriggerContacts::SendTo(SceneObject& o, Message type, Collider& other) {
    for (size_t i = 0; i < o.components().size(); ++i) {
        if (!o.activeInHierarchy()) return;
        Component* c = o.components()[i].get();
        if (!c->isActiveAndEnabled()) continue;
        switch (type) {
            case Message::Enter:
                c->OnTriggerEnter(other);
                break;
            case Message::Stay:
                c->OnTriggerStay(other);
                break;
            case Message::Exit:
                c->OnTriggerExit(other);
                break;
        }
    }
}

void PhysicsWorld::TriggerContacts::SendSide(Collider& self, Message type, Collider& other) {
    SceneObject& o = self.sceneObject();
    SendTo(o, type, other);
    RigidBody* rb = self.attachedRigidbody();
    if (rb && &rb->sceneObject() != &o) SendTo(rb->sceneObject(), type, other);
}

// Events may be appended while sending (colliders leaving inside callbacks); each is checked before it
// goes out. Both colliders stay allocated throughout: destruction waits for the end of the frame.
void PhysicsWorld::TriggerContacts::Dispatch() {
    dispatching_ = true;
    for (size_t i = 0; i < events_.size(); ++i) {
        const Event ev = events_[i];
        Collider* a = ev.a.get();
        Collider* b = ev.b.get();
        if (!a || !b) continue;
        if (ev.type != Message::Exit) {
            // A side that left the world meanwhile has had (or will get) its exit instead, even if it is
            // back already.
            if (!a->state_ || a->state_->serial != ev.serialA || !b->state_ ||
                b->state_->serial != ev.serialB)
                continue;
            if (ev.type == Message::Enter)
                if (Pair* p = FindPair(ev.key)) p->announced = true;
        }
        SendSide(*a, ev.type, *b);
        SendSide(*b, ev.type, *a);
    }
    events_.clear();
    dispatching_ = false;
}

void PhysicsWorld::TriggerContacts::RemovePairsOf(uint32_t id, bool silent) {
    std::vector<Event>& out = dispatching_ ? events_ : pendingExits_;
    std::erase_if(pairs_, [&](const Pair& p) {
        if (!KeyHas(p.key, id)) return false;
        if (!silent && p.announced) out.push_back({Message::Exit, p.key, p.a, p.b});
        return true;
    });
}

void PhysicsWorld::TriggerContacts::FlushExits(uint32_t id) {
    if (dispatching_) return;
    events_.clear();
    for (const Event& e : pendingExits_)
        if (KeyHas(e.key, id)) events_.push_back(e);
    if (events_.empty()) return;
    std::erase_if(pendingExits_, [&](const Event& e) { return KeyHas(e.key, id); });
    Dispatch();
}

}  // namespace cattery
