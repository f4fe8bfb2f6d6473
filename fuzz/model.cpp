// libFuzzer entry: one input to ReadModel (FuzzReaders.h).
#include "FuzzReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cattery::fuzz::ReadModel(data, size);
    return 0;
}
