#include "platform/device/JavaBridge.h"

#include <atomic>

#include "platform/core/WorldLocal.h"
#include "platform/device/RecordingJavaBackend.h"

namespace cattery {
namespace {

// Unique in the process, so a handle cached in one world is never taken for one of another's backend.
uint64_t NextGeneration() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Each world has its own device: two headless games record their own calls.
struct Device {
    RecordingJavaBackend recorder;
    JavaBackend* backend = nullptr;
    uint64_t generation = NextGeneration();
};

Device& D() {
    return WorldLocal<Device>();
}

}  // namespace

JavaBackend& JavaBridge::Backend() {
    Device& d = D();
    return d.backend ? *d.backend : d.recorder;
}

void JavaBridge::SetBackend(JavaBackend* backend) {
    Device& d = D();
    d.backend = backend;
    d.generation = NextGeneration();
}

uint64_t JavaBridge::generation() {
    return D().generation;
}

RecordingJavaBackend& JavaBridge::Recorder() {
    return D().recorder;
}

}  // namespace cattery
