/*
 * Checks how a Word script package is turned into a flat list of paragraphs, each with its text
 * and a flag that marks it as a direction. The small builders make WordprocessingML strings, which
 * are zipped into a temporary folder and read back through readAttributedParagraphs. Most tests
 * compare the whole returned vector, so order, count, text and flag are checked together. Two
 * tests replace parts of the package by their index first, to move the main document or to give it
 * a document type of its own.
 */
#include "app/document/ScriptDocument.h"

#include "tests/document/DocumentFixtures.h"

#include "engine/Text.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace {

using testing::TempFolder;

// The text is written here in UTF-8 and converted, because the reader delivers UTF-16. Only
// directions need the second argument.
Paragraph paragraph(const std::string& text, bool isDirection = false) { return {utf16(text), isDirection, u""}; }

// The folder is a local, so it is destroyed only after the return value has been built: the file
// exists for as long as the reader needs it.
std::vector<Paragraph> readWord(const std::string& body, const std::string& styles = {})
{
    TempFolder folder;
    return readAttributedParagraphs(folder.zip("script.docx", testing::wordPackage(body, styles)));
}

// Both arguments go into the XML unescaped, so a text with an ampersand or an angle bracket would
// break the document. The preserve attribute keeps blanks at the ends of a run meaningful, which
// the white space tests rely on.
std::string run(const std::string& text, const std::string& properties = {})
{
    return "<w:r><w:rPr>" + properties + "</w:rPr><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

// Takes finished runs, not plain text. Without a style no paragraph properties are written at all,
// so the paragraph falls back to the default style of the document.
std::string para(const std::string& content, const std::string& style = {})
{
    const std::string properties = style.empty() ? "" : "<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>";
    return "<w:p>" + properties + content + "</w:p>";
}

TEST(WordReader, CollapsesWhiteSpaceWithinAParagraph)
{
    // White space is collapsed across run borders: the two blanks after "Leading" and the one
    // before "three" become a single blank. Tab, no-break space and line break count as white
    // space too, and what is left at either end of the paragraph is dropped.
    const auto paragraphs = readWord(para(run("   Leading  ") + run(" three") + "<w:r><w:tab/></w:r>" +
                                          run("tabbed\u00A0word ") + "<w:r><w:br/></w:r>" + run("after break ")));
    EXPECT_EQ(paragraphs, std::vector{paragraph("Leading three tabbed word after break")});
}

TEST(WordReader, ItalicParagraphsAreDirections)
{
    const std::string italic = "<w:i/>";
    // A paragraph is a direction only if all its visible text is italic, so one roman word is
    // enough to clear the flag. Paragraphs left without text stay in the list, unflagged, which
    // keeps the count at six.
    const auto paragraphs = readWord(
        para(run("Wholly in italics", italic) + run(" ")) +         // roman trailing space is ignored
        para(run("Italic ", italic) + run("roman") + run(" words", italic)) +
        para("") +                                                  // an empty paragraph
        para(run("  ", italic)) +                                   // only white space
        para(run("Switched off", "<w:i w:val=\"0\"/>")) + para(run("Switched on", "<w:i w:val=\"true\"/>")));
    EXPECT_EQ(paragraphs, (std::vector{paragraph("Wholly in italics", true), paragraph("Italic roman words"),
                                       paragraph(""), paragraph(""), paragraph("Switched off"),
                                       paragraph("Switched on", true)}));
}

TEST(WordReader, ResolvesItalicThroughStylesAndDefaults)
{
    // Loop1 and Loop2 are based on each other and neither sets italic: following the chain has to
    // stop by itself and come out upright. QuietDirection says nothing of italic, so it can only
    // get it from its base.
    const std::string styles = R"(
        <w:style w:type="paragraph" w:styleId="Direction"><w:rPr><w:i/></w:rPr></w:style>
        <w:style w:type="paragraph" w:styleId="QuietDirection"><w:basedOn w:val="Direction"/></w:style>
        <w:style w:type="paragraph" w:styleId="Upright"><w:basedOn w:val="Direction"/><w:rPr><w:i w:val="0"/></w:rPr></w:style>
        <w:style w:type="paragraph" w:styleId="Loop1"><w:basedOn w:val="Loop2"/></w:style>
        <w:style w:type="paragraph" w:styleId="Loop2"><w:basedOn w:val="Loop1"/></w:style>
        <w:style w:type="character" w:styleId="Emphasis"><w:rPr><w:i/></w:rPr></w:style>)";
    const auto paragraphs = readWord(
        para(run("Through the chain"), "QuietDirection") + para(run("Overridden by a derived style"), "Upright") +
            para(run("By character style", "<w:rStyle w:val=\"Emphasis\"/>")) +
            // Italic is a toggle: emphasis inside an italic paragraph style comes out upright.
            para(run("Toggled back", "<w:rStyle w:val=\"Emphasis\"/>"), "Direction") +
            para(run("Direct formatting wins", "<w:i w:val=\"0\"/>"), "Direction") +
            para(run("Cyclic styles end"), "Loop1") + para(run("Unknown style"), "Missing"),
        styles);
    EXPECT_EQ(paragraphs, (std::vector{paragraph("Through the chain", true), paragraph("Overridden by a derived style"),
                                       paragraph("By character style", true), paragraph("Toggled back"),
                                       paragraph("Direct formatting wins"), paragraph("Cyclic styles end"),
                                       paragraph("Unknown style")}));

    // Two further sources of italic for a paragraph that names no style: the document defaults,
    // and the paragraph style marked as default. Each is tried alone, so neither can hide a
    // failure of the other.
    const std::string italicDefaults = R"(<w:docDefaults><w:rPrDefault><w:rPr><w:i/></w:rPr></w:rPrDefault></w:docDefaults>
        <w:style w:type="paragraph" w:default="1" w:styleId="Normal"/>)";
    EXPECT_EQ(readWord(para(run("Default italic")), italicDefaults), std::vector{paragraph("Default italic", true)});
    const std::string italicNormal = R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:rPr><w:i/></w:rPr></w:style>)";
    EXPECT_EQ(readWord(para(run("Normal is italic")), italicNormal), std::vector{paragraph("Normal is italic", true)});
}

TEST(WordReader, ManyOpenFieldsKeepTheirResults)
{
    // A field inside another's instruction hides with it; tens of thousands of fields left open
    // after their results once made every later run scan them all.
    const std::string begin = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>";
    const std::string separate = "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
    const std::string end = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    // The inner field sits between the outer field's begin and separate marks, which is the
    // instruction part. Its result is therefore hidden although it is a result, and only "outer"
    // is left.
    std::string body = begin + run("OUTER") + begin + run("INNER") + separate + run("inner result") + end + separate +
                       run("outer") + end;
    // If each of the 80,000 runs looked through all 80,000 open fields, that would be 6.4 billion
    // steps. No time limit is asserted; such a cost shows as a test that hardly ends.
    constexpr size_t count = 80000;
    std::string open, runs;
    for (size_t i = 0; i < count; ++i) {
        open += begin + separate;
        runs += run("x");
    }
    // The first paragraph closes its fields and the second closes none, so the reader must also
    // cope with a document that ends inside fields. All of these are past their separate mark, so
    // every x is visible.
    body = para(body) + para(open + runs);
    EXPECT_EQ(readWord(body), (std::vector{paragraph("outer"), paragraph(std::string(count, 'x'))}));
}

TEST(WordReader, LongStyleChainIsWalkedOnce)
{
    // Each paragraph names a different style of one long basedOn chain; only its far end is italic.
    constexpr int count = 10000;
    // S0 is based on S1 and so on up to S10000, so style Si is 10,000 minus i links from the
    // italic end. Walking each chain anew would take about 50 million links in total, while
    // remembering resolved styles takes about 10,000.
    std::string styles, body;
    for (int i = 0; i < count; ++i) {
        styles += "<w:style w:type=\"paragraph\" w:styleId=\"S" + std::to_string(i) + "\"><w:basedOn w:val=\"S" +
                  std::to_string(i + 1) + "\"/></w:style>";
        body += para(run("line"), "S" + std::to_string(i));
    }
    // The loop's last style names S10000 as its base, one past the loop's range. It is defined
    // here, and it is the only source of italic for all the lines.
    styles += "<w:style w:type=\"paragraph\" w:styleId=\"S" + std::to_string(count) + "\"><w:rPr><w:i/></w:rPr></w:style>";
    EXPECT_EQ(readWord(body, styles), std::vector(size_t(count), paragraph("line", true)));
}

TEST(WordReader, ReadsBodyInOrderAndSkipsWhatIsNotText)
{
    // Each paragraph tries one kind of container or mark: table cells, a content control, tracked
    // changes and a link, fields, and a drawing with a text box. The section properties at the end
    // hold no text and must add no paragraph.
    const std::string body =
        para(run("Before")) +
        "<w:tbl><w:tblPr/><w:tr><w:tc>" + para(run("A1")) + "</w:tc><w:tc>" + para(run("B1")) + "</w:tc></w:tr>"
        "<w:tr><w:tc>" + para(run("A2")) + "<w:tbl><w:tr><w:tc>" + para(run("nested")) + "</w:tc></w:tr></w:tbl></w:tc>"
        "<w:tc>" + para(run("B2")) + "</w:tc></w:tr></w:tbl>" +
        "<w:sdt><w:sdtPr><w:alias w:val=\"x\"/></w:sdtPr><w:sdtContent>" + para(run("In a control")) + "</w:sdtContent></w:sdt>" +
        para(run("Kept ") + "<w:del><w:r><w:delText>deleted </w:delText></w:r></w:del>" +
             "<w:ins><w:r><w:t>inserted</w:t></w:r></w:ins>" + "<w:moveFrom><w:r><w:t> moved away</w:t></w:r></w:moveFrom>" +
             "<w:hyperlink r:id=\"rId9\" xmlns:r=\"r\">" + run(" linked") + "</w:hyperlink>") +
        para(run("Page ") + "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
             "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + run("7") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" +
             "<w:fldSimple w:instr=\"NUMPAGES\">" + run(" of 9") + "</w:fldSimple>") +
        para(run("Noted") + "<w:r><w:footnoteReference w:id=\"2\"/></w:r><w:commentRangeStart w:id=\"0\"/>" +
             "<w:r><w:drawing><wp:inline xmlns:wp=\"wp\"><w:txbxContent>" + para(run("text box")) +
             "</w:txbxContent></wp:inline></w:drawing></w:r>" + run(" here")) +
        "<w:sectPr/>";
    // Cells come row by row, with the nested table in its place between A2 and B2. Deleted and
    // moved-away text is gone, while inserted and linked text stays. The text box neither appears
    // nor splits the paragraph around it.
    EXPECT_EQ(readWord(body), (std::vector{paragraph("Before"), paragraph("A1"), paragraph("B1"), paragraph("A2"),
                                           paragraph("nested"), paragraph("B2"), paragraph("In a control"),
                                           paragraph("Kept inserted linked"), paragraph("Page 7 of 9"),
                                           paragraph("Noted here")}));
}

TEST(WordReader, FindsTheMainDocumentThroughItsRelationship)
{
    // The relationships part is entry 1 and the main document entry 2, so these lines depend on
    // the order in which wordPackage lists its parts. The target starts with a slash, meaning the
    // package root, while the zip entry has none.
    auto entries = testing::wordPackage(para(run("Moved main part")));
    entries[1].second = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/text/main.xml"/></Relationships>)";
    entries[2].first = "text/main.xml";
    TempFolder folder;
    EXPECT_EQ(readAttributedParagraphs(folder.zip("moved.docx", entries)), std::vector{paragraph("Moved main part")});
}

TEST(WordReader, NeverResolvesExternalEntities)
{
    TempFolder folder;
    // The file really exists and can be read, so a parser that did load the entity would put its
    // text into the paragraph and fail the last check.
    const auto secret = folder.file("secret.txt", "TOP SECRET");
    auto entries = testing::wordPackage("");
    entries[2].second = "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY xxe SYSTEM \"file://" + secret.string() +
                        "\">]><w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>a &xxe; b</w:t></w:r></w:p></w:body></w:document>";
    const auto paragraphs = readAttributedParagraphs(folder.zip("entity.docx", entries));
    // The paragraph itself must survive, and its count is asserted before it is indexed. What
    // stands in place of the entity is left open; only the file's content must not be there.
    ASSERT_EQ(paragraphs.size(), 1u);
    EXPECT_EQ(utf8(paragraphs[0].text).find("SECRET"), std::string::npos);
}

} // namespace
} // namespace lumetra
