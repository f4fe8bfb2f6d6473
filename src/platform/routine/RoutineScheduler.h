#pragma once
// The running timed sequences of one scene, keyed by their owner's life. See Routine.h for the timing
// rules; the frame's time and count come from Time, as for delayed calls and tweens.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/Object.h"
#include "platform/routine/Routine.h"

namespace cattery {

class RoutineScheduler {
public:
    ~RoutineScheduler();
    // Runs the first step at once; returns 0 when the routine finished inside it.
    RoutineHandle Start(LifeId owner, Routine r);
    void Stop(LifeId owner);
    void Stop(LifeId owner, RoutineHandle h);
    // Resumes the routines whose wait is over, each at most once a frame.
    void Run();
    void Clear();
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        Routine::Handle h;
        LifeId owner;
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
