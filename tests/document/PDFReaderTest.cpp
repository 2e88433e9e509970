/*
 * Draws small PDF files with known text positions and checks each stage of reading them.
 * readPDFPages turns a file into pages of lines, with edges, height and font runs;
 * paragraphsFromPDF joins those lines into paragraphs; readPDFLines goes from path to paragraphs,
 * and readScriptDocument goes on to import them. Positions are in points, measured from the bottom
 * left of the page, so a larger y is higher up.
 */
#include "app/document/DocumentError.h"
#include "app/document/PDFReader.h"
#include "app/document/ScriptDocument.h"

#include "tests/document/DocumentFixtures.h"
#include "tests/support/Probe.h"

#include "engine/Import.h"
#include "engine/Text.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace {

using testing::PdfPage;
using testing::PdfText;
using testing::TempFolder;

Paragraph paragraph(const std::string& text, bool isDirection = false, const std::string& style = "")
{
    return {utf16(text), isDirection, utf16(style)};
}

// The last member is false for upright text; the test of turned pages sets it to true for text
// drawn upwards.
PdfText text(double x, double y, const std::string& words, const std::string& font = "Helvetica", double size = 12)
{
    return {font, size, x, y, words, false};
}

std::vector<PDFPageText> readPages(const TempFolder& folder, const std::vector<PdfPage>& pages)
{
    return readPDFPages(folder.file("play.pdf", testing::pdfDocument(pages)));
}

// The bar after each line makes two pages with the same words but different line breaks compare as
// different.
std::string lineTexts(const PDFPageText& page)
{
    std::string result;
    for (const PDFLine& line : page.lines) result += utf8(line.text()) + "|";
    return result;
}

TEST(PDFReader, ReadsLinesWithTheirEdgesHeightAndFonts)
{
    TempFolder folder;
    // Texts on the same baseline form one line, so seven texts give four lines. "Split" is 23.34
    // points wide in Helvetica at 12 points, so "word" starts exactly where it ends.
    const auto pages = readPages(folder, {{{
                                              text(72, 700, "ACT ONE", "Helvetica-Bold", 18),
                                              text(72, 672, "HAMLET", "Helvetica-Bold"),
                                              text(130, 672, "To be,  or not"),
                                              text(72, 650, "Enter", "Helvetica-BoldOblique"),
                                              text(108, 650, "quickly", "Times-Italic", 11),
                                              text(72, 630, "Split"),
                                              text(72 + 23.34, 630, "word"),
                                          }}});
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].width, 612);
    const auto& lines = pages[0].lines;
    ASSERT_EQ(lines.size(), 4u);
    // A run holds its text, size, italic and bold, in that order. The two flags have to be worked
    // out from the font, where both Oblique and Italic mean italic.
    EXPECT_EQ(lines[0].runs, (std::vector<PDFRun>{{u"ACT ONE", 18, false, true}}));
    // The spaces between words belong to the runs, so the line reads right.
    EXPECT_EQ(lines[1].runs, (std::vector<PDFRun>{{u"HAMLET ", 12, false, true}, {u"To be, or not", 12, false, false}}));
    EXPECT_EQ(lines[2].runs, (std::vector<PDFRun>{{u"Enter ", 12, true, true}, {u"quickly", 11, true, false}}));
    // Two words drawn without a gap are one.
    EXPECT_EQ(lines[3].text(), u"Splitword");
    for (const PDFLine& line : lines) EXPECT_DOUBLE_EQ(line.minX, 72);
    // The seven characters add up to 4.5 times the font size, and 4.5 × 18 is 81.
    EXPECT_NEAR(lines[0].maxX, 72 + 81, 0.01); // the advance widths of "ACT ONE" at 18 points
    // The middle of the line's height, measured upwards from the bottom of the page.
    const double baselines[] = {700, 672, 650, 630};
    // The middle may lie 1 to 7 points above the baseline, which leaves room for sizes from 11 to
    // 18 points.
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(lines[i].y, baselines[i] + 4, 3) << i;
}

TEST(PDFReader, KeepsTwoColumnsApartButNotANameAndItsSpeech)
{
    TempFolder folder;
    PdfPage page;
    for (int i = 0; i < 6; ++i) {
        page.texts.push_back(text(72, 700 - 14 * i, "Left line " + std::to_string(i + 1)));
        page.texts.push_back(text(320, 700 - 14 * i, "Right line " + std::to_string(i + 1)));
    }
    // A speech set at a tab stop well away from its speaker's name, short of the middle.
    page.texts.push_back(text(72, 600, "HORATIO"));
    // The page is 612 points wide, so its middle is at 306. This speech starts at 250, left of it,
    // while the right column starts at 320.
    page.texts.push_back(text(250, 600, "Good my lord."));
    const auto pages = readPages(folder, {page});
    // Six rows of two lines and the one joined row make 13. Lines come row by row, left then
    // right; putting the columns in reading order is left to paragraphsFromPDF.
    ASSERT_EQ(pages[0].lines.size(), 13u);
    EXPECT_EQ(pages[0].lines[0].text(), u"Left line 1");
    EXPECT_EQ(pages[0].lines[1].text(), u"Right line 1");
    EXPECT_EQ(pages[0].lines[12].text(), u"HORATIO Good my lord.");
    EXPECT_LT(pages[0].lines[0].maxX, 306);
    EXPECT_DOUBLE_EQ(pages[0].lines[1].minX, 320);

    // The whole left column is read before the right one.
    const auto paragraphs = paragraphsFromPDF(pages);
    ASSERT_GE(paragraphs.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(paragraphs[i].text, u"Left line " + utf16(std::to_string(i + 1)));
    // HORATIO's row is the lowest on the page, yet the right column's last line must close the
    // text.
    EXPECT_TRUE(text::endsWith(paragraphs.back().text, u"Right line 6"));
}

TEST(PDFReader, ReadsTurnedAndCroppedPagesAsTheyAreSeen)
{
    const std::vector<std::string> words = {"ACT ONE", "HAMLET To be, or not to be", "He draws."};
    // The reference: a landscape page, text at 72 points from the left edge.
    PdfPage plain;
    plain.mediaBox = {0, 0, 792, 612};
    // A portrait page shown turned a quarter, its text drawn upwards so that it reads upright.
    PdfPage turned;
    // The page itself is 612 wide, and 792 once turned. A point seen at (x, y) is drawn at (612 -
    // y, x), so the first words, seen at (72, 512), are drawn at (100, 72).
    turned.rotate = 90;
    // A landscape page with upright text but a /Rotate entry: read along its text.
    PdfPage sideways = plain;
    // Obeying the entry would make the page 612 wide with its text on its side; the expected width
    // stays 792.
    sideways.rotate = 270;
    // A page whose media box does not start at the origin and whose crop box is smaller.
    PdfPage cropped;
    // Positions count from the corner of the media box, not of the crop box: text drawn at 22 lies
    // 22 + 50 = 72 points from the left edge, and the width is 742 + 50 = 792.
    cropped.mediaBox = {-50, -50, 742, 562};
    cropped.cropBox = {{0, 0, 700, 500}};
    for (size_t i = 0; i < words.size(); ++i) {
        const double y = 512 - 20.0 * double(i);
        plain.texts.push_back(text(72, y, words[i]));
        sideways.texts.push_back(text(72, y, words[i]));
        turned.texts.push_back({"Helvetica", 12, 612 - y, 72, words[i], true});
        cropped.texts.push_back(text(22, y - 50, words[i]));
    }
    TempFolder folder;
    const auto pages = readPages(folder, {plain, turned, sideways, cropped});
    ASSERT_EQ(pages.size(), 4u);
    for (size_t p = 1; p < pages.size(); ++p) {
        EXPECT_DOUBLE_EQ(pages[p].width, 792) << p;
        // This has to stop the test on a mismatch, because the loop below indexes both pages with
        // the same i.
        ASSERT_EQ(lineTexts(pages[p]), lineTexts(pages[0])) << p;
        for (size_t i = 0; i < pages[0].lines.size(); ++i) {
            EXPECT_NEAR(pages[p].lines[i].minX, pages[0].lines[i].minX, 0.01) << p;
            EXPECT_NEAR(pages[p].lines[i].maxX, pages[0].lines[i].maxX, 0.01) << p;
            EXPECT_NEAR(pages[p].lines[i].y, pages[0].lines[i].y, 0.01) << p;
            EXPECT_EQ(pages[p].lines[i].runs, pages[0].lines[i].runs) << p;
        }
    }
}

TEST(PDFReader, RebuildsTheParagraphsOfAScript)
{
    // Three pages with a running header and a page number each.
    std::vector<PdfPage> pages(3);
    for (int i = 0; i < 3; ++i) {
        // The number in the header and footer differs on each page, so a search for identical
        // repeated text would miss them. Neither may appear in the paragraphs.
        pages[size_t(i)].texts = {text(72, 750, "The Winter Play \x96 " + std::to_string(i + 1), "Helvetica", 10),
                                  text(300, 40, std::to_string(i + 1))};
    }
    // The body is added after the header and the page number, so the order of drawing is not the
    // order of reading.
    auto add = [&](size_t page, std::vector<PdfText> texts) {
        pages[page].texts.insert(pages[page].texts.end(), texts.begin(), texts.end());
    };
    add(0, {text(72, 700, "ACT ONE", "Helvetica-Bold", 18), text(72, 670, "HAMLET To be, or not to"),
            text(72, 656, "be: that is the question."), text(72, 642, "He draws his sword.", "Helvetica-Oblique"),
            text(72, 628, "OPHELIA My lord?")});
    add(1, {text(72, 700, "HAMLET Get thee to a nunnery."), text(72, 686, "Exit.", "Times-Italic")});
    // The literal is split because the e after \x92 would otherwise be read as another hexadecimal
    // digit.
    add(2, {text(72, 700, "OPHELIA O, what a noble mind"), text(72, 686, "is here o\x92" "erthrown!")});
    TempFolder folder;
    const auto path = folder.file("play.pdf", testing::pdfDocument(pages));
    // Lines that carry on a speech are joined to it, and a speaker's name in capitals gains a
    // colon. Headings, directions and new speakers start paragraphs of their own, and a blank one
    // stands before each page's first line.
    const std::vector<Paragraph> expected = {
        paragraph(""),
        paragraph("ACT ONE", false, "Heading 1"),
        paragraph(""),
        paragraph("HAMLET: To be, or not to be: that is the question."),
        paragraph("He draws his sword.", true),
        paragraph("OPHELIA: My lord?"),
        paragraph(""),
        paragraph("HAMLET: Get thee to a nunnery."),
        paragraph("Exit.", true),
        paragraph(""),
        paragraph("OPHELIA: O, what a noble mind is here o\u2019erthrown!"),
    };
    EXPECT_EQ(readPDFLines(path), expected);
    // The general entry point must recognise the PDF and import the very same paragraphs.
    EXPECT_EQ(readScriptDocument(path), importParagraphs(expected));
}

TEST(PDFReader, ReadsAPageWithoutTextAsNoLines)
{
    TempFolder folder;
    PdfPage scan;
    scan.graphics = "0 0 100 100 re f\n";
    const auto pages = readPages(folder, {scan, {}});
    // Both pages keep their place and width, though one has just a filled rectangle and the other
    // nothing. No paragraph results, not even a blank one.
    EXPECT_EQ(pages, (std::vector<PDFPageText>{{612, {}}, {612, {}}}));
    EXPECT_TRUE(paragraphsFromPDF(pages).empty());
}

TEST(PDFReader, RefusesDamagedAndLockedFiles)
{
    TempFolder folder;
    const std::string pdf = testing::pdfDocument({{{text(72, 700, "Words")}}});
    const std::string wrongFormat = "couldn\u2019t be opened because it isn\u2019t in the correct format.";
    // A file short of its last seven bytes must be refused just like one cut in half, not read as
    // far as it goes. The locked file gets its own message, because the user can do something
    // about it.
    const struct {
        std::string name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"half.pdf", pdf.substr(0, pdf.size() / 2), wrongFormat},
        {"nearly.pdf", pdf.substr(0, pdf.size() - 7), wrongFormat},
        {"garbage.pdf", "%PDF-1.4\nnot really a PDF at all\n%%EOF\n", wrongFormat},
        {"locked.pdf", testing::pdfDocument({{{text(72, 700, "Secret")}}}, true),
         "is protected with a password. Save it without a password and import it again."},
    };
    for (const auto& c : cases) {
        const auto path = folder.file(c.name, c.bytes);
        try {
            readPDFPages(path);
            // Reaching this line means nothing was thrown. ADD_FAILURE records that and lets the
            // other cases run, where FAIL would end the test.
            ADD_FAILURE() << c.name;
        } catch (const DocumentError& e) {
            EXPECT_EQ(e.what(), "The file \u201C" + c.name + "\u201D " + c.message);
        }
    }
}

// play.pdf was exported by a word processor from play.fodt, with embedded subset fonts.
TEST(PDFReader, ReadsAFileWrittenByAWordProcessor)
{
    const auto pages = readPDFPages(testing::testData("documents/play.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    // This is the width of an A4 page: 210 mm × 72 / 25.4 is about 595.3 points.
    EXPECT_NEAR(pages[0].width, 595.3, 0.1);
    const auto& lines = pages[0].lines;
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0].runs, (std::vector<PDFRun>{{u"ACT ONE", 18, false, true}}));
    EXPECT_EQ(lines[3].runs, (std::vector<PDFRun>{{u"Enters slowly, carrying a lamp.", 12, true, false}}));
    const auto paragraphs = paragraphsFromPDF(pages);
    ASSERT_GE(paragraphs.size(), 6u);
    EXPECT_EQ(paragraphs[0], paragraph("ACT ONE", false, "Heading 1"));
    EXPECT_EQ(paragraphs[3], paragraph("Where have you been?"));
    EXPECT_EQ(paragraphs[5], paragraph("Enters slowly, carrying a lamp.", true));
}

} // namespace
} // namespace lumetra
