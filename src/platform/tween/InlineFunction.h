#pragma once
// A move-only callable stored inline (no heap), for callbacks on hot paths such as tween completion.
// A callable whose captures do not fit is a compile error, not a silent allocation: capture a pointer or
// a Ref instead of a whole object.
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace cattery {

template <class Sig, size_t Capacity = 48>
class InlineFunction;

namespace detail {
template <class F, class Self, class R, class... A>
concept InlineCallable =
    !std::is_same_v<std::decay_t<F>, Self> && std::is_invocable_r_v<R, std::decay_t<F>&, A...>;
}  // namespace detail

template <class R, class... A, size_t Capacity>
class InlineFunction<R(A...), Capacity> {
public:
    InlineFunction() noexcept = default;
    InlineFunction(std::nullptr_t) noexcept {}

    template <detail::InlineCallable<InlineFunction, R, A...> F>
    InlineFunction(F&& f) {  // NOLINT: implicit, so lambdas pass straight in
        using D = std::decay_t<F>;
        static_assert(sizeof(D) <= Capacity, "callback captures too much for the inline buffer");
        static_assert(alignof(D) <= alignof(std::max_align_t), "callback is over-aligned");
        static_assert(std::is_nothrow_move_constructible_v<D>, "callback must be nothrow movable");
        if constexpr (std::is_pointer_v<D> || std::is_member_pointer_v<D>)
            if (f == nullptr) return;
        // A trivial callable moves as the whole buffer, so the bytes it does not fill are defined too.
        if constexpr (std::is_trivially_copyable_v<D> && std::is_trivially_destructible_v<D>)
            std::memset(buf_, 0, Capacity);
        ::new (static_cast<void*>(buf_)) D(std::forward<F>(f));
        invoke_ = [](void* p, A... a) -> R { return (*static_cast<D*>(p))(std::forward<A>(a)...); };
        // Trivial callables (the usual capture of this, a Ref, a few numbers) move by memcpy.
        if constexpr (!std::is_trivially_copyable_v<D> || !std::is_trivially_destructible_v<D>) {
            manage_ = [](void* dst, void* src) noexcept {
                if (dst) ::new (dst) D(std::move(*static_cast<D*>(src)));
                static_cast<D*>(src)->~D();
            };
        }
    }

    InlineFunction(InlineFunction&& o) noexcept { MoveFrom(o); }
    InlineFunction& operator=(InlineFunction&& o) noexcept {
        if (this != &o) {
            Reset();
            MoveFrom(o);
        }
        return *this;
    }
    InlineFunction& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }
    InlineFunction(const InlineFunction&) = delete;
    InlineFunction& operator=(const InlineFunction&) = delete;
    ~InlineFunction() { Reset(); }

    explicit operator bool() const noexcept { return invoke_ != nullptr; }
    R operator()(A... a) { return invoke_(buf_, std::forward<A>(a)...); }

    void Reset() noexcept {
        if (manage_) manage_(nullptr, buf_);
        invoke_ = nullptr;
        manage_ = nullptr;
    }

private:
    using Invoke = R (*)(void*, A...);
    using Manage = void (*)(void* dst, void* src) noexcept;  // move src into dst (if any), destroy src

    void MoveFrom(InlineFunction& o) noexcept {
        if (!o.invoke_) return;
        if (o.manage_)
            o.manage_(buf_, o.buf_);
        else
            std::memcpy(buf_, o.buf_, Capacity);
        invoke_ = o.invoke_;
        manage_ = o.manage_;
        o.invoke_ = nullptr;
        o.manage_ = nullptr;
    }

    alignas(std::max_align_t) unsigned char buf_[Capacity];
    Invoke invoke_ = nullptr;
    Manage manage_ = nullptr;
};

static_assert(sizeof(InlineFunction<void()>) == 64, "a callback should fill one cache line");

}  // namespace cattery
