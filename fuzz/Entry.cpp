// The libFuzzer entry of one target, chosen when it is built (LUMETRA_FUZZ_NAME).
#include "fuzz/FuzzTarget.h"

#include <cstdlib>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!lumetra::fuzz::run(LUMETRA_FUZZ_NAME, std::string_view(reinterpret_cast<const char*>(data), size))) {
        std::fprintf(stderr, "no fuzz target named %s\n", LUMETRA_FUZZ_NAME);
        std::abort();
    }
    return 0;
}
