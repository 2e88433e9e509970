#pragma once

// How much memory a piece of work takes at its peak, measured in a child process of its own so
// that nothing the test program held or did before counts.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMETRA_PEAK_MEMORY_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LUMETRA_PEAK_MEMORY_ASAN 1
#endif
#ifdef LUMETRA_PEAK_MEMORY_ASAN
#include <cstddef>
// The sanitizer's own allocator interface (GCC installs no header for it).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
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

#ifdef LUMETRA_PEAK_MEMORY_ASAN
// Bytes allocated while `work` runs, counted as the sanitizer makes and frees them: the most held
// at once and what is still held at the end, both above what was held when it began.
struct AllocatedGrowth {
    long peak = 0;
    long held = 0;
};
inline std::optional<AllocatedGrowth> countAllocations(const std::function<bool()>& work)
{
    struct Count {
        std::atomic<bool> on{false};
        std::atomic<long> now{0};
        std::atomic<long> peak{0};
    };
    static Count count;
    static const bool installed = [] {
        const auto allocated = [](const volatile void*, size_t size) {
            if (!count.on.load(std::memory_order_relaxed)) return;
            const long now = count.now.fetch_add(long(size)) + long(size);
            long peak = count.peak.load();
            while (now > peak && !count.peak.compare_exchange_weak(peak, now)) {}
        };
        const auto freed = [](const volatile void* p) {
            if (count.on.load(std::memory_order_relaxed)) count.now.fetch_sub(long(__sanitizer_get_allocated_size(p)));
        };
        return __sanitizer_install_malloc_and_free_hooks(allocated, freed) != 0;
    }();
    if (!installed) return std::nullopt;
    count.now = 0;
    count.peak = 0;
    count.on = true;
    const bool ok = work();
    count.on = false;
    if (!ok) return std::nullopt;
    return AllocatedGrowth{count.peak.load(), count.now.load()};
}
#endif

// The most bytes `work` held allocated at once, above what was allocated when it began; nothing
// when `work` failed. Under the address sanitizer its allocations are counted as they are made and
// freed, since the sanitizer keeps freed memory resident (its quarantine) and the resident size
// would count what was let go; without it, the resident peak of a forked child (peakGrowth).
inline std::optional<long> peakAllocatedGrowth(const std::function<bool()>& work)
{
#ifdef LUMETRA_PEAK_MEMORY_ASAN
    const auto growth = countAllocations(work);
    if (!growth) return std::nullopt;
    return growth->peak;
#else
    return peakGrowth(work);
#endif
}

// The bytes `work` left allocated when it ended, above what was allocated when it began; nothing
// when `work` failed. Counted by the sanitizer as above, or else by the allocator's own count of
// this thread's heap (mallinfo2), which holds what `work` does on the main thread.
inline std::optional<long> heldAllocatedGrowth(const std::function<bool()>& work)
{
#ifdef LUMETRA_PEAK_MEMORY_ASAN
    const auto growth = countAllocations(work);
    if (!growth) return std::nullopt;
    return growth->held;
#else
    const auto inUse = [] {
        const struct mallinfo2 info = ::mallinfo2();
        return long(info.uordblks + info.hblkhd);
    };
    const long before = inUse();
    if (!work()) return std::nullopt;
    return inUse() - before;
#endif
}

} // namespace lumetra::testing
