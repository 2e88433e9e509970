/*
 * Turns a project into an export format, or brings the titles of another file into a project. Both
 * commands decode the project from the input stream. An import first reads the whole file into
 * items, each with a code and numbered texts, then applies them one by one to the same project, so
 * the project printed at the end holds the changes of all of them.
 */
#include "tools/probe/Probe.h"
#include "tools/probe/DeviceContext.h"

#include "app/document/DocumentError.h"
#include "app/document/ProjectFile.h"
#include "app/exchange/TitlesExport.h"
#include "app/exchange/TitlesImport.h"
#include "engine/Text.h"
#include "tools/probe/DeviceContext.h"

#include <ostream>

namespace lumetra::probe {
namespace {

// Decodes the input as it stands and fills in no defaults for missing keys. It is local to this
// source file, apart from the function of the same name among the title commands.
Project readProject(std::istream& in)
{
    try {
        return decodeProject(readAll(in));
    } catch (const DecodingError& error) {
        throw Failure(std::string("the project cannot be read: ") + error.what());
    }
}

// A project file in; out the bytes of the export (for Word, the text of word/document.xml).
const Registrar exportCommand("export", [](const Args& args, std::istream& in, std::ostream& out) {
    const auto format = exportFormat(args.required("format"));
    if (!format) throw Failure("--format must be word, csv or fountain");
    const Project project = readProject(in);
    std::optional<std::u16string> language;
    if (const auto code = args.option("language")) language = utf16(*code);
    switch (*format) {
    // The XML is written as it comes, while the other two formats pass through utf8 first.
    case ExportFormat::word: out << wordExportDocumentXml(project, language); break;
    case ExportFormat::csv:
        // The language read above is not used for csv; --locale decides the separator instead.
        out << utf8(csvExport(project, csvSeparator(args.option("locale").value_or("")), u"Character"));
        break;
    case ExportFormat::fountain: out << utf8(fountainExport(project, language)); break;
    }
});

// A project file in and the imported file as argument; out what was read, how many titles
// changed and the project afterwards.
const Registrar importTitlesCommand("import-titles", [](const Args& args, std::istream& in, std::ostream& out) {
    const std::string file = args.at(0, "the titles file");
    Project project = readProject(in);
    std::vector<ImportedTitles> items;
    try {
        items = readImportedTitles(file, project);
    } catch (const DocumentError& error) {
        throw Failure(error.what());
    }
    auto read = nlohmann::json::object();
    int64_t changed = 0;
    const MeasureContext context = settingsContext(args, project.settings.device, project.settings.style);
    // Only the last part of the path is passed on: in/fr.csv gives fr.csv.
    const std::u16string name = utf16(std::filesystem::path(file).filename().string());
    for (const ImportedTitles& item : items) {
        // Subscripting adds a null entry for a new code; making it an object lets a code without
        // texts print as {}. Items that share a code are merged, and the later text wins for the
        // same number.
        auto& texts = read[utf8(item.code)];
        if (texts.is_null()) texts = nlohmann::json::object();
        for (const auto& [number, text] : item.texts) texts[std::to_string(number)] = utf8(text);
        changed += applyImportedTitles(project, item.texts, item.code, name, context);
    }
    // The encoded project is parsed back so that it nests as an object and not as one long string.
    print(out, {{"read", read}, {"changed", changed}, {"project", nlohmann::json::parse(encodeProject(project))}});
});

} // namespace
} // namespace lumetra::probe
