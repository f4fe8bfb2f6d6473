// libFuzzer entry: one input to ReadSaveTable (FuzzReaders.h).
#include "FuzzReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cattery::fuzz::ReadSaveTable(data, size);
    return 0;
}
