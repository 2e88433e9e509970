/*
 * Tests the text formats that titles are exchanged in: CSV written and read back, numbered
 * plain-text titles, and Fountain scripts. The CSV writer is told its separator, while the reader
 * finds it in the header line, so the round trips depend on a header that contains it.
 */
#include "engine/Exchange.h"

#include "engine/Text.h"

#include <gtest/gtest.h>

using namespace lumetra;

TEST(CsvText, QuotesOnlyFieldsThatNeedIt)
{
    const std::vector<CSVRow> rows{{u"a", u"b;c", u"say\"hi\""}};
    // "b;c" needs quotes only while the semicolon separates. A field with a quote inside needs
    // them with either separator, and its inner quotes are doubled.
    EXPECT_EQ(csvText(rows, u';'), u"a;\"b;c\";\"say\"\"hi\"\"\"\r\n");
    EXPECT_EQ(csvText(rows, u','), u"a,b;c,\"say\"\"hi\"\"\"\r\n");
    // A lone carriage return also needs quotes, as the reader takes it for a line end. A row
    // without fields becomes an empty line.
    EXPECT_EQ(csvText({{u"x\ry"}, {}}, u','), u"\"x\ry\"\r\n\r\n");
    EXPECT_EQ(csvText({}, u','), u"\r\n");
}

TEST(CsvText, RoundTripsThroughTheReader)
{
    const std::vector<CSVRow> rows{{u"#", u"Text"}, {u"1", u"two\r\nlines"}, {u"2", u"\"quoted\", and; tab\t"}, {u"3", u""}};
    // The reader drops the byte order mark; otherwise it would become part of the first field,
    // "#".
    EXPECT_EQ(parseCSV(u"\uFEFF" + csvText(rows, u';')), rows);
    EXPECT_EQ(parseCSV(csvText(rows, u'\t')), rows);
}

TEST(ParseCsv, DetectsTheSeparatorFromTheHeaderLine)
{
    struct Case {
        std::u16string text;
        std::vector<CSVRow> rows;
    };
    // The most frequent separator wins: three commas beat two semicolons in the first case. One of
    // each goes to the semicolon. Without any in the header, the comma in "x,y" stays text.
    const Case cases[] = {
        {u"a;b;c,d,e,f", {{u"a;b;c", u"d", u"e", u"f"}}},
        {u"a;b,c", {{u"a", u"b,c"}}},
        {u"a\tb,c;d;e", {{u"a\tb,c", u"d", u"e"}}},
        {u"a\tb\nc\td", {{u"a", u"b"}, {u"c", u"d"}}},
        {u"no separator\nx,y", {{u"no separator"}, {u"x,y"}}},
        // Data rows with more commas do not matter: the header decides.
        {u"#;Text;Notes\r\n1;a, b, c, d;\r\n", {{u"#", u"Text", u"Notes"}, {u"1", u"a, b, c, d", u""}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseCSV(c.text), c.rows) << utf8(c.text);
}

TEST(ParseCsv, ReadsQuotesAndLineBreaks)
{
    EXPECT_EQ(parseCSV(u"ab\"c"), (std::vector<CSVRow>{{u"ab\"c"}}));
    EXPECT_EQ(parseCSV(u"\"ab\"c"), (std::vector<CSVRow>{{u"abc"}}));
    // Blank lines are dropped, but a line with only a separator is a row of two empty fields.
    EXPECT_EQ(parseCSV(u"a,b\n\n\r\n,\r\rc,d"), (std::vector<CSVRow>{{u"a", u"b"}, {u"", u""}, {u"c", u"d"}}));
    EXPECT_EQ(parseCSV(u""), std::vector<CSVRow>{});
}

TEST(ParseCsv, KeepsTheRowOfAnUnclosedQuote)
{
    // The stray quote swallows the rest of the text, which stays in the last field.
    EXPECT_EQ(parseCSV(u"#,Text\r\n1,\"open\r\n2,next\r\n"),
              (std::vector<CSVRow>{{u"#", u"Text"}, {u"1", u"open\r\n2,next\r\n"}}));
    EXPECT_EQ(parseCSV(u"a,\""), (std::vector<CSVRow>{{u"a", u""}}));
}

TEST(NumberedLabel, NumberAndSpeaker)
{
    EXPECT_EQ(numberedLabel(12, u""), u"12");
    EXPECT_EQ(numberedLabel(12, u"HAMLET"), u"12 \u00B7 HAMLET");
    EXPECT_EQ(numberedLabel(-3, u"A"), u"-3 \u00B7 A");
}

TEST(ParseNumberedTitles, CollectsLinesUnderHeadings)
{
    const std::vector<std::u16string> lines{u"Translated by X", u"12 \u00B7 HAMLET", u"  To be\r", u"", u"or not ",
                                            u"13", u"Yes", u"12 \u00B7 Hamlet"};
    // Text before the first heading is dropped, lines are trimmed and joined by one space, and
    // empty ones add nothing. "Hamlet" is not in capitals, so that line is text of title 13.
    const std::map<int64_t, std::u16string> expected{{12, u"To be or not"}, {13, u"Yes 12 \u00B7 Hamlet"}};
    EXPECT_EQ(parseNumberedTitles(lines), expected);
    EXPECT_TRUE(parseNumberedTitles({u"no heading", u"at all"}).empty());
}

TEST(ParseNumberedTitles, HeadingForms)
{
    struct Case {
        std::u16string line;
        bool heading;
    };
    const Case cases[] = {
        {u"#7", true}, {u"7:", true}, {u"7 \u2013", true}, {u"7 | CHORUS", true}, {u"7 \u2022 \u00C9LISE", true},
        {u"123456", false}, {u"7 \u00B7 Hamlet", false}, {u"7 HAMLET", false},
        // A time or a decimal inside a translation is text, not the heading of another title.
        {u"10:30", false}, {u"7.5", false}, {u"7 - 3", false},
        // Digits of other scripts are not numbers here.
        {u"\u0667", false},
    };
    for (const auto& c : cases) {
        // If the line is a heading, "body" goes to its title and title 1 stays empty; if not,
        // title 1 collects both lines.
        const auto titles = parseNumberedTitles({u"1", c.line, u"body"});
        EXPECT_EQ(titles.count(1) && titles.at(1).empty(), c.heading) << utf8(c.line);
    }
}

TEST(ParseNumberedTitles, LaterHeadingReplacesEarlierText)
{
    // The second heading 3 starts its text anew, so "first" is lost. A heading without text still
    // has an entry.
    const std::map<int64_t, std::u16string> expected{{3, u"second"}, {4, u""}};
    EXPECT_EQ(parseNumberedTitles({u"3", u"first", u"4", u"3", u"second"}), expected);
}

TEST(ExportFountain, WritesCuesAndForcedDirections)
{
    // Speakers are put in capitals, a text without a speaker gets "!", and a speaker without text
    // is left out.
    EXPECT_EQ(exportFountain({{u"hamlet", u"To be."}, {u"", u"Exit."}, {u"ophelia", u""}}),
              u"HAMLET\nTo be.\n\n!Exit.\n");
    EXPECT_EQ(exportFountain({}), u"\n");
    EXPECT_EQ(exportFountain({{u"", u" "}}), u"! \n");
}
