/*
 * Checks how positioned text runs from PDF pages are rebuilt into the paragraphs that the import
 * reads. Lines are classified by font size, slant, weight and capitals, put into reading order by
 * column, freed of page numbers and running headers, and joined into speeches. A speaker at the
 * start of a line gets a colon after the name, which is the form the import recognises. Empty
 * paragraphs mark breaks. The helpers build pages with simple geometry, and cases about position
 * set their coordinates themselves.
 */
#include "engine/PDFLayout.h"

#include "engine/Text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

using namespace lumetra;

namespace {

PDFRun run(std::u16string text, double size = 12, bool italic = false, bool bold = false)
{
    return {std::move(text), size, italic, bold};
}

PDFLine line(std::vector<PDFRun> runs, double y, double minX = 72)
{
    size_t length = 0;
    for (const auto& r : runs) length += r.text.size();
    // The right edge follows from the text at 5 points per character, so a long text also makes a
    // wide line. Cases about columns set both edges by hand instead.
    return {std::move(runs), minX, minX + 5.0 * static_cast<double>(length), y};
}

PDFLine line(std::u16string text, double y, double minX = 72) { return line({run(std::move(text))}, y, minX); }

PDFPageText page(std::vector<PDFLine> lines) { return {600, std::move(lines)}; }

// Lines 14 pt apart from the top of the page.
PDFPageText textPage(const std::vector<std::u16string>& texts)
{
    std::vector<PDFLine> lines;
    // PDF coordinates grow upwards, so going down the page means a falling y. The even step of 14
    // keeps these pages free of gaps that would start a new paragraph.
    double y = 780;
    for (const auto& t : texts) {
        lines.push_back(line(t, y));
        y -= 14;
    }
    return page(std::move(lines));
}

std::vector<std::string> texts(const std::vector<Paragraph>& paragraphs, bool withBreaks = true)
{
    std::vector<std::string> result;
    for (const auto& p : paragraphs)
        if (withBreaks || !p.text.empty()) result.push_back(utf8(p.text));
    return result;
}

using Texts = std::vector<std::string>;

} // namespace

TEST(PDFLayout, LineTextCollapsesWhiteSpaceAcrossRuns)
{
    // No space is added between runs, so "be" and ", or" meet directly, while the run of pure
    // white space still separates two words. The no-break space counts as white space too.
    const PDFLine l = line({run(u"  To\u00A0 be"), run(u", or"), run(u" \t "), run(u"not\n")}, 0);
    EXPECT_EQ(l.text(), u"To be, or not");
    EXPECT_EQ(line({run(u" \u2003 ")}, 0).text(), u"");
}

TEST(PDFLayout, SmallPredicates)
{
    // Empty text passes as a page number, so a blank line can be dropped by the same test. Digits
    // are ASCII digits alone.
    EXPECT_TRUE(isPageNumberText(u""));
    EXPECT_TRUE(isPageNumberText(u"0123456789"));
    EXPECT_FALSE(isPageNumberText(u"12a"));
    EXPECT_FALSE(isPageNumberText(u"\uFF11")); // full-width digit
    EXPECT_TRUE(hasUnclosedParenthesis(u"HAMLET: (aside, to Horatio"));
    EXPECT_FALSE(hasUnclosedParenthesis(u"(aside) (to him)"));
    // One bracket opens and one closes, so nothing counts as open, although the opening one comes
    // last.
    EXPECT_FALSE(hasUnclosedParenthesis(u")("));
}

TEST(PDFLayout, LineParagraphKinds)
{
    struct Case {
        std::vector<PDFRun> runs;
        Paragraph paragraph;
        bool speaker;
    };
    const std::vector<Case> cases = {
        {{run(u"Enter the Ghost.", 12, true), run(u" ", 12, false)}, {u"Enter the Ghost.", true, u""}, false},
        {{run(u"Enter "), run(u"the", 12, true), run(u" Ghost.")}, {u"Enter the Ghost.", false, u""}, false},
        {{run(u"ACT ONE", 18, false, true)}, {u"ACT ONE", false, u"Heading 1"}, false},
        {{run(u"ACT ONE", 14, false, true)}, {u"ACT ONE", false, u""}, false},
        {{run(u"HAMLET To be, or not to be")}, {u"HAMLET: To be, or not to be", false, u""}, true},
        {{run(u"HAMLET. To be")}, {u"HAMLET. To be", false, u""}, false},
        {{run(u"I think")}, {u"I think", false, u""}, false},
        {{run(u"HAMLET")}, {u"HAMLET", false, u""}, false},
        {{run(u"HAMLET", 12, true), run(u" To be")}, {u"HAMLET To be", false, u""}, false},
        {{run(u"FIRST CLOWN Is she"), run(u" to be buried")}, {u"FIRST CLOWN: Is she to be buried", false, u""}, true},
        {{run(u"Lady Macbeth ", 9), run(u"Out, damned spot")}, {u"LADY MACBETH: Out, damned spot", false, u""}, true},
        {{run(u"Lady Macbeth Out, ", 9), run(u"damned spot")}, {u"LADY MACBETH: Out, damned spot", false, u""}, true},
        {{run(u"Lady Macbeth Out damned ", 9), run(u"spot")}, {u"Lady Macbeth Out damned spot", false, u""}, false},
        {{run(u"Lady M ", 9), run(u"Out")}, {u"LADY: M Out", false, u""}, true},
        {{run(u"\u00C9LISE Bonjour")}, {u"\u00C9LISE: Bonjour", false, u""}, true},
    };
    for (const auto& c : cases) {
        // 12 is the body size that headings and small capitals are measured against.
        const LineParagraph result = lineParagraph(line(c.runs, 0), 12);
        const std::string label = utf8(line(c.runs, 0).text());
        EXPECT_EQ(utf8(result.paragraph.text), utf8(c.paragraph.text)) << label;
        EXPECT_EQ(result.paragraph.isDirection, c.paragraph.isDirection) << label;
        EXPECT_EQ(result.paragraph.style, c.paragraph.style) << label;
        EXPECT_EQ(result.isSpeaker, c.speaker) << label;
    }
}

TEST(PDFLayout, BodySizeIsTheMostUsedSizeToTheNearestHalfPoint)
{
    // Bold 14.5 pt is a heading with an 11 pt body (14.3) but not with 11.5 pt (14.95).
    const std::u16string filler(40, u'x');
    // The filler lines have 40 characters and the heading has 7, so the heading's own size cannot
    // become the body size.
    auto document = [&](std::vector<double> sizes) {
        std::vector<PDFLine> lines;
        double y = 700;
        for (double size : sizes) lines.push_back(line({run(filler, size)}, y -= 14));
        lines.push_back(line({run(u"Heading", 14.5, false, true)}, y -= 14));
        return std::vector<PDFPageText>{page(std::move(lines))};
    };
    // 11.2 and 10.8 both round to 11, which gives three lines against one at 12.
    EXPECT_EQ(paragraphsFromPDF(document({11, 11.2, 10.8, 12})).back().style, u"Heading 1");
    // 11.25 rounds up to 11.5 and wins by two lines to one. Rounded down, it would make the body
    // 11 pt and the last line a heading.
    EXPECT_EQ(paragraphsFromPDF(document({11.25, 11.25, 11, 12})).back().style, u"");
    EXPECT_TRUE(paragraphsFromPDF({}).empty());
    EXPECT_TRUE(paragraphsFromPDF({page(std::vector<PDFLine>{}), textPage({u"12", u"  "})}).empty());
}

TEST(PDFLayout, TwoColumnPagesAreReadColumnByColumn)
{
    // Left lines end at 320, where the right ones begin, and the right ones sit 7 points lower.
    // Read by height alone, the two sides would therefore alternate line by line.
    auto twoColumns = [](size_t leftCount, size_t rightCount, double leftWidth) {
        std::vector<PDFLine> lines;
        for (size_t i = 0; i < std::max(leftCount, rightCount); ++i) {
            const double y = 700 - 14.0 * static_cast<double>(i);
            const std::u16string n = utf16(std::to_string(i));
            if (i < leftCount) lines.push_back({{run(u"left " + n)}, 50, 50 + leftWidth, y});
            if (i < rightCount) lines.push_back({{run(u"right " + n)}, 320, 560, y - 7});
        }
        return page(std::move(lines));
    };
    // With columns, the whole left side comes before the right side; without, the lines alternate
    // until the shorter side runs out.
    auto expected = [](size_t leftCount, size_t rightCount, bool columns) {
        Texts result;
        for (size_t i = 0; i < std::max(leftCount, rightCount); ++i) {
            if (i < leftCount) result.push_back("left " + std::to_string(i));
            if (i < rightCount && !columns) result.push_back("right " + std::to_string(i));
        }
        for (size_t i = 0; columns && i < rightCount; ++i) result.push_back("right " + std::to_string(i));
        return result;
    };
    EXPECT_EQ(texts(paragraphsFromPDF({twoColumns(20, 18, 270)})), expected(20, 18, true));
    // Four lines on the right are too few for a second column, so the page is read by height.
    EXPECT_EQ(texts(paragraphsFromPDF({twoColumns(20, 4, 270)}), false), expected(20, 4, false));
    auto wide = twoColumns(20, 18, 270);
    // Reaching from 50 to 360, this one line crosses into the right column, which is enough to
    // have the page read by height.
    wide.lines[0].maxX = 360; // a heading across both columns
    EXPECT_EQ(texts(paragraphsFromPDF({wide}), false), expected(20, 18, false));
}

TEST(PDFLayout, DropsPageNumbers)
{
    // Being all digits is not the whole test: "12345" stays here, although the predicate alone
    // accepts even ten digits.
    EXPECT_EQ(texts(paragraphsFromPDF({textPage({u"12", u"iv", u"12a", u"- 12 -", u"12345", u"1 2"})})),
              (Texts{"iv", "12a", "- 12 -", "12345", "1 2"}));
}

TEST(PDFLayout, DropsRunningHeadersSharedByEnoughBlocks)
{
    // The page number makes each header different, so headers can only be recognised as the same
    // when digits are ignored. The "again" line repeats the header text in the middle of every
    // page, which shows that position matters as well.
    auto document = [](size_t pages, size_t withHeader, const std::u16string& header) {
        std::vector<PDFPageText> result;
        for (size_t i = 0; i < pages; ++i) {
            const std::u16string n = utf16(std::to_string(i + 1));
            std::vector<std::u16string> lines;
            if (i < withHeader) lines.push_back(header + n);
            lines.push_back(u"Body " + n);
            lines.push_back(header + n + u" again"); // in the middle: never a header
            lines.push_back(u"Foot");
            result.push_back(textPage(lines));
        }
        return result;
    };
    auto count = [](const std::vector<Paragraph>& paragraphs, const std::u16string& start) {
        return std::count_if(paragraphs.begin(), paragraphs.end(),
                             [&](const Paragraph& p) { return text::startsWith(p.text, start); });
    };
    const std::u16string header = u"Winter Play \u2013 ";
    auto ten = paragraphsFromPDF(document(10, 9, header));
    // Nine headers at the top are dropped and the ten middle lines stay.
    EXPECT_EQ(count(ten, header), 10); // only the middle lines remain
    EXPECT_EQ(count(ten, u"Foot"), 0);
    EXPECT_EQ(count(ten, u"Body"), 10);

    const std::u16string longHeader = u"A running header that is long enough to be a line of the play: ";
    // At over sixty characters the line is too long to pass for a header, so 9 + 10 = 19 remain.
    EXPECT_EQ(count(paragraphsFromPDF(document(10, 9, longHeader)), longHeader), 19);
    // Nine of forty pages are too few, so 9 + 40 = 49 lines stay; with ten of forty the headers go
    // and 40 are left.
    EXPECT_EQ(count(paragraphsFromPDF(document(40, 9, header)), header), 49);
    EXPECT_EQ(count(paragraphsFromPDF(document(40, 10, header)), header), 40);
    // Two repeats are not enough even when they cover the whole document, so 2 + 2 = 4 lines stay.
    EXPECT_EQ(count(paragraphsFromPDF(document(2, 2, header)), header), 4);
}

TEST(PDFLayout, LargeGapStartsANewParagraph)
{
    std::vector<PDFLine> lines;
    double y = 700;
    for (const char16_t* t : {u"HAMLET To be,", u"or not", u"to be", u"that is", u"the question"}) {
        lines.push_back(line(t, y));
        // The size is read after the line has been added, so the wide gap falls between the third
        // and fourth lines. It ends the speech, and the two lines after it have no speech to join.
        y -= (lines.size() == 3 ? 30 : 14);
    }
    EXPECT_EQ(texts(paragraphsFromPDF({page(lines)})), (Texts{"HAMLET: To be, or not to be", "", "that is", "the question"}));
}

TEST(PDFLayout, JoinsTheLinesOfASpeech)
{
    // A hyphen at the end of a line is removed when the next line goes on with a small letter, as
    // in "to-" and "morrow". Before the capital in "Known" it is kept and a space follows, as it
    // may belong to the word.
    EXPECT_EQ(texts(paragraphsFromPDF({textPage({u"HAMLET To be, or not to", u"be: that is the question", u"to-",
                                              u"morrow and well-", u"Known \u2014", u"said."})})),
              (Texts{"HAMLET: To be, or not to be: that is the question tomorrow and well- Known \u2014 said."}));

    // A name already followed by a colon is no speaker prefix: nothing joins it.
    EXPECT_EQ(texts(paragraphsFromPDF({textPage({u"HAMLET: To be", u"or not"})})), (Texts{"HAMLET: To be", "or not"}));

    // A plain line outside a speech stands alone.
    EXPECT_EQ(texts(paragraphsFromPDF({textPage({u"Some text", u"more"})})), (Texts{"Some text", "more"}));

    // A direction joins a speech only while a parenthesis is open.
    const std::vector<PDFLine> lines = {line(u"HAMLET (aside, to Horatio", 700),
                                        line({run(u"looking at the King)", 12, true)}, 686),
                                        line({run(u"Exit.", 12, true)}, 672), line(u"HORATIO Go", 658),
                                        line({run(u"Exit.", 12, true)}, 644), line({run(u"Bold", 18, false, true)}, 630),
                                        line(u"after", 616)};
    const auto paragraphs = paragraphsFromPDF({page(lines)});
    EXPECT_EQ(texts(paragraphs),
              (Texts{"HAMLET: (aside, to Horatio looking at the King)", "Exit.", "HORATIO: Go", "Exit.", "Bold", "after"}));
    // The italic line was taken into the speech because its parenthesis was still open, and the
    // joined paragraph keeps the kind of its first line. The next italic line finds the
    // parenthesis closed and stays a direction. The heading ends whatever came before it, so
    // "after" stands alone.
    EXPECT_FALSE(paragraphs[0].isDirection);
    EXPECT_TRUE(paragraphs[1].isDirection);
    EXPECT_EQ(paragraphs[4].style, u"Heading 1");
}

TEST(PDFLayout, SpeechRunsOnAcrossColumnsAndPages)
{
    // At the page change y jumps back up, which must not be taken for a gap. "Exit." is upright
    // here, so it is speech text and not a direction.
    EXPECT_EQ(texts(paragraphsFromPDF({textPage({u"Before", u"HAMLET To be, or"}), textPage({u"not to be", u"Exit."})})),
              (Texts{"Before", "HAMLET: To be, or not to be Exit."}));
}

TEST(PDFLayout, FrequentSpeakerNameAtTheSpeakersIndentStartsASpeech)
{
    auto document = [](double indent) {
        return std::vector<PDFPageText>{page({line(u"HORATIO Hail", 700), line(u"HORATIO Hail", 686),
                                             line(u"HORATIO Hail", 672), line(u"Horatio Good my lord", 658, indent),
                                             line(u"Horatio", 644)})};
    };
    // After three HORATIO speeches the name is also recognised in mixed case, if the line starts
    // near the usual indent: 75 is close enough to 72, but 80 is not. "Horatio" alone has no
    // speech after it and joins the one before.
    EXPECT_EQ(texts(paragraphsFromPDF(document(75))),
              (Texts{"HORATIO: Hail", "HORATIO: Hail", "HORATIO: Hail", "HORATIO: Good my lord Horatio"}));
    EXPECT_EQ(texts(paragraphsFromPDF(document(80))),
              (Texts{"HORATIO: Hail", "HORATIO: Hail", "HORATIO: Hail Horatio Good my lord Horatio"}));
    // Two speeches do not make a frequent speaker.
    EXPECT_EQ(texts(paragraphsFromPDF({page({line(u"HORATIO Hail", 700), line(u"HORATIO Hail", 686),
                                             line(u"Horatio Good my lord", 672)})})),
              (Texts{"HORATIO: Hail", "HORATIO: Hail Horatio Good my lord"}));
}

TEST(PDFLayout, ClosesUpLetterSpacedSpeakerNames)
{
    std::vector<Paragraph> paragraphs;
    for (int i = 0; i < 30; ++i) paragraphs.push_back({u"HAMLET: Yes", false, {}});
    for (int i = 0; i < 20; ++i) paragraphs.push_back({u"LADY MACBETH: Yes", false, {}});
    // The name ends at the first colon, so the second one must survive in the text. The direction
    // flag and style show that nothing but the name is rewritten.
    paragraphs.push_back({u"H AMLET: Words: more", true, u"Heading 1"});
    paragraphs.push_back({u"H AMLET: No", false, {}});
    paragraphs.push_back({u"LADYMACBETH: No", false, {}});
    paragraphs.push_back({u"O N E: never squeezed", false, {}});
    mergeSpacedSpeakerNames(paragraphs);
    // Index 50 is the first paragraph after 30 + 20 ordinary ones. Without its space "H AMLET"
    // equals the frequent HAMLET and is replaced by it.
    EXPECT_EQ(paragraphs[50], (Paragraph{u"HAMLET: Words: more", true, u"Heading 1"}));
    EXPECT_EQ(paragraphs[51].text, u"HAMLET: No");
    EXPECT_EQ(paragraphs[30].text, u"LADY MACBETH: Yes");
    // Names are closed up but never opened: LADYMACBETH has no space to remove, and the frequent
    // LADY MACBETH is not squeezed to match it. "O N E" stays because no frequent name ONE exists.
    EXPECT_EQ(paragraphs[52].text, u"LADYMACBETH: No");
    EXPECT_EQ(paragraphs[53].text, u"O N E: never squeezed");
}

TEST(PDFLayout, PagesReadFromStrictJson)
{
    const auto json = nlohmann::json::parse(R"([{"width": 600, "lines": [{"runs": [{"text": "Hi", "size": 12.5,
        "italic": false, "bold": true}], "minX": 72, "maxX": 90.5, "y": 700}]}])");
    const auto pages = json.get<std::vector<PDFPageText>>();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], page({PDFLine{{run(u"Hi", 12.5, false, true)}, 72, 90.5, 700}}));
    // Writing the pages must give back the same fields. nlohmann compares numbers by value, so 600
    // and 600.0 are equal here.
    EXPECT_EQ(nlohmann::json(pages), json);
    auto broken = json;
    broken[0]["lines"][0]["y"] = "700";
    EXPECT_ANY_THROW(broken.get<std::vector<PDFPageText>>());
    // Starting again from the intact document leaves one defect at a time, so an exception can
    // come from nothing else.
    broken = json;
    broken[0]["lines"][0]["runs"][0]["size"] = true;
    EXPECT_ANY_THROW(broken.get<std::vector<PDFPageText>>());
    broken = json;
    // A missing field must throw as well, and not be filled with a default.
    broken[0]["lines"][0]["runs"][0].erase("italic");
    EXPECT_ANY_THROW(broken.get<std::vector<PDFPageText>>());
}
