#pragma once
// Replaces the global operator new and delete with counting versions, so a benchmark can report the
// heap allocations of the work it times. Include it in exactly one file of a benchmark program.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

// The counting operator new pairs with free(); GCC cannot see that they match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

inline std::atomic<uint64_t> gAllocations{0};
// Called on every counted allocation while set (a benchmark's tracing of where its allocations come from);
// it must not allocate itself.
inline void (*gAllocationHook)() = nullptr;

void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (gAllocationHook) gAllocationHook();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (gAllocationHook) gAllocationHook();
    const std::size_t align = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
