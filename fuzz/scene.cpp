// libFuzzer entry: one input to ReadScene (FuzzReaders.h).
#include "FuzzReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cattery::fuzz::ReadScene(data, size);
    return 0;
}
