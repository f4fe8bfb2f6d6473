// libFuzzer entry: one input to ReadMesh (FuzzReaders.h).
#include "FuzzReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cattery::fuzz::ReadMesh(data, size);
    return 0;
}
