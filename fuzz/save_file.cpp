// libFuzzer entry: one input to ReadSaveFile (FuzzReaders.h).
#include "FuzzReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cattery::fuzz::ReadSaveFile(data, size);
    return 0;
}
