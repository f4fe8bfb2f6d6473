#include "platform/routine/RoutineScheduler.h"

#include <algorithm>
#include <exception>

#include "platform/core/Log.h"
#include "platform/scene/Component.h"
#include "platform/time/Time.h"

namespace cattery {
namespace {
constexpr double kTimeEpsilon = 1e-6;
}

double detail::RoutineNow() {
    return Time::frameTime();
}

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error("timed sequence ended by an exception: {}", e.what());
    } catch (...) {
        Log::Error("timed sequence ended by an unknown exception");
    }
}

RoutineScheduler::~RoutineScheduler() {
    Clear();
}

void RoutineScheduler::Kill(Entry& e) {
    if (e.dead) return;
    e.dead = true;
    // A routine that stops itself is still executing: it is destroyed once it suspends.
    if (e.id == runningId_) return;
    // Destroying a suspended coroutine runs its locals' destructors and nothing after the wait.
    if (e.h) e.h.destroy();
    e.h = {};
}

void RoutineScheduler::Resume(size_t index) {
    Routine::Handle h = entries_[index].h;
    const uint64_t outer = runningId_;
    runningId_ = entries_[index].id;
    h.resume();
    runningId_ = outer;
    // The step may have stopped this routine or grown the list.
    Entry& e = entries_[index];
    if (e.dead || h.done()) {
        e.dead = true;
        h.destroy();
        e.h = {};
    }
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine r, uint64_t frame) {
    Routine::Handle h = r.Release();
    if (!h) return {};
    const uint64_t id = nextId_++;
    entries_.push_back({h, owner, owner->life(), id, frame, false});
    const size_t index = entries_.size() - 1;
    Resume(index);
    return entries_[index].dead ? RoutineHandle{} : RoutineHandle{id};
}

void RoutineScheduler::Stop(const Component* owner) {
    for (Entry& e : entries_)
        if (e.owner == owner) Kill(e);
}

void RoutineScheduler::Stop(const Component* owner, RoutineHandle h) {
    for (Entry& e : entries_)
        if (e.owner == owner && e.id == h.id) Kill(e);
}

size_t RoutineScheduler::Running(const Component* owner) const {
    size_t n = 0;
    for (const Entry& e : entries_)
        n += e.owner == owner && !e.dead;
    return n;
}

void RoutineScheduler::Run(double now, uint64_t frame) {
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        if (entries_[i].dead) continue;
        if (!lives::Alive(entries_[i].life)) {
            Kill(entries_[i]);
            continue;
        }
        if (entries_[i].lastFrame == frame) continue;
        // The tolerance absorbs float frame steps summing to just under a float wait.
        if (now + kTimeEpsilon < entries_[i].h.promise().resumeAt) continue;
        entries_[i].lastFrame = frame;
        Resume(i);
    }
    std::erase_if(entries_, [](const Entry& e) { return e.dead; });
}

void RoutineScheduler::Clear() {
    for (Entry& e : entries_)
        Kill(e);
    entries_.clear();
}

}  // namespace cattery
