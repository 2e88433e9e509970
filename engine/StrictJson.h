#pragma once

// Strict reading of the records the system stores, the engine's and the project file's alike:
// required keys, exact types, null read as absent for optional keys, unknown keys ignored. The
// first error throws a DecodingError whose message names the path of the offending value
// ("titles[3].id: ...").

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

struct DecodingError : std::runtime_error {
    DecodingError(std::string path, std::string reason);

    std::string path;   // "titles[3].id"; empty at the top
    std::string reason; // what was wrong there
};

// A value that JSON cannot hold (NaN, an infinity) met while writing.
struct EncodingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace decode {

// Values.
const nlohmann::json& object(const nlohmann::json& value);
const nlohmann::json& array(const nlohmann::json& value);
std::u16string string(const nlohmann::json& value);
// A JSON number without a fraction (a whole number written as 1920.0 is accepted) within range.
int64_t integer(const nlohmann::json& value);
double number(const nlohmann::json& value);
bool boolean(const nlohmann::json& value);
std::vector<std::u16string> strings(const nlohmann::json& value);

// Required members: missing, null or mistyped throws.
const nlohmann::json& member(const nlohmann::json& object, std::string_view key);
std::u16string string(const nlohmann::json& object, std::string_view key);
int64_t integer(const nlohmann::json& object, std::string_view key);
double number(const nlohmann::json& object, std::string_view key);
bool boolean(const nlohmann::json& object, std::string_view key);

// Optional members: missing or null give absent; mistyped throws.
const nlohmann::json* optionalMember(const nlohmann::json& object, std::string_view key);
std::optional<std::u16string> optionalString(const nlohmann::json& object, std::string_view key);
std::optional<int64_t> optionalInteger(const nlohmann::json& object, std::string_view key);
std::optional<double> optionalNumber(const nlohmann::json& object, std::string_view key);
std::optional<bool> optionalBoolean(const nlohmann::json& object, std::string_view key);

// Runs `read` and puts `path` in front of the message of any error it throws, so nested readers
// report where they failed. Errors of the JSON library become DecodingErrors too.
template <class Read>
auto at(std::string_view path, Read&& read) -> decltype(read());
// The same for the element at an index; the path is only built when something fails.
template <class Read>
auto atIndex(size_t index, Read&& read) -> decltype(read());

// "[3]": the path segment of an array element.
std::string index(size_t i);

[[noreturn]] void fail(std::string reason);
[[noreturn]] void rethrowAt(std::string_view path, const DecodingError& error);
[[noreturn]] void rethrowAt(std::string_view path, const nlohmann::json::exception& error);

template <class Read>
auto at(std::string_view path, Read&& read) -> decltype(read())
{
    try {
        return read();
    } catch (const DecodingError& error) {
        rethrowAt(path, error);
    } catch (const nlohmann::json::exception& error) {
        rethrowAt(path, error);
    }
}

template <class Read>
auto atIndex(size_t i, Read&& read) -> decltype(read())
{
    try {
        return read();
    } catch (const DecodingError& error) {
        rethrowAt(index(i), error);
    } catch (const nlohmann::json::exception& error) {
        rethrowAt(index(i), error);
    }
}

} // namespace decode

namespace encode {
// Throws EncodingError naming the path (under `at`) of the first number that is not finite.
void requireFinite(const nlohmann::json& value, std::string at = {});
} // namespace encode

} // namespace lumetra
