#include "tools/probe/Probe.h"

#include "app/document/PDFReader.h"
#include "app/document/ScriptDocument.h"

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

} // namespace
} // namespace lumetra::probe
