// What every fuzz target does before its first input: the log stays off stderr (millions of refusals
// would drown the fuzzer's own lines) unless CATTERY_FUZZ_LOG is set; LogCapture still sees each line.
#include <cstdlib>

#include "FuzzReaders.h"
#include "platform/core/Log.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    cattery::Log::SetQuiet(std::getenv("CATTERY_FUZZ_LOG") == nullptr);
    cattery::fuzz::Prepare();
    return 0;
}
