// libFuzzer entry: one input to ReadScript (FuzzReaders.h).
#include "FuzzReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cattery::fuzz::ReadScript(data, size);
    return 0;
}
