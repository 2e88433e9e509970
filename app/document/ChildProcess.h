#pragma once

// Running code that cannot be trusted with the application's process (a library that crashes or
// loops on a damaged file) in a forked child. The child dies with the thread that started it,
// keeps no descriptor of the application but the pipe of its answer (no socket, lock or file
// stays open in it), and runs under a memory limit and a time limit. Qt-free.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace lumetra::childProcess {

struct Limits {
    std::chrono::milliseconds time{10'000};      // until the answer is whole; the child is killed then
    uint64_t memoryBytes = uint64_t(512) << 20;  // address space the child may add to what it inherits
};

// Runs `work` in a child process and returns what it returned; absent when the child failed (it
// crashed, ran out of memory, exceeded the time limit or could not be started). Blocks the
// calling thread until then; the child is killed when that thread or the process ends first.
std::optional<std::string> run(const std::function<std::string()>& work, const Limits& limits);

} // namespace lumetra::childProcess
