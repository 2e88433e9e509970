#include "app/document/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace lumetra {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

[[noreturn]] void spin()
{
    volatile unsigned long n = 0;
    for (;;) n = n + 1;
}

TEST(ChildProcess, AnswersAndFailures)
{
    EXPECT_EQ(childProcess::run([] { return std::string("paragraphs"); }, {}), "paragraphs");
    EXPECT_EQ(childProcess::run([]() -> std::string { std::abort(); }, {}), std::nullopt) << "a crash";
    EXPECT_EQ(childProcess::run([]() -> std::string { throw std::runtime_error("no"); }, {}), std::nullopt);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(childProcess::run([]() -> std::string { spin(); }, {300ms, uint64_t(512) << 20}), std::nullopt)
        << "a loop";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

    // Memory far beyond the limit, touched so that it is really taken.
    const auto hog = [] {
        const size_t size = size_t(2) << 30;
        char* block = static_cast<char*>(std::malloc(size));
        if (!block) return std::string("refused");
        std::memset(block, 1, size);
        const std::string answer = block[size - 1] == 1 ? "took it all" : "?";
        std::free(block);
        return answer;
    };
    const auto answer = childProcess::run(hog, {10s, uint64_t(64) << 20});
    EXPECT_TRUE(!answer || *answer == "refused") << *answer;
}

TEST(ChildProcess, KeepsNoDescriptorButItsAnswer)
{
    // As the single-instance socket or a lock would be: inherited on fork unless closed.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // Above the child's own answer descriptor, which takes the lowest free number.
    const int held[2] = {::fcntl(pipeEnds[0], F_DUPFD, 10), ::fcntl(pipeEnds[1], F_DUPFD, 10)};
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    const auto open = childProcess::run(
        [&] {
            std::string found;
            for (int fd : {held[0], held[1]})
                found += ::fcntl(fd, F_GETFD) == -1 ? "closed " : "open ";
            return found;
        },
        {});
    ::close(held[0]);
    ::close(held[1]);
    EXPECT_EQ(open, "closed closed ");
}

// The application killed while the child loops in a damaged file: the child must not go on
// spinning, holding memory and whatever it inherited.
TEST(ChildProcess, DiesWithItsParent)
{
    const fs::path pidFile = fs::temp_directory_path() / ("lumetra-child-" + std::to_string(::getpid()));
    fs::remove(pidFile);
    // Orphans come to this process, which can then tell whether the child is gone.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const pid_t app = ::fork();
    ASSERT_GE(app, 0);
    if (app == 0) {
        childProcess::run(
            [&]() -> std::string {
                std::ofstream(pidFile) << ::getpid();
                spin();
            },
            {60s, uint64_t(512) << 20});
        ::_exit(0);
    }
    pid_t child = 0;
    for (int i = 0; i < 500 && child == 0; ++i) {
        std::this_thread::sleep_for(10ms);
        std::ifstream(pidFile) >> child;
    }
    ::kill(app, SIGKILL);
    ::waitpid(app, nullptr, 0);
    ASSERT_GT(child, 0);

    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
        gone = ::waitpid(child, nullptr, WNOHANG) == child;
        if (!gone) std::this_thread::sleep_for(10ms);
    }
    if (!gone) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    fs::remove(pidFile);
    EXPECT_TRUE(gone);
}

} // namespace
} // namespace lumetra
