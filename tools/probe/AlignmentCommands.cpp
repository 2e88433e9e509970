/*
 * Registers the align command, which reads a JSON object holding two arrays of strings, "a" and
 * "b", hands them to alignSpeeches in that order and prints one object for each entry it returns.
 */
#include "tools/probe/Probe.h"

#include "engine/Alignment.h"
#include "engine/Text.h"

namespace lumetra::probe {
namespace {

std::vector<std::u16string> names(const nlohmann::json& input, const char* key)
{
    // The order of the tests matters: contains has to pass before at is called, or a missing key
    // would surface as the JSON library's own exception instead of a Failure.
    if (!input.is_object() || !input.contains(key) || !input.at(key).is_array())
        throw Failure(std::string("expected an array \"") + key + "\"");
    std::vector<std::u16string> out;
    for (const auto& name : input.at(key)) {
        if (!name.is_string()) throw Failure(std::string("\"") + key + "\" must hold strings");
        out.push_back(utf16(name.get<std::string>()));
    }
    return out;
}

const Registrar align("align", [](const Args&, std::istream& in, std::ostream& out) {
    const nlohmann::json input = readJson(in);
    auto result = nlohmann::json::array();
    for (const auto& entry : alignSpeeches(names(input, "a"), names(input, "b")))
        result.push_back({{"spoken", entry.spoken}, {"unsubtitled", entry.unsubtitled}});
    print(out, result);
});

} // namespace
} // namespace lumetra::probe
