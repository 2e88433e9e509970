#pragma once

// A disk that takes at most `bytes` more per file, for as long as the object lives: the file size
// limit of the process is lowered (no root needed) and SIGXFSZ ignored, so a write past it fails
// with EFBIG as a write to a full disk fails with ENOSPC. Tests run one per process.

#include <csignal>
#include <sys/resource.h>

namespace lumetra::testing {

class FullDisk {
public:
    explicit FullDisk(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved_;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    struct rlimit saved_ {};
    void (*previous_)(int) = nullptr;
};

} // namespace lumetra::testing
