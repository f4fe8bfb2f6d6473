#pragma once
// The trigger contacts of a physics world and their messages. Private to src/platform/physics/*.cpp.
#include <cstdint>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/physics/BulletWorld.h"
#include "platform/physics/PhysicsWorld.h"

namespace cattery {

class PhysicsWorld::TriggerContacts {
public:
    TriggerContacts(physics_detail::BulletWorld& bullet, physics_detail::ChangeLog& changes);
    TriggerContacts(const TriggerContacts&) = delete;
    TriggerContacts& operator=(const TriggerContacts&) = delete;

    // After a step, in this order: the contacts of the entries changed since the last pass, measured on
    // their new placements (ends the change log's epoch); the messages they make against the last
    // pass's contacts; the messages sent.
    void Measure();
    void Diff();
    void Dispatch();

    // A collider leaves the world: its contacts end, and their exits go out with the next messages (with
    // the ones being sent, during a dispatch); none when silent.
    void RemovePairsOf(uint32_t id, bool silent);
    // Sends the collider's exits that wait for the next step now (not during a dispatch).
    void FlushExits(uint32_t id);

    size_t count() const { return pairs_.size(); }

private:
    enum class Message : uint8_t { Enter, Stay, Exit };

    struct Pair {
        uint64_t key;
        Ref<Collider> a;  // the lower id
        Ref<Collider> b;
        bool announced;  // its enter has been sent
    };

    struct Event {
        Message type;
        uint64_t key;
        Ref<Collider> a;
        Ref<Collider> b;
        // Enter and stay: the world memberships they were measured in (a collider switched off and on
        // again is a new member); exits need none.
        uint32_t serialA = 0;
        uint32_t serialB = 0;
    };

    // A collider's shape where it is now: a standalone object, or one member of a body's shape.
    struct Piece {
        physics_detail::ColliderState* state;
        btTransform pose;
    };

    Pair* FindPair(uint64_t key);
    bool Unchanged(const Collider& c) const;
    void PiecesOf(physics_detail::Entry& e, const btCollisionObject& o, std::vector<Piece>& out);
    void TestPair(physics_detail::Entry& e0, const btCollisionObject& o0, physics_detail::Entry& e1,
                  const btCollisionObject& o1);
    static Event Measured(Message type, const Pair& p);
    static void SendTo(SceneObject& o, Message type, Collider& other);
    static void SendSide(Collider& self, Message type, Collider& other);

    physics_detail::BulletWorld& bullet_;
    physics_detail::ChangeLog& changes_;
    std::vector<Pair> pairs_;  // contacts as of the last pass, sorted by key
    std::vector<Pair> next_;
    std::vector<Pair> fresh_;
    std::vector<Pair> merged_;
    std::vector<Event> events_;        // being sent
    std::vector<Event> pendingExits_;  // from colliders that left between passes
    std::vector<Event> enters_;
    std::vector<Event> stays_;
    std::vector<Piece> piecesA_;
    std::vector<Piece> piecesB_;
    std::vector<const btBroadphaseProxy*> nearby_;
    bool dispatching_ = false;
};

}  // namespace cattery
