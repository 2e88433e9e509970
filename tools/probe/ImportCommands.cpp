/*
 * Runs the engine's import on plain text or on a JSON array of paragraphs and writes the script
 * text bare, not as JSON.
 */
#include "tools/probe/Probe.h"

#include "engine/Import.h"

#include <ostream>

namespace lumetra::probe {
namespace {

const Registrar importText("import-text", [](const Args&, std::istream& in, std::ostream& out) {
    out << utf8(importPlainText(readText(in)));
});

const Registrar importParagraphsCommand("import-paragraphs", [](const Args&, std::istream& in, std::ostream& out) {
    const nlohmann::json input = readJson(in);
    if (!input.is_array()) throw Failure("input must be a JSON array of paragraphs");
    std::vector<Paragraph> paragraphs;
    try {
        // An entry of the wrong shape makes the library throw its own exception, which is rethrown
        // as a Failure.
        paragraphs = input.get<std::vector<Paragraph>>();
    } catch (const nlohmann::json::exception& e) {
        throw Failure(std::string("not a list of paragraphs: ") + e.what());
    }
    out << utf8(importParagraphs(paragraphs));
});

} // namespace
} // namespace lumetra::probe
