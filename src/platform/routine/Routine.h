#pragma once
// Timed sequences as C++20 coroutines:
//
//   Routine Money::JumpFly(Ref<Transform> tar) {
//       ...
//       co_await Wait(0.15f);
//       ...
//   }
//   StartRoutine(JumpFly(tar));
//
// A Routine does nothing until StartRoutine, which runs it up to its first wait at once. A wait of t
// seconds started at frame time T resumes in the first frame whose time is at least T + t, after the
// Update calls; a routine resumes at most once a frame. When its component is destroyed or its object
// switched off, the coroutine is destroyed without resuming: locals are destroyed, nothing after the
// wait runs. A routine stopped while its step runs (from that step, or from a routine the step started)
// runs on to its next wait and is destroyed there.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace cattery {

class Routine {
public:
    struct promise_type {
        double resumeAt = 0.0;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        // Frames come from per-thread free lists by size, so that a routine started mid-game allocates
        // nothing once one of its size has finished. Sanitized builds allocate each frame afresh, so
        // that a frame used after its end is caught.
        static void* operator new(std::size_t n);
        static void operator delete(void* p, std::size_t n) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() {
        if (h_) h_.destroy();
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;

    Handle Release() { return std::exchange(h_, {}); }

private:
    Handle h_;
};

// Identifies a started routine for StopRoutine; 0 is "none".
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

namespace detail {
double RoutineNow();
}

struct WaitAwaiter {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().resumeAt = detail::RoutineNow() + seconds;
    }
    void await_resume() const noexcept {}
};

// Suspends for the given seconds of game time.
inline WaitAwaiter Wait(float seconds) {
    return WaitAwaiter{seconds};
}
// Suspends until the next frame.
inline WaitAwaiter NextFrame() {
    return WaitAwaiter{0.0};
}

}  // namespace cattery
