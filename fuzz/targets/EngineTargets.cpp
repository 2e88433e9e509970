// Parsers of the engine: script texts, plain-text plays, document paragraphs, PDF text lines,
// the CSV and numbered-title formats and HTTP request heads.
#include "fuzz/FuzzTarget.h"

#include "engine/Exchange.h"
#include "engine/Fitting.h"
#include "engine/Import.h"
#include "engine/Network.h"
#include "engine/PDFLayout.h"
#include "engine/Script.h"
#include "engine/ScriptPage.h"
#include "engine/ScriptReview.h"
#include "engine/Text.h"

namespace lumetra::fuzz {
namespace {

std::vector<std::u16string> lines(std::u16string_view text)
{
    std::vector<std::u16string> out;
    for (const auto line : text::split(text, u'\n')) out.emplace_back(line);
    return out;
}

} // namespace
} // namespace lumetra::fuzz

using namespace lumetra;

// The script text every project stores: speeches, the script page and the structure review, and
// the speeches cut into titles by character count.
LUMETRA_FUZZ_TARGET(script_text)
{
    const std::u16string text = text::fromUtf8(data);
    const auto blocks = parseScript(text);
    scriptPage(text);
    reviewParagraphs(text);
    const MeasureContext context = MeasureContext::forCharacterCount(32, 2);
    makeTitles(blocks, context);
}

// A play in plain text, as Import Script reads a .txt or .fountain file.
LUMETRA_FUZZ_TARGET(plain_text_play)
{
    parseScript(importPlainText(text::fromUtf8(data)));
}

// Paragraphs of a document: one per line, a leading tab marking a direction, "=" a heading style.
LUMETRA_FUZZ_TARGET(document_paragraphs)
{
    const std::u16string text = text::fromUtf8(data);
    std::vector<Paragraph> paragraphs;
    for (std::u16string_view line : text::split(text, u'\n')) {
        Paragraph paragraph;
        if (text::startsWith(line, u"\t")) {
            paragraph.isDirection = true;
            line.remove_prefix(1);
        } else if (text::startsWith(line, u"=")) {
            paragraph.style = u"Heading 1";
            line.remove_prefix(1);
        }
        paragraph.text = line;
        paragraphs.push_back(std::move(paragraph));
    }
    parseScript(importParagraphs(paragraphs));
}

// Positioned text lines of PDF pages, built from the bytes.
LUMETRA_FUZZ_TARGET(pdf_lines)
{
    fuzz::Reader reader(data);
    std::vector<PDFPageText> pages(reader.byte() % 4 + 1);
    for (PDFPageText& page : pages) {
        page.width = reader.number(-10, 1200);
        const size_t count = reader.byte() % 80;
        for (size_t i = 0; i < count && !reader.empty(); ++i) {
            PDFLine line;
            const size_t runs = reader.byte() % 4 + 1;
            for (size_t r = 0; r < runs; ++r) {
                PDFRun run;
                const uint8_t flags = reader.byte();
                run.italic = flags & 1;
                run.bold = flags & 2;
                run.size = reader.number(-5, 80);
                run.text = text::fromUtf8(reader.string(120));
                line.runs.push_back(std::move(run));
            }
            line.minX = reader.number(-50, 1000);
            line.maxX = line.minX + reader.number(-10, 1000);
            line.y = reader.number(-50, 1000);
            page.lines.push_back(std::move(line));
        }
    }
    parseScript(importParagraphs(paragraphsFromPDF(pages)));
}

// CSV as the titles import reads it, and the table written back.
LUMETRA_FUZZ_TARGET(csv)
{
    const auto rows = parseCSV(text::fromUtf8(data));
    for (const char16_t separator : {u',', u';', u'\t'}) {
        const auto again = parseCSV(csvText(rows, separator));
        (void)again;
    }
}

// Numbered titles under headings, as the titles import reads a document's lines.
LUMETRA_FUZZ_TARGET(numbered_titles)
{
    parseNumberedTitles(fuzz::lines(text::fromUtf8(data)));
}

// The request head a phone sends.
LUMETRA_FUZZ_TARGET(request_head)
{
    RequestLine::parse(data);
}
