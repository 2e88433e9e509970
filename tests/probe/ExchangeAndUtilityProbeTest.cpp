/*
 * Checks the probe's exchange formats and small helpers, each command with text in and text or
 * JSON out. CSV is written and read back, numbered titles are collected from plain text, and
 * titles are exported as Fountain. The last test covers title search, the mapping of the unit
 * square onto four corners, and the parsing of an HTTP request line. Where a command has no answer
 * to well-formed input it prints null and still exits with 0, which runJson() relies on.
 */
#include "tests/support/Probe.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using lumetra::testing::runProbe;
using nlohmann::json;

namespace {
json runJson(const std::vector<std::string>& args, const std::string& input)
{
    const auto result = runProbe(args, input);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return json::parse(result.out);
}
} // namespace

TEST(ProbeExchange, CsvTextAndParseRoundTrip)
{
    const auto written = runProbe({"csv-text"}, R"({"rows": [["#", "Text"], ["1", "a;b \"q\"\nc"]], "separator": ";"})");
    ASSERT_EQ(written.exitCode, 0) << written.err;
    // The field holding the separator, quotes and a line break is quoted with its quotes doubled.
    // Rows end in CRLF, while the break inside the field stays a bare LF.
    EXPECT_EQ(written.out, "#;Text\r\n1;\"a;b \"\"q\"\"\nc\"\r\n");
    // The parser gets no separator, so it has to find the semicolon itself, and it must drop the
    // byte order mark or the first field would not equal "#".
    EXPECT_EQ(runJson({"csv-parse"}, "\xEF\xBB\xBF" + written.out), json::parse(R"([["#", "Text"], ["1", "a;b \"q\"\nc"]])"));
    // A separator of two characters is refused even when there are no rows to write.
    EXPECT_EQ(runProbe({"csv-text"}, R"({"rows": [], "separator": ";;"})").exitCode, 1);
}

TEST(ProbeExchange, NumberedTitlesAndFountain)
{
    EXPECT_EQ(runJson({"numbered-titles"}, "intro\r\n12 \xC2\xB7 HAMLET\r\nTo be\r\n10:30\r\n13\r\nYes\r\n"),
              json::parse(R"({"12": "To be 10:30", "13": "Yes"})"));
    const auto script = runProbe({"export-fountain"},
                                 R"([{"who": "hamlet", "lines": ["To be."]}, {"who": "", "lines": ["Exit."]}, {"who": "x", "lines": []}])");
    // The speaker is put in capitals, a title without one becomes an action marked with "!", and a
    // title without lines leaves nothing behind, not even its name.
    EXPECT_EQ(script.out, "HAMLET\nTo be.\n\n!Exit.\n");
}

TEST(ProbeUtilities, SearchHomographyAndRequestLine)
{
    const std::string titles = R"([{"who": "Élise", "lines": ["Bonjour"]}, {"who": "HAMLET", "lines": ["To", "be or not"]}])";
    // Search ignores case and accents and answers with indexes from 0, so the title number in "#2"
    // below finds index 1.
    EXPECT_EQ(runJson({"search", "elise"}, titles), json::array({0}));
    EXPECT_EQ(runJson({"search", "#2"}, titles), json::array({1}));

    const auto identity = runJson({"homography"}, "[[0,0],[1,0],[1,1],[0,1]]");
    EXPECT_EQ(identity, json::parse(R"({"a":1.0,"b":0.0,"c":0.0,"d":0.0,"e":1.0,"f":0.0,"g":0.0,"h":0.0})"));
    // The corners must go round the shape in order. These cross over, so no mapping is given.
    EXPECT_TRUE(runJson({"homography"}, "[[0,0],[1,1],[1,0],[0,1]]").is_null());
    // A second input line lists points to map: the middle of the unit square lands in the middle
    // of the 2 by 2 square, at (1, 1).
    const auto mapped = runJson({"homography"}, "[[0,0],[2,0],[2,2],[0,2]]\n[[0.5,0.5],[1,0]]");
    EXPECT_EQ(mapped, json::parse("[[1.0,1.0],[2.0,0.0]]"));

    // The query is percent-decoded, and a key without "=" gets an empty value. The target below
    // lacks its leading slash and yields null.
    EXPECT_EQ(runJson({"request-line"}, "GET /state?k=ab%20c&x HTTP/1.1\r\nHost: h\r\n\r\n"),
              json::parse(R"({"method": "GET", "path": "/state", "query": {"k": "ab c", "x": ""}})"));
    EXPECT_TRUE(runJson({"request-line"}, "GET state HTTP/1.1\r\n").is_null());
}
