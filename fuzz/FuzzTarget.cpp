/*
 * Keeps a table of named fuzz targets, runs one by name on raw bytes, and cuts numbers and strings
 * off the front of an input.
 */
#include "fuzz/FuzzTarget.h"

#include <algorithm>
#include <exception>

namespace lumetra::fuzz {

std::map<std::string, Target>& targets()
{
    // Built on first call, so registrars running during static initialization can use it whatever
    // their order.
    static std::map<std::string, Target> table;
    return table;
}

bool run(const std::string& name, std::string_view data)
{
    const auto it = targets().find(name);
    if (it == targets().end()) return false;
    try {
        it->second(data);
    } catch (const std::exception&) {
        // A refusal with a reason is what a parser should give broken input.
    }
    return true;
}

uint8_t Reader::byte()
{
    if (data_.empty()) return 0;
    const auto value = static_cast<uint8_t>(data_.front());
    data_.remove_prefix(1);
    return value;
}

double Reader::number(double low, double high)
{
    const unsigned value = unsigned(byte()) << 8 | byte();
    return low + (high - low) * value / 65535.0;
}

std::string_view Reader::string(size_t limit)
{
    const size_t end = std::min({data_.find('\0'), limit, data_.size()});
    const std::string_view piece = data_.substr(0, end);
    // Drops the terminator too: "a\0b" with limit 8 yields "a" and leaves "b".
    data_.remove_prefix(std::min(data_.size(), end + 1));
    return piece;
}

} // namespace lumetra::fuzz
