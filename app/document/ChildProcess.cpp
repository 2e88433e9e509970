#include "app/document/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string_view>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumetra::childProcess {
namespace {

// Where the child writes its answer, once every other descriptor is closed.
constexpr int answerDescriptor = 3;

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(size_t(written));
    }
    return true;
}

// The child's whole answer; nothing when it has not finished by the deadline or the pipe failed.
std::optional<std::string> readAll(int fd, std::chrono::steady_clock::time_point deadline)
{
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, int(std::min<std::chrono::milliseconds::rep>(left.count(), 1000)));
        if (polled < 0 && errno != EINTR) return std::nullopt;
        if (polled <= 0) continue;
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) return bytes; // the child closed its end: the whole answer is here
        bytes.append(buffer, size_t(count));
    }
}

// The address space of this process now, which the child starts with.
uint64_t addressSpace()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "re");
    if (!statm) return 0;
    unsigned long long pages = 0;
    const bool read = std::fscanf(statm, "%llu", &pages) == 1;
    std::fclose(statm);
    return read ? uint64_t(pages) * uint64_t(::sysconf(_SC_PAGESIZE)) : 0;
}

void limit(int resource, uint64_t value)
{
    const rlimit bound{rlim_t(value), rlim_t(value)};
    ::setrlimit(resource, &bound);
}

[[noreturn]] void runChild(pid_t parent, int answer, const std::function<std::string()>& work, const Limits& limits,
                           uint64_t inherited)
{
    // Killed when the thread that forked it ends, the process with it; one that ended already
    // before this line has no one to answer.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    if (answer != answerDescriptor && ::dup2(answer, answerDescriptor) < 0) ::_exit(127);
    // Nothing of the application stays open here: not its single-instance socket, its locks nor
    // its files. Standard input and output lead nowhere.
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < answerDescriptor; ++fd) {
        if (null < 0 || ::dup2(null, fd) < 0) ::close(fd);
    }
    ::close_range(answerDescriptor + 1, ~0U, 0);

    if (inherited > 0) limit(RLIMIT_AS, inherited + limits.memoryBytes);
    limit(RLIMIT_CORE, 0);
    // A second guard on a loop, should the parent's deadline not kill it.
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(limits.time).count();
    limit(RLIMIT_CPU, uint64_t(std::max<decltype(seconds)>(seconds, 1) + 1));

    try {
        const std::string result = work();
        ::_exit(writeAll(answerDescriptor, result) ? 0 : 1);
    } catch (...) {
        ::_exit(1);
    }
}

} // namespace

std::optional<std::string> run(const std::function<std::string()>& work, const Limits& limits)
{
    int pipeEnds[2];
    // Close-on-exec, so a process started meanwhile by another thread cannot hold the pipe open.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return std::nullopt;
    const uint64_t inherited = addressSpace();
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return std::nullopt;
    }
    if (child == 0) runChild(parent, pipeEnds[1], work, limits, inherited);
    ::close(pipeEnds[1]);
    // A child that hangs (in the library, or on a lock some other thread held when it was forked)
    // is stopped rather than left to block the caller for ever.
    std::optional<std::string> answer = readAll(pipeEnds[0], std::chrono::steady_clock::now() + limits.time);
    ::close(pipeEnds[0]);
    if (!answer) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!answer || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return answer;
}

} // namespace lumetra::childProcess
