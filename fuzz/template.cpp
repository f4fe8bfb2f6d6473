// libFuzzer entry: one input to ReadTemplate (FuzzReaders.h).
#include "FuzzReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cattery::fuzz::ReadTemplate(data, size);
    return 0;
}
