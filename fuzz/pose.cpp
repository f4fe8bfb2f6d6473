// libFuzzer entry: one input to ReadPose (FuzzReaders.h).
#include "FuzzReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cattery::fuzz::ReadPose(data, size);
    return 0;
}
