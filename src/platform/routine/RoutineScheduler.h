#pragma once
// The running timed sequences of one scene. See Routine.h for the timing rules.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/Object.h"
#include "platform/routine/Routine.h"

namespace cattery {

class Component;

class RoutineScheduler {
public:
    ~RoutineScheduler();
    // Runs the first step at once; returns 0 when the routine finished inside it.
    RoutineHandle Start(Component* owner, Routine r, uint64_t frame);
    void Stop(const Component* owner);
    void Stop(const Component* owner, RoutineHandle h);
    void Run(double now, uint64_t frame);
    void Clear();
    size_t size() const { return entries_.size(); }
    size_t Running(const Component* owner) const;

private:
    struct Entry {
        Routine::Handle h;
        Component* owner;
        LifeId life;
        uint64_t id;
        uint64_t lastFrame;
        bool dead;
        bool resuming;  // inside its step, perhaps under other routines' steps started from it
    };
    void Kill(Entry& e);
    void Resume(size_t index);
    std::vector<Entry> entries_;
    uint64_t nextId_ = 1;
};

}  // namespace cattery
