#pragma once

// How much memory a piece of work takes at its peak, measured in a child process of its own so
// that nothing the test program held or did before counts.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace lumetra::testing {

inline long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// Runs `work` in a forked child and returns how many bytes its resident memory rose, at its
// peak, above what the child started with; nothing when `work` failed (returned false or died).
// The child starts with the memory of the parent at the fork, and so does its high-water mark.
// Only for a process that runs no other thread yet: a thread holding the allocator's lock at the
// fork leaves the child waiting for it for ever (use peakGrowthHere there).
inline std::optional<long> peakGrowth(const std::function<bool()>& work)
{
    int channel[2];
    if (::pipe(channel) != 0) return std::nullopt;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::close(channel[0]);
        const long start = residentBytes();
        const bool ok = work();
        const bool sent = ::write(channel[1], &start, sizeof start) == sizeof start;
        ::_exit(ok && sent ? 0 : 1);
    }
    ::close(channel[1]);
    long start = 0;
    const bool got = ::read(channel[0], &start, sizeof start) == sizeof start;
    ::close(channel[0]);
    int status = 0;
    struct rusage usage {};
    if (::wait4(child, &status, 0, &usage) != child) return std::nullopt;
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return usage.ru_maxrss * 1024L - start;
}

inline long peakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) * 1024L;
    return 0;
}

// The same, in this process: for work that needs the threads this process runs (a forked child
// has none of them). The high-water mark is reset to the resident memory first, so only what
// `work` adds above the memory in use counts.
inline std::optional<long> peakGrowthHere(const std::function<bool()>& work)
{
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
    }
    const long start = residentBytes();
    if (!work()) return std::nullopt;
    return peakResidentBytes() - start;
}

} // namespace lumetra::testing
