#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lumetra::bench {

// A status line of this process (VmHWM, VmRSS...), in kilobytes; -1 when it cannot be read.
inline long statusKilobytes(const char* field)
{
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (!status) return -1;
    char line[256];
    long value = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            value = std::strtol(line + length + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return value;
}

} // namespace lumetra::bench
