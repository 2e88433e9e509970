/*
 * Feeds RTF source held in strings to readRtfParagraphs and compares the paragraphs it returns,
 * text and direction flag together, with expected lists. Most tests place a snippet after a shared
 * font table inside a complete \rtf1 group, so the snippet can switch fonts with \f1 to \f3. The
 * last test expects a DocumentError with one fixed message for each malformed input, in which the
 * name passed by read appears.
 */
#include "app/document/DocumentError.h"
#include "app/document/RtfReader.h"

#include "engine/Text.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace {

Paragraph paragraph(const std::string& text, bool isDirection = false) { return {utf16(text), isDirection, u""}; }

std::vector<Paragraph> read(const std::string& rtf) { return readRtfParagraphs(rtf, "play.rtf"); }

// The tests rely on these traits: f1 has an oblique name, and the character sets of f2 and f3 make
// escaped bytes Cyrillic and Japanese.
const std::string fonts = R"({\fonttbl{\f0\froman\fcharset0 Times New Roman;}{\f1\fnil Helvetica-Oblique;})"
                          R"({\f2\fswiss\fcharset204 Arial Cyr;}{\f3\fnil\fcharset128 MS Mincho;}})";

TEST(RtfReader, ReadsParagraphsCellsAndWhiteSpace)
{
    // Runs of spaces collapse, spaces at either end go, and \tab and \line count as one space. Two
    // \par in a row give an empty paragraph, and text after the last \par still forms one.
    const struct {
        std::string body;
        std::vector<Paragraph> expected;
    } cases[] = {
        {R"(MARIANNE\par   Where  have\tab you\line been? \par\par Last)",
         {paragraph("MARIANNE"), paragraph("Where have you been?"), paragraph(""), paragraph("Last")}},
        // A row ends after its last cell: no empty paragraph for the row mark.
        {R"(\trowd\cellx100\cellx200\pard\intbl A1\cell B1\cell\row\trowd\pard\intbl A2\cell B2\cell\row\pard After\par)",
         {paragraph("A1"), paragraph("B1"), paragraph("A2"), paragraph("B2"), paragraph("After")}},
        // Control symbols and characters named by control words.
        {R"(\{a\}\\b\~c\-d\_e \emdash\endash\lquote x\rquote\ldblquote y\rdblquote\par)",
         {paragraph("{a}\\b cd\u2011e \u2014\u2013\u2018x\u2019\u201Cy\u201D")}},
        // A backslash before a line end is a paragraph end.
        {"One\\\nTwo\\par", {paragraph("One"), paragraph("Two")}},
    };
    for (const auto& c : cases) EXPECT_EQ(read("{\\rtf1\\ansi " + fonts + c.body + "}"), c.expected) << c.body;
}

TEST(RtfReader, DecodesCodePagesAndUnicode)
{
    const struct {
        std::string body;
        std::string expected;
    } cases[] = {
        {R"(Caf\'e9 \'93quoted\'94)", "Café “quoted”"},
        // The font's character set decides over the document's code page.
        {R"({\f2 \'cf\'f0\'e8\'e2\'e5\'f2} \'e9)", "Привет é"},
        // A double-byte character may have its second byte written plainly.
        {R"({\f3 \'82\'a0\'83e})", "あテ"},
        {R"(\u233?t\'e9 {\uc2\u8364\'80\'80 euro}\u-4064?)", "été € euro\uF020"},
        {R"({\uc0\u20320\u22909})", "你好"},
        {R"(\u-10179?\u-8704?)", "\U0001F600"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read("{\\rtf1\\ansi\\ansicpg1252\\deff0 " + fonts + c.body + "\\par}"),
                  std::vector<Paragraph>{paragraph(c.expected)})
            << c.body;
    // \mac selects Mac Roman, where 8E is é; in Windows-1252 the same byte is Ž.
    EXPECT_EQ(read("{\\rtf1\\mac Caf\\'8e\\par}"), std::vector<Paragraph>{paragraph("Café")});
}

TEST(RtfReader, LeavesOutWhatIsNotScriptText)
{
    // \bin6 makes the next six bytes raw data, here two kinds of brace and backslashes that would
    // unbalance the groups if parsed. A field keeps its result and loses its instruction, with or
    // without \* before it.
    const std::string body =
        R"({\colortbl;\red0\green0\blue0;}{\stylesheet{\s0 Normal;}}{\info{\title The title}{\author Ed}})"
        R"({\header\pard Running header\par}{\footerr\pard Footer\par}{\*\generator Writer;})"
        R"(Before{\*\bkmkstart b}{\pict\pngblip\bin6 {}}\\x}After\par )"
        R"(Page {\field{\*\fldinst PAGE }{\fldrslt 3}} and {\field{\fldinst HYPERLINK "x"}{\fldrslt the site}}\par )"
        R"(Note{\footnote\pard A footnote\par} kept{\deleted  gone} text\par)"
        R"({\pntext 1.\tab}Listed\par)";
    EXPECT_EQ(read("{\\rtf1\\ansi " + fonts + body + "}"),
              (std::vector<Paragraph>{paragraph("BeforeAfter"), paragraph("Page 3 and the site"),
                                      paragraph("Note kept text"), paragraph("Listed")}));
}

TEST(RtfReader, FindsItalicsByControlWordAndByFontName)
{
    const std::string body =
        R"({\i Enters slowly.} \par)"                  // white space in roman does not count
        R"({\f1 He draws.}\par)"                        // an oblique font, as some editors write it
        R"({\i Three {\i0 roman} words}\par)"           // one roman word: not a direction
        R"(\i Set on \plain and reset\par)"             // \plain ends italics
        R"(\par)";                                      // an empty paragraph is never a direction
    EXPECT_EQ(read("{\\rtf1\\ansi\\deff0 " + fonts + body + "}"),
              (std::vector<Paragraph>{paragraph("Enters slowly.", true), paragraph("He draws.", true),
                                      paragraph("Three roman words"), paragraph("Set on and reset"), paragraph("")}));
}

TEST(RtfReader, RefusesBrokenAndHostileDocuments)
{
    const std::string wrongFormat =
        "The file \u201Cplay.rtf\u201D couldn\u2019t be opened because it isn\u2019t in the correct format.";
    // The second run of 100,000 braces is balanced, so depth alone must be refused, without
    // exhausting the stack.
    const std::string cases[] = {
        "Plain text",
        "{\\rtf1\\ansi Cut short\\par",
        "{\\rtf1\\ansi Cut in a hex escape \\'e",
        "{\\rtf1\\ansi Cut after a backslash \\",
        std::string(100'000, '{') + "\\rtf1",
        "{\\rtf1" + std::string(100'000, '{') + std::string(100'000, '}') + "}",
        // Binary data reaching past the end.
        "{\\rtf1 Text\\par{\\pict\\bin999999 }}",
    };
    for (const auto& rtf : cases) {
        try {
            read(rtf);
            // Reached only when the read succeeds. The cut to 40 characters keeps the huge inputs
            // out of the log.
            ADD_FAILURE() << rtf.substr(0, 40);
        } catch (const DocumentError& e) {
            EXPECT_EQ(e.what(), wrongFormat) << rtf.substr(0, 40);
        }
    }
}

} // namespace
} // namespace lumetra
