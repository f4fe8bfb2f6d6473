/*
 * Sends bridge calls to the device of the thread's current world, and gives each choice of backend
 * its own generation number.
 */
#include "platform/device/JavaBridge.h"

#include <atomic>

#include "platform/core/CurrentWorld.h"
#include "platform/device/JavaDevice.h"

namespace cattery {
namespace {

JavaDevice& D() {
    JavaDevice* d = device_detail::tCurrent;
    return d ? *d : device_detail::MakeCurrent();
}

}  // namespace

JavaDevice::JavaDevice() : generation(NextGeneration()) {}

uint64_t JavaDevice::NextGeneration() {
    // Counting starts at 1, so 0 is not handed out as a generation.
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

namespace device_detail {

JavaDevice& MakeCurrent() {
    // Called for its side effect: tCurrent must be set afterwards, because the next line
    // dereferences it.
    CurrentWorld();
    return *tCurrent;
}

}  // namespace device_detail

JavaBackend& JavaBridge::Backend() {
    JavaDevice& d = D();
    return d.backend ? *d.backend : d.recorder;
}

void JavaBridge::SetBackend(JavaBackend* backend) {
    JavaDevice& d = D();
    d.backend = backend;
    // Even setting the same backend again makes handles cached earlier count as stale.
    d.generation = JavaDevice::NextGeneration();
}

uint64_t JavaBridge::generation() {
    return D().generation;
}

RecordingJavaBackend& JavaBridge::Recorder() {
    return D().recorder;
}

}  // namespace cattery
