#pragma once

// One fuzz target per parser of outside input. A target is a function of the raw input bytes that
// must return without crashing, hanging or touching memory it does not own, whatever the bytes:
// errors the parser reports by throwing its own exceptions are fine and caught by the harness.
// Targets register by name; the libFuzzer entry (fuzz/Entry.cpp) runs one of them, and the corpus
// replay of the test suite runs every one over its corpus and its regressions.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace lumetra::fuzz {

using Target = std::function<void(std::string_view data)>;

std::map<std::string, Target>& targets();

struct Registrar {
    Registrar(const char* name, Target target) { targets().emplace(name, std::move(target)); }
};

// Runs a target on one input; exceptions derived from std::exception are the parser's own
// refusals. Returns false when the target is unknown.
bool run(const std::string& name, std::string_view data);

// Reads small numbers and strings from the front of the input, for targets that need structure.
class Reader {
public:
    explicit Reader(std::string_view data) : data_(data) {}
    bool empty() const { return data_.empty(); }
    uint8_t byte();
    // A number in [low, high].
    double number(double low, double high);
    // Up to `limit` bytes, ended by a zero byte or the input's end.
    std::string_view string(size_t limit);
    std::string_view rest() const { return data_; }

private:
    std::string_view data_;
};

} // namespace lumetra::fuzz

#define LUMETRA_FUZZ_CONCAT_(a, b) a##b
#define LUMETRA_FUZZ_CONCAT(a, b) LUMETRA_FUZZ_CONCAT_(a, b)
// LUMETRA_FUZZ_TARGET(name) { ... uses `data` ... }
#define LUMETRA_FUZZ_TARGET(name)                                                                                      \
    static void LUMETRA_FUZZ_CONCAT(fuzz_, name)(std::string_view data);                                               \
    static const ::lumetra::fuzz::Registrar LUMETRA_FUZZ_CONCAT(registrar_, name)(#name,                              \
                                                                                  LUMETRA_FUZZ_CONCAT(fuzz_, name));   \
    static void LUMETRA_FUZZ_CONCAT(fuzz_, name)(std::string_view data)
