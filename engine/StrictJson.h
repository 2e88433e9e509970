#pragma once

// The rules every strict reader of stored JSON applies, the engine's records and the project file
// alike; each reader words its own errors around them.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace lumetra::strict {

// Why a value is no stored integer.
enum class IntegerFault {
    notAnInteger, // not a number, a fraction, or not finite
    outOfRange,   // a whole number beyond the signed 64-bit range
};

// A stored integer: a JSON integer, or a number without a fraction (1920.0), within the signed
// 64-bit range. On failure `fault` says why.
std::optional<int64_t> integer(const nlohmann::json& value, IntegerFault& fault);

// An optional member: missing or null is absent. `object` must be an object.
const nlohmann::json* presentMember(const nlohmann::json& object, std::string_view key);

} // namespace lumetra::strict
