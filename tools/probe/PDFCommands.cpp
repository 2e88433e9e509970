/*
 * Registers pdf-paragraphs, which reads a JSON list of page texts and prints the paragraphs that
 * paragraphsFromPDF rebuilds from them.
 */
#include "tools/probe/Probe.h"

#include "engine/PDFLayout.h"

namespace lumetra::probe {
namespace {

const Registrar pdfParagraphs("pdf-paragraphs", [](const Args&, std::istream& in, std::ostream& out) {
    const auto input = readJson(in);
    if (!input.is_array()) throw Failure("input must be a list of pages");
    print(out, nlohmann::json(paragraphsFromPDF(input.get<std::vector<PDFPageText>>())));
});

} // namespace
} // namespace lumetra::probe
