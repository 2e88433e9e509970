/*
 * Builds small OpenDocument packages from XML fragments and checks the paragraphs that
 * readAttributedParagraphs returns. Each test passes a body, and where needed named and automatic
 * styles, through readOdt and compares whole lists, so order, blank paragraphs and the direction
 * flag all count. The first two tests cover which text is kept and how italics are resolved; the
 * last two feed very large input, where the cost of reading matters.
 */
#include "app/document/ScriptDocument.h"

#include "tests/document/DocumentFixtures.h"

#include "engine/Text.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace {

using testing::TempFolder;

// The third member stays empty, so the comparison also demands that a heading such as ACT ONE
// comes back without a style name.
Paragraph paragraph(const std::string& text, bool isDirection = false) { return {utf16(text), isDirection, u""}; }

std::vector<Paragraph> readOdt(const std::string& body, const std::string& styles = {}, const std::string& automatic = {})
{
    TempFolder folder;
    return readAttributedParagraphs(folder.zip("script.odt", testing::openDocumentPackage(body, styles, automatic)));
}

TEST(OpenDocumentReader, ReadsBodyInOrderAndSkipsWhatIsNotText)
{
    // Runs of white space shrink to one space and vanish at a paragraph's ends: the leading text:s
    // leaves nothing, while the tab and the line break leave one space each. The line breaks in
    // the markup of the last paragraph shrink the same way. Deleted text, notes and annotations
    // are dropped, but an empty text:p still gives a paragraph.
    const std::string body = R"(
        <text:tracked-changes><text:changed-region text:id="c1"><text:deletion><text:p>deleted</text:p></text:deletion></text:changed-region></text:tracked-changes>
        <text:h text:outline-level="1">ACT ONE</text:h>
        <text:p/>
        <text:p><text:s text:c="3"/>Three<text:s text:c="3"/>spaces<text:tab/>and tab<text:line-break/>broken </text:p>
        <text:list><text:list-item><text:p>Item</text:p><text:list><text:list-item><text:p>Sub-item</text:p></text:list-item></text:list></text:list-item></text:list>
        <text:section text:name="S"><text:p>In a section</text:p></text:section>
        <table:table><table:table-header-rows><table:table-row><table:table-cell><text:p>H1</text:p></table:table-cell>
          <table:table-cell><text:p>H2</text:p></table:table-cell></table:table-row></table:table-header-rows>
          <table:table-row><table:table-cell><text:p>A1</text:p></table:table-cell><table:covered-table-cell/></table:table-row></table:table>
        <text:p>Noted<text:note><text:note-citation>1</text:note-citation><text:note-body><text:p>the note</text:p></text:note-body></text:note>
          <office:annotation><text:p>a comment</text:p></office:annotation> kept<text:change text:change-id="c1"/>
          <text:a xlink:href="http://x" xmlns:xlink="x">linked</text:a> page <text:page-number>3</text:page-number></text:p>)";
    EXPECT_EQ(readOdt(body), (std::vector{paragraph("ACT ONE"), paragraph(""), paragraph("Three spaces and tab broken"),
                                          paragraph("Item"), paragraph("Sub-item"), paragraph("In a section"),
                                          paragraph("H1"), paragraph("H2"), paragraph("A1"),
                                          paragraph("Noted kept linked page 3")}));
}

TEST(OpenDocumentReader, ResolvesItalicThroughStyles)
{
    // Oblique counts as italic. P1 sets no font style of its own, so its italic has to come from
    // the parent style Direction.
    const std::string styles = R"(
        <style:default-style style:family="paragraph"><style:text-properties fo:font-size="12pt"/></style:default-style>
        <style:style style:name="Direction" style:family="paragraph"><style:text-properties fo:font-style="italic"/></style:style>
        <style:style style:name="Emphasis" style:family="text"><style:text-properties fo:font-style="oblique"/></style:style>)";
    const std::string automatic = R"(
        <style:style style:name="P1" style:family="paragraph" style:parent-style-name="Direction"/>
        <style:style style:name="T1" style:family="text"><style:text-properties fo:font-style="normal"/></style:style>)";
    const std::string body = R"(
        <text:p text:style-name="P1">Through the parent style<text:span text:style-name="T1"> </text:span></text:p>
        <text:p text:style-name="P1">Italic <text:span text:style-name="T1">roman</text:span> italic</text:p>
        <text:p><text:span text:style-name="Emphasis">Oblique <text:span text:style-name="Unknown">inner</text:span></text:span></text:p>
        <text:p text:style-name="P1"><text:span text:style-name="Emphasis"><text:span text:style-name="T1">Innermost wins</text:span></text:span></text:p>
        <text:p text:style-name="P1"/>)";
    // A paragraph is a direction when all its visible text is italic. The roman span in the first
    // holds just a space and does not matter, while the word "roman" spoils the second. An unknown
    // span style keeps the oblique around it, the innermost known style decides in the fourth, and
    // an empty paragraph is no direction even in an italic style.
    EXPECT_EQ(readOdt(body, styles, automatic),
              (std::vector{paragraph("Through the parent style", true), paragraph("Italic roman italic"),
                           paragraph("Oblique inner", true), paragraph("Innermost wins"), paragraph("")}));

    // This paragraph names no style at all, so the family's default has to supply the italic.
    const std::string italicDefault = R"(<style:default-style style:family="paragraph"><style:text-properties fo:font-style="italic"/></style:default-style>)";
    EXPECT_EQ(readOdt("<text:p>All italic</text:p>", italicDefault), std::vector{paragraph("All italic", true)});
}

TEST(OpenDocumentReader, SpaceRunsOfAnyCountReadAsOneSpace)
{
    // Twenty-odd bytes asking for a thousand spaces each once unpacked to gigabytes.
    std::string body = "<text:p>a";
    for (int i = 0; i < 1000000; ++i) body += "<text:s text:c=\"1000\"/>";
    // A missing, negative or unreadable count gives one space as well, and raises no error.
    body += "b<text:s/>c<text:s text:c=\"-5\"/>d<text:s text:c=\"x\"/>e</text:p>";
    EXPECT_EQ(readOdt(body), std::vector{paragraph("a b c d e")});
}

TEST(OpenDocumentReader, LongStyleChainIsWalkedOnce)
{
    // Each span names a different style of one long parent chain; only its far end is italic.
    constexpr int count = 10000;
    // Span T0 is 10000 steps from the italic style, T1 is 9999, and so on. Walking the chain
    // afresh for each span would take about 50 million steps, so answers have to be remembered
    // along the way.
    std::string automatic, body = "<text:p>";
    for (int i = 0; i < count; ++i) {
        // Each style is declared before its parent, so a parent cannot be resolved at the moment
        // its child is read.
        automatic += "<style:style style:family=\"text\" style:name=\"T" + std::to_string(i) +
                     "\" style:parent-style-name=\"T" + std::to_string(i + 1) + "\"/>";
        body += "<text:span text:style-name=\"T" + std::to_string(i) + "\">x</text:span>";
    }
    // No span names this last style, so italic can reach the text by inheritance alone.
    automatic += "<style:style style:family=\"text\" style:name=\"T" + std::to_string(count) +
                 "\"><style:text-properties fo:font-style=\"italic\"/></style:style>";
    body += "</text:p>";
    // The flag is true only if every one of the 10000 spans resolved to italic. Spans that touch
    // join without a space.
    EXPECT_EQ(readOdt(body, {}, automatic), std::vector{paragraph(std::string(count, 'x'), true)});
}

} // namespace
} // namespace lumetra
