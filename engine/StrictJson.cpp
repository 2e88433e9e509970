#include "engine/StrictJson.h"

#include <cmath>
#include <limits>

namespace lumetra::strict {

std::optional<int64_t> integer(const nlohmann::json& value, IntegerFault& fault)
{
    fault = IntegerFault::notAnInteger;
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

} // namespace lumetra::strict
