/*
 * Registers a search command whose handler turns JSON from the input stream into SearchableTitle
 * values and prints what searchTitles returns for the query. Bad shapes throw Failure, which ends
 * the command before it prints.
 */
#include "tools/probe/Probe.h"

#include "engine/Text.h"
#include "engine/Utilities.h"

namespace lumetra::probe {
namespace {

std::vector<std::u16string> stringList(const nlohmann::json& value)
{
    // A bare string counts as a one-element list, so "hi" and ["hi"] give the same result.
    if (value.is_string()) return {utf16(value.get<std::string>())};
    if (!value.is_array()) throw Failure("lines must be a list of strings");
    std::vector<std::u16string> out;
    for (const auto& item : value) {
        if (!item.is_string()) throw Failure("lines must be a list of strings");
        out.push_back(utf16(item.get<std::string>()));
    }
    return out;
}

// search QUERY < [{"who": ..., "lines": [...]}] -> matching indices from 0.
const Registrar search("search", [](const Args& args, std::istream& in, std::ostream& out) {
    // Taken before the input is read, so a missing query fails without waiting on stdin.
    const std::u16string query = utf16(args.at(0, "the query"));
    const auto input = readJson(in);
    if (!input.is_array()) throw Failure("expected [{\"who\": ..., \"lines\": [...]}]");
    std::vector<SearchableTitle> titles;
    for (const auto& title : input) {
        if (!title.is_object()) throw Failure("each title must be an object");
        SearchableTitle t;
        if (title.contains("who")) {
            if (!title["who"].is_string()) throw Failure("who must be a string");
            t.speaker = utf16(title["who"].get<std::string>());
        }
        if (title.contains("lines")) t.lines = stringList(title["lines"]);
        // Titles lacking who or lines are still added, which keeps positions here equal to
        // positions in the input array.
        titles.push_back(std::move(t));
    }
    print(out, nlohmann::json(searchTitles(query, titles)));
});

} // namespace
} // namespace lumetra::probe
