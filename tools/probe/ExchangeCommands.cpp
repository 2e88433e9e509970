/*
 * Exposes the engine's CSV, numbered title and Fountain functions as commands. Strings from JSON
 * input pass through textOf, which checks their type and converts them to UTF-16, and results go
 * back through utf8 on the way out. csv-text and export-fountain take JSON and write bare text,
 * while csv-parse and numbered-titles take bare text and print JSON.
 */
#include "tools/probe/Probe.h"

#include "engine/Exchange.h"
#include "engine/Text.h"

#include <ostream>

namespace lumetra::probe {
namespace {

std::u16string textOf(const nlohmann::json& value, const char* what)
{
    if (!value.is_string()) throw Failure(std::string(what) + " must be a string");
    return utf16(value.get<std::string>());
}

// A speech's text: "text" as a string, or "lines" as a string or a list joined with spaces.
std::u16string speechText(const nlohmann::json& speech)
{
    // When both keys are present text wins and lines is not looked at; a speech with neither gives
    // empty text rather than a failure.
    if (speech.contains("text")) return textOf(speech["text"], "text");
    if (!speech.contains("lines")) return {};
    const auto& lines = speech["lines"];
    if (lines.is_string()) return textOf(lines, "lines");
    if (!lines.is_array()) throw Failure("lines must be a string or a list of strings");
    std::vector<std::u16string> parts;
    for (const auto& line : lines) parts.push_back(textOf(line, "a line"));
    return text::join(parts, u" ");
}

const Registrar csvTextCommand("csv-text", [](const Args&, std::istream& in, std::ostream& out) {
    const auto input = readJson(in);
    if (!input.is_object() || !input.contains("rows") || !input["rows"].is_array())
        throw Failure("expected {\"rows\": [[...]], \"separator\": \",\"}");
    std::vector<CSVRow> rows;
    for (const auto& row : input["rows"]) {
        if (!row.is_array()) throw Failure("each row must be a list of strings");
        CSVRow fields;
        for (const auto& field : row) fields.push_back(textOf(field, "a field"));
        rows.push_back(std::move(fields));
    }
    const std::u16string separator = input.contains("separator") ? textOf(input["separator"], "separator") : u",";
    // The size counts UTF-16 units, so a character that needs a surrogate pair, such as an emoji,
    // is refused along with longer strings.
    if (separator.size() != 1) throw Failure("separator must be one character");
    out << utf8(csvText(rows, separator.front()));
});

// Fields are printed as JSON strings whatever they hold, so a field 12 comes out as "12".
const Registrar csvParseCommand("csv-parse", [](const Args&, std::istream& in, std::ostream& out) {
    auto rows = nlohmann::json::array();
    for (const auto& row : parseCSV(readText(in))) {
        auto fields = nlohmann::json::array();
        for (const auto& field : row) fields.push_back(utf8(field));
        rows.push_back(std::move(fields));
    }
    print(out, rows);
});

const Registrar numberedTitlesCommand("numbered-titles", [](const Args&, std::istream& in, std::ostream& out) {
    const std::u16string input = readText(in);
    std::vector<std::u16string> lines;
    for (auto line : text::split(input, u'\n')) lines.emplace_back(line);
    auto result = nlohmann::json::object();
    // JSON keys must be strings, and the library sorts them as text, so title "10" is printed
    // before title "2".
    for (const auto& [number, title] : parseNumberedTitles(lines)) result[std::to_string(number)] = utf8(title);
    print(out, result);
});

const Registrar exportFountainCommand("export-fountain", [](const Args&, std::istream& in, std::ostream& out) {
    const auto input = readJson(in);
    if (!input.is_array()) throw Failure("expected [{\"who\": ..., \"lines\": [...]}]");
    std::vector<ExportSpeech> speeches;
    for (const auto& speech : input) {
        if (!speech.is_object()) throw Failure("each speech must be an object");
        // A missing who gives an empty name, but a who that is present and not a string, null
        // included, is a Failure.
        speeches.push_back({speech.contains("who") ? textOf(speech["who"], "who") : u"", speechText(speech)});
    }
    out << utf8(exportFountain(speeches));
});

} // namespace
} // namespace lumetra::probe
