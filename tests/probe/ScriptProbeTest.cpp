/*
 * Runs one small play through two probe commands and compares the results: parse gives the flat
 * list of spoken blocks, page gives the elements as laid out, with ranges pointing into that list.
 * The two expectations must therefore be changed together when the play file changes. A last case
 * checks that both commands accept bytes that are not valid UTF-8.
 */
#include "tests/support/Probe.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using lumetra::testing::readFile;
using lumetra::testing::runProbe;
using lumetra::testing::testData;
using nlohmann::json;

namespace {

TEST(ProbeScript, ParsePrintsSpeechBlocks)
{
    const auto result = runProbe({"parse"}, readFile(testData("script/small-play.txt")));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // John's first line gives two blocks because "(sighs)" cuts it, "(beat)" gives none, and
    // "well-" joins "known fact." with its hyphen kept. Mary only laughs, so she has no block.
    const json expected = json::parse(R"([
        {"act": "Act One", "scene": "Scene 1", "who": "JOHN", "text": "Hello."},
        {"act": "Act One", "scene": "Scene 1", "who": "JOHN", "text": "Goodbye."},
        {"act": "Act One", "scene": "Scene 1", "who": "JOHN", "text": "It was a well-known fact."}
    ])");
    EXPECT_EQ(json::parse(result.out), expected);
}

TEST(ProbeScript, PagePrintsElements)
{
    const auto result = runProbe({"page"}, readFile(testData("script/small-play.txt")));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Elements that are not speeches carry this empty range.
    const json none = {{"lower", 0}, {"upper", 0}};
    // Ranges exclude their upper end: John's 0 to 3 covers the three blocks that parse prints, and
    // Mary's 3 to 3 is empty but keeps her place after him.
    const json expected = {
        {{"id", 0}, {"kind", "act"}, {"text", "Act One"}, {"lines", json::array()}, {"blocks", none}},
        {{"id", 1}, {"kind", "scene"}, {"text", "Scene 1"}, {"lines", json::array()}, {"blocks", none}},
        {{"id", 2}, {"kind", "action"}, {"text", "A room. Night."}, {"lines", json::array()}, {"blocks", none}},
        {{"id", 3},
         {"kind", "speech"},
         {"text", "JOHN"},
         {"lines",
          {{{"text", "Hello. (sighs) Goodbye."}, {"isDirection", false}},
           {{"text", "(beat)"}, {"isDirection", true}},
           {{"text", "It was a well-"}, {"isDirection", false}},
           {{"text", "known fact."}, {"isDirection", false}}}},
         {"blocks", {{"lower", 0}, {"upper", 3}}}},
        {{"id", 4},
         {"kind", "speech"},
         {"text", "MARY"},
         {"lines", {{{"text", "(laughs)"}, {"isDirection", true}}}},
         {"blocks", {{"lower", 3}, {"upper", 3}}}},
        {{"id", 5}, {"kind", "centered"}, {"text", "THE END"}, {"lines", json::array()}, {"blocks", none}},
    };
    EXPECT_EQ(json::parse(result.out), expected);
}

TEST(ProbeScript, InvalidUtf8IsReadAsReplacementCharacters)
{
    // C3 opens a two-byte sequence but a space follows, and FF and FE cannot occur in UTF-8 at
    // all. One replacement character is expected for each of the three bytes.
    const std::string input = "JOHN\nCaf\xC3 au lait.\xFF\n\n\xFE\n";
    const auto parsed = runProbe({"parse"}, input);
    ASSERT_EQ(parsed.exitCode, 0) << parsed.err;
    EXPECT_EQ(json::parse(parsed.out), json::parse(R"([{"act": "", "scene": "", "who": "JOHN",
                                                       "text": "Caf\uFFFD au lait.\uFFFD"}])"));
    // The last line has no speaker, so parse leaves it out; page shows it as the second element.
    const auto page = runProbe({"page"}, input);
    ASSERT_EQ(page.exitCode, 0) << page.err;
    const json elements = json::parse(page.out);
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[1]["text"], "\uFFFD");
}

} // namespace
