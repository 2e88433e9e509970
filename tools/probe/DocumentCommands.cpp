#include "tools/probe/Probe.h"

#include "app/document/PDFReader.h"
#include "app/document/ScriptDocument.h"
#include "app/document/ScriptImport.h"
#include "tools/probe/DeviceContext.h"

#include "engine/PDFLayout.h"
#include "engine/Text.h"

namespace lumetra::probe {
namespace {

// The paragraphs of a document; for a PDF, its pages' lines too and the paragraphs rebuilt from them.
const Registrar readDocument("read-document", [](const Args& a, std::istream&, std::ostream& out) {
    const std::filesystem::path path = a.at(0, "PATH");
    if (documentFormat(path) == DocumentFormat::Pdf) {
        const auto pages = readPDFPages(path);
        print(out, nlohmann::json{{"pages", pages}, {"paragraphs", paragraphsFromPDF(pages)}});
        return;
    }
    print(out, nlohmann::json(readAttributedParagraphs(path)));
});

// The script text the import road makes of the file, raw.
const Registrar importFile("import-file", [](const Args& a, std::istream&, std::ostream& out) {
    out << utf8(readScriptDocument(a.at(0, "PATH")));
});

// The background part of a script's import, as the window runs it: the file read, its language
// found and its titles cut under a new project's settings; the counts it ends with.
const Registrar importScript("import-script", [](const Args& a, std::istream&, std::ostream& out) {
    const std::filesystem::path path = a.at(0, "PATH");
    const Project project;
    const ImportedScript script = readImportedScript(path, utf16(path.filename().string()),
                                                     settingsContext(a, project.settings.device, project.settings.style));
    print(out, nlohmann::json{{"titles", script.titles.size()},
                              {"toCheck", script.toCheck},
                              {"language", script.language ? nlohmann::json(utf8(*script.language)) : nlohmann::json()}});
});

} // namespace
} // namespace lumetra::probe
