/*
 * Checks how loose text and styled paragraphs become script text. The import-text command takes
 * plain text, import-paragraphs a JSON list, and both print the script itself and not JSON, so
 * blank lines and final newlines are part of what is compared.
 */
#include "tests/support/Probe.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace {

TEST(ProbeImport, TextInScriptTextOut)
{
    const auto r = runProbe({"import-text"}, "JOHN: Hello there.\r\nJOHN: Again.\r\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The second JOHN gets a cue of its own; speeches of the same speaker are not merged.
    EXPECT_EQ(r.out, "\nJOHN\nHello there.\n\nJOHN\nAgain.\n");

    const std::string script = "JOHN\nHello.\n\nMARY\nHi.\n";
    // Text already in script form passes through unchanged, without the leading blank line a
    // converted text gets.
    EXPECT_EQ(runProbe({"import-text"}, script).out, script);
}

TEST(ProbeImport, ParagraphsInScriptTextOut)
{
    const auto r = runProbe({"import-paragraphs"},
                            R"([{"text": "Act One", "isDirection": false, "style": "Heading 1"},
                                {"text": "HAMLET"}, {"text": "To be."}, {"text": "He dies.", "isDirection": true},
                                {"text": "HAMLET"}, {"text": "Words."}])");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Paragraphs may leave out isDirection and style. The heading gets "#", the direction "!", and
    // the last line has no newline.
    EXPECT_EQ(r.out, "\n#Act One\n\n\nHAMLET\nTo be.\n\n!He dies.\n\n\nHAMLET\nWords.");
    EXPECT_EQ(runProbe({"import-paragraphs"}, "[]").out, "");
}

TEST(ProbeImport, RefusesInputThatIsNoListOfParagraphs)
{
    // In turn: an object in place of the list, a paragraph without text, a text that is a number,
    // and no JSON at all.
    for (const char* input : {"{\"text\": \"HAMLET\"}", "[{\"style\": \"Heading 1\"}]", "[{\"text\": 3}]", "not json"}) {
        const auto r = runProbe({"import-paragraphs"}, input);
        EXPECT_EQ(r.exitCode, 1) << input;
        EXPECT_FALSE(r.err.empty()) << input;
        EXPECT_TRUE(r.out.empty()) << input;
    }
}

} // namespace
} // namespace lumetra::testing
