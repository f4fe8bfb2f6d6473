#include "platform/routine/RoutineScheduler.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/core/LiveCount.h"
#include "platform/core/Log.h"
#include "platform/time/Time.h"

namespace cattery {
namespace {
constexpr double kTimeEpsilon = 1e-6;
}

double detail::RoutineNow() {
    return Time::frameTime();
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolFrames = false;
#else
constexpr bool kPoolFrames = true;
#endif

// Coroutine frames by size class of 64 bytes, up to kPooledBytes; bigger ones are not kept.
constexpr std::size_t kClassBytes = 64;
constexpr std::size_t kPooledBytes = 4096;

struct FramePool {
    struct Free {
        Free* next;
    };
    Free* lists[kPooledBytes / kClassBytes] = {};
    FramePool() = default;
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;
    ~FramePool() {
        for (Free*& head : lists)
            while (head)
                ::operator delete(std::exchange(head, head->next));
    }
};

thread_local FramePool tFrames;

// The list for frames of n bytes, or -1 when they are not pooled.
int ClassOf(std::size_t n) {
    if (!kPoolFrames || n == 0 || n > kPooledBytes) return -1;
    return static_cast<int>((n - 1) / kClassBytes);
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t n) {
    LiveMade(Live::Routines);
    const int c = ClassOf(n);
    if (c < 0) return ::operator new(n);
    if (FramePool::Free* f = tFrames.lists[c]) {
        tFrames.lists[c] = f->next;
        return f;
    }
    return ::operator new(static_cast<std::size_t>(c + 1) * kClassBytes);
}

void Routine::promise_type::operator delete(void* p, std::size_t n) noexcept {
    LiveGone(Live::Routines);
    const int c = ClassOf(n);
    if (c < 0) {
        ::operator delete(p);
        return;
    }
    auto* f = static_cast<FramePool::Free*>(p);
    f->next = tFrames.lists[c];
    tFrames.lists[c] = f;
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
    // A routine inside its resume, at any depth, is still executing: it is destroyed once it suspends.
    if (e.resuming) return;
    // Destroying a suspended coroutine runs its locals' destructors and nothing after the wait. Those may
    // start routines and grow the list, so `e` is not touched after.
    Routine::Handle h = std::exchange(e.h, {});
    if (h) h.destroy();
}

void RoutineScheduler::Resume(size_t index) {
    Routine::Handle h = entries_[index].h;
    entries_[index].resuming = true;
    h.resume();
    // The step may have grown the list (so the entry is looked up again) or stopped this routine.
    Entry& e = entries_[index];
    e.resuming = false;
    if (e.dead || h.done()) {
        e.dead = true;
        e.h = {};
        h.destroy();
    }
}

RoutineHandle RoutineScheduler::Start(LifeId owner, Routine r) {
    Routine::Handle h = r.Release();
    if (!h) return {};
    const uint64_t id = nextId_++;
    // The first step counts as this frame's resume.
    entries_.push_back({h, owner, id, Time::frameCount(), false, false});
    const size_t index = entries_.size() - 1;
    Resume(index);
    return entries_[index].dead ? RoutineHandle{} : RoutineHandle{id};
}

// By index: a stopped routine's locals may start routines, and those of the same owner go too.
void RoutineScheduler::Stop(LifeId owner) {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].owner == owner) Kill(entries_[i]);
}

void RoutineScheduler::Stop(LifeId owner, RoutineHandle h) {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].owner == owner && entries_[i].id == h.id) Kill(entries_[i]);
}

void RoutineScheduler::Run() {
    const double now = Time::frameTime();
    const uint64_t frame = Time::frameCount();
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        if (entries_[i].dead) continue;
        if (!lives::Alive(entries_[i].owner)) {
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
    for (size_t i = 0; i < entries_.size(); ++i)
        Kill(entries_[i]);
    // Routines inside their resume are destroyed as they suspend, so their entries stay until Run sweeps.
    if (std::none_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.resuming; }))
        entries_.clear();
}

}  // namespace cattery
