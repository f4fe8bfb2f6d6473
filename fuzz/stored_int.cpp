// libFuzzer entry: one input to ReadStoredInt (FuzzReaders.h).
#include "FuzzReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cattery::fuzz::ReadStoredInt(data, size);
    return 0;
}
