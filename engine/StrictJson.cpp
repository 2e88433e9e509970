/*
 * Reads typed values out of parsed JSON, reporting a mismatch as a DecodingError with a path and a
 * reason, and checks JSON for non-finite numbers before it is written. The single-value readers
 * test the type and throw without a path; the keyed readers fetch the member first and then run
 * the matching single-value reader inside at(). A null member counts as absent: the optional
 * readers return nothing for it, the required ones throw.
 */
#include "engine/StrictJson.h"

#include "engine/Text.h"

#include <cmath>
#include <limits>

namespace lumetra {

// The base class is initialised before the members, so the message is built from both strings
// while they are still intact; only then are they moved.
DecodingError::DecodingError(std::string path_, std::string reason_)
    : std::runtime_error(path_.empty() ? reason_ : path_ + ": " + reason_), path(std::move(path_)),
      reason(std::move(reason_))
{
}

namespace decode {
namespace {

// Why a value is no stored integer.
enum class IntegerFault {
    notAnInteger, // not a number, a fraction, or not finite
    outOfRange,   // a whole number beyond the signed 64-bit range
};

// A stored integer: a JSON integer, or a number without a fraction (1920.0), within the signed
// 64-bit range. On failure `fault` says why.
std::optional<int64_t> integerOf(const nlohmann::json& value, IntegerFault& fault)
{
    fault = IntegerFault::notAnInteger;
    // Unsigned must be tested first: is_number_integer() is also true for unsigned values, and
    // reading a large one as int64_t would wrap it negative. 9223372036854775807 still fits; one
    // more is out of range.
    if (value.is_number_unsigned()) {
        const auto v = value.get<uint64_t>();
        if (v <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return static_cast<int64_t>(v);
        fault = IntegerFault::outOfRange;
        return std::nullopt;
    }
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // 2^63 is exactly representable; anything from it upwards does not fit.
        if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

const nlohmann::json* presentMember(const nlohmann::json& object, std::string_view key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

std::string typeName(const nlohmann::json& value)
{
    if (value.is_number_integer()) return "an integer";
    if (value.is_number_float()) return "a number";
    if (value.is_string()) return "a string";
    if (value.is_boolean()) return "a boolean";
    if (value.is_null()) return "null";
    if (value.is_array()) return "an array";
    return "an object";
}

// Being noreturn, this can stand as the last statement of a reader that must return a value, as in
// integer().
[[noreturn]] void expected(const char* what, const nlohmann::json& value)
{
    fail(std::string("expected ") + what + ", found " + typeName(value));
}

} // namespace

std::string index(size_t i)
{
    std::string segment = "[";
    segment += std::to_string(i);
    segment += ']';
    return segment;
}

// The path starts empty because a single-value reader does not know where its value sits;
// rethrowAt puts the location in front.
void fail(std::string reason) { throw DecodingError({}, std::move(reason)); }

// Joins an outer path to the one already in the error, with a dot only before a key: "scenes" and
// "[2].name" give "scenes[2].name", "scene" and "name" give "scene.name". A new error is thrown so
// that its message shows the whole path.
void rethrowAt(std::string_view path, const DecodingError& error)
{
    std::string joined(path);
    if (!joined.empty() && !error.path.empty() && error.path.front() != '[') joined += '.';
    joined += error.path;
    throw DecodingError(std::move(joined), error.reason);
}

void rethrowAt(std::string_view path, const nlohmann::json::exception& error)
{
    // "[json.exception.type_error.302] type must be string" -> "type must be string"
    std::string reason = error.what();
    if (reason.starts_with("[json.exception.")) {
        if (auto end = reason.find("] "); end != std::string::npos) reason.erase(0, end + 2);
    }
    // The library's error has no DecodingError path to join, so the given path is used alone.
    throw DecodingError(std::string(path), std::move(reason));
}

const nlohmann::json& object(const nlohmann::json& value)
{
    if (!value.is_object()) expected("an object", value);
    return value;
}

const nlohmann::json& array(const nlohmann::json& value)
{
    if (!value.is_array()) expected("an array", value);
    return value;
}

std::u16string string(const nlohmann::json& value)
{
    if (!value.is_string()) expected("a string", value);
    return text::fromUtf8(value.get_ref<const std::string&>());
}

int64_t integer(const nlohmann::json& value)
{
    IntegerFault fault;
    if (const auto v = integerOf(value, fault)) return *v;
    if (fault == IntegerFault::outOfRange) fail("integer out of range");
    expected("an integer", value);
}

double number(const nlohmann::json& value)
{
    if (!value.is_number()) expected("a number", value);
    return value.get<double>();
}

bool boolean(const nlohmann::json& value)
{
    if (!value.is_boolean()) expected("a boolean", value);
    return value.get<bool>();
}

std::vector<std::u16string> strings(const nlohmann::json& value)
{
    std::vector<std::u16string> result;
    // array() is the type check as well as the source of the size: it throws before the loop,
    // where an object's size() would otherwise count its members. The first element that is not a
    // string ends the read.
    result.reserve(array(value).size());
    for (size_t i = 0; i < value.size(); ++i)
        result.push_back(atIndex(i, [&] { return string(value[i]); }));
    return result;
}

const nlohmann::json& member(const nlohmann::json& object, std::string_view key)
{
    const nlohmann::json* value = optionalMember(object, key);
    if (!value) {
        // optionalMember returns null for both cases, so the key is looked up again to tell an
        // explicit null from a missing key. The `decode::` is needed because the parameter hides
        // the function object().
        const bool present = decode::object(object).contains(key);
        throw DecodingError(std::string(key), present ? "null where a value is required" : "required key missing");
    }
    return *value;
}

std::u16string string(const nlohmann::json& object, std::string_view key)
{
    // Fetched outside at() on purpose: the error from member() already names the key, and joining
    // it once more would give "name.name". The other required readers keep the same order.
    const auto& value = member(object, key);
    return at(key, [&] { return string(value); });
}

int64_t integer(const nlohmann::json& object, std::string_view key)
{
    const auto& value = member(object, key);
    return at(key, [&] { return integer(value); });
}

double number(const nlohmann::json& object, std::string_view key)
{
    const auto& value = member(object, key);
    return at(key, [&] { return number(value); });
}

bool boolean(const nlohmann::json& object, std::string_view key)
{
    const auto& value = member(object, key);
    return at(key, [&] { return boolean(value); });
}

const nlohmann::json* optionalMember(const nlohmann::json& object, std::string_view key)
{
    // A value that is not an object throws here; it is not treated as an object lacking the key.
    return presentMember(decode::object(object), key);
}

std::optional<std::u16string> optionalString(const nlohmann::json& object, std::string_view key)
{
    // Only a missing or null member gives nothing. A member of another type still throws, so
    // {"title": 5} is an error and not an absent title.
    const auto* value = optionalMember(object, key);
    if (!value) return std::nullopt;
    return at(key, [&] { return string(*value); });
}

std::optional<int64_t> optionalInteger(const nlohmann::json& object, std::string_view key)
{
    const auto* value = optionalMember(object, key);
    if (!value) return std::nullopt;
    return at(key, [&] { return integer(*value); });
}

std::optional<double> optionalNumber(const nlohmann::json& object, std::string_view key)
{
    const auto* value = optionalMember(object, key);
    if (!value) return std::nullopt;
    return at(key, [&] { return number(*value); });
}

std::optional<bool> optionalBoolean(const nlohmann::json& object, std::string_view key)
{
    const auto* value = optionalMember(object, key);
    if (!value) return std::nullopt;
    return at(key, [&] { return boolean(*value); });
}

} // namespace decode

namespace encode {
namespace {
// Walks the tree depth first with one shared path string: each step appends its key or index,
// recurses, then cuts the string back to its former size. Without the cut, siblings would pile up
// in the path. On a throw the path reads like "clips[2].start".
void check(const nlohmann::json& value, std::string& path)
{
    if (value.is_number_float()) {
        // nlohmann::json writes NaN and infinity as null, which the readers above would take for
        // an absent value, so such a number is stopped before it is written.
        if (!std::isfinite(value.get<double>()))
            throw EncodingError((path.empty() ? std::string("value") : path) + ": " + std::to_string(value.get<double>())
                                + " is not a finite number and cannot be written");
    } else if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            const size_t size = path.size();
            if (!path.empty()) path += '.';
            path += key;
            check(member, path);
            path.resize(size);
        }
    } else if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i) {
            const size_t size = path.size();
            path += decode::index(i);
            check(value[i], path);
            path.resize(size);
        }
    }
}
} // namespace

// `at` is taken by value because check() uses it both as the prefix of every reported path and as
// its working buffer.
void requireFinite(const nlohmann::json& value, std::string at)
{
    check(value, at);
}
} // namespace encode

} // namespace lumetra
