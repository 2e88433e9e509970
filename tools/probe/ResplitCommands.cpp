/*
 * Cuts the input text into pieces by a list of integer weights and prints them as a JSON array of
 * UTF-8 strings. The weights are parsed before the text is read, so a malformed list fails first.
 */
#include "tools/probe/Probe.h"

#include "engine/Resplit.h"
#include "engine/Text.h"

#include <charconv>

namespace lumetra::probe {
namespace {

// "1,2,3" -> {1, 2, 3}; an empty value gives no weights.
std::vector<int64_t> weightList(const std::string& value)
{
    std::vector<int64_t> weights;
    if (value.empty()) return weights;
    size_t start = 0;
    while (true) {
        const size_t comma = value.find(',', start);
        const std::string item = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int64_t weight = 0;
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), weight);
        // from_chars stops at the first character it cannot use, so "2x" fails the end test, and a
        // number beyond 64 bits sets the error. "1," also fails, as its last item is empty; "-1"
        // passes.
        if (item.empty() || error != std::errc() || end != item.data() + item.size())
            throw Failure("--weights must be whole numbers separated by commas: " + value);
        weights.push_back(weight);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return weights;
}

// resplit --weights 1,2,3 < text -> one string per weight.
const Registrar resplit("resplit", [](const Args& a, std::istream& in, std::ostream& out) {
    const auto weights = weightList(a.required("weights"));
    auto pieces = nlohmann::json::array();
    for (const auto& piece : resplitText(readText(in), weights)) pieces.push_back(utf8(piece));
    print(out, pieces);
});

} // namespace
} // namespace lumetra::probe
