#include "platform/device/JavaBridge.h"

#include "platform/device/RecordingJavaBackend.h"

namespace cattery {
namespace {

RecordingJavaBackend& BuiltIn() {
    static RecordingJavaBackend recorder;
    return recorder;
}

JavaBackend* gBackend = nullptr;
uint64_t gGeneration = 1;

}  // namespace

JavaBackend& JavaBridge::Backend() {
    return gBackend ? *gBackend : BuiltIn();
}

void JavaBridge::SetBackend(JavaBackend* backend) {
    gBackend = backend;
    ++gGeneration;
}

uint64_t JavaBridge::generation() {
    return gGeneration;
}

RecordingJavaBackend& JavaBridge::Recorder() {
    return BuiltIn();
}

}  // namespace cattery
