#pragma once
// A world's device: the backend its bridge calls go to (its own recorder unless one is set) and the
// generation of that choice, unique in the process so that a handle cached in one world is never taken
// for one of another's backend.
#include <cstdint>

#include "platform/device/RecordingJavaBackend.h"

namespace cattery {

struct JavaDevice {
    JavaDevice();

    RecordingJavaBackend recorder;
    JavaBackend* backend = nullptr;  // not owned; null: the recorder
    uint64_t generation;

    // A fresh generation for the process.
    static uint64_t NextGeneration();
};

namespace device_detail {
inline thread_local constinit JavaDevice* tCurrent = nullptr;
JavaDevice& MakeCurrent();
}  // namespace device_detail

}  // namespace cattery
