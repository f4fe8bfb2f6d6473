// libFuzzer entry: one input to ReadSpriteBorder (FuzzReaders.h).
#include "FuzzReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cattery::fuzz::ReadSpriteBorder(data, size);
    return 0;
}
