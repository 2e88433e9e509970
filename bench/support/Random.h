#pragma once

#include <cstdint>

namespace lumetra::bench {

// A small deterministic generator, so generated plays are the same on every machine.
struct Random {
    uint64_t state;
    uint32_t next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state >> 33);
    }
    uint32_t below(uint32_t n) { return next() % n; }
};

} // namespace lumetra::bench
