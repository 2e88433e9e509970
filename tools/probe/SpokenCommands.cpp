/*
 * Pairs a spoken script with a list of titles and prints the outcome. The script texts and titles
 * are decoded from the input into an otherwise new Project, from which SpokenScript is built. A
 * DecodingError on the way is reported as a Failure with its message.
 */
#include "tools/probe/Probe.h"

#include "app/document/ProjectFile.h"
#include "app/document/SpokenScript.h"
#include "engine/Text.h"

namespace lumetra::probe {
namespace {

// {"scriptText", "spokenScriptText"?, "titles"} in; how the spoken script pairs with the titles out.
const Registrar spoken("spoken", [](const Args&, std::istream& in, std::ostream& out) {
    const nlohmann::json input = readJson(in);
    if (!input.is_object()) throw Failure("expected an object with \"scriptText\" and \"titles\"");
    Project project;
    try {
        project.scriptText = decode::string(input, "scriptText");
        project.spokenScriptText = decode::optionalString(input, "spokenScriptText");
        const nlohmann::json& titles = decode::member(input, "titles");
        // The result is dropped; the call stands for its check, ahead of the loop that indexes the
        // titles.
        decode::at("titles", [&] { decode::array(titles); });
        // The path names the position from 0, so the third title is decoded under titles[2].
        for (size_t i = 0; i < titles.size(); ++i)
            project.titles.push_back(decode::at("titles[" + std::to_string(i) + "]", [&] { return titles[i].get<TitleItem>(); }));
    } catch (const DecodingError& error) {
        throw Failure(error.what());
    }
    const SpokenScript script(project);
    auto places = nlohmann::json::object();
    for (const auto& [id, element] : script.place) places[utf8(id.string())] = element;
    print(out, {{"speeches", script.speeches},
                {"aligned", script.aligned},
                {"unsubtitled", script.unsubtitled},
                {"untitled", script.untitled},
                {"places", places}});
});

} // namespace
} // namespace lumetra::probe
