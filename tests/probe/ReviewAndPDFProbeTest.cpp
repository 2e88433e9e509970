/*
 * Feeds script text and PDF line data to the probe and compares what it reads with hand-written
 * results. The review cases look at the same kind of text from two sides, as structured paragraphs
 * and as text written back. The PDF case builds a page from positioned runs, then checks that
 * malformed pages are refused with a message.
 */
#include "tests/support/Probe.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using lumetra::testing::runProbe;

TEST(ProbeReview, PrintsParagraphsAndRanges)
{
    // The speech has two spoken pieces, "Hi." and "Bye.", with a direction between them, so its
    // range is 0 to 2 with the upper end excluded. The act and the direction get no entry in
    // ranges.
    const auto result = runProbe({"review"}, "# One\n\nJOHN\nHi. (waves) Bye.\n\n!Exit.\n");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto expected = nlohmann::json::parse(R"({
        "paragraphs": [
            {"id": 0, "role": {"kind": "act"}, "text": "One", "toCheck": false},
            {"id": 1, "role": {"kind": "speech", "name": "JOHN"}, "text": "Hi. (waves) Bye.", "toCheck": false},
            {"id": 2, "role": {"kind": "direction"}, "text": "Exit.", "toCheck": false}
        ],
        "ranges": {"1": {"lower": 0, "upper": 2}}
    })");
    EXPECT_EQ(nlohmann::json::parse(result.out), expected);
}

TEST(ProbeReview, WritesTheReadTextBack)
{
    // The lower-case john is not taken as a speaker, so it comes back marked with "!". The check
    // mark survives, while the carriage return, the spaces around Hi and the second # do not.
    const auto result = runProbe({"review-text"}, "##  One\r\njohn\n\n[[check]]\nJOHN\n  Hi  \n");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "#One\n\n!john\n\n[[check]]\nJOHN\nHi\n");
}

TEST(ProbePDFParagraphs, ReadsPagesAndRefusesBadInput)
{
    // The name at the start of the line gains a colon, "be" on the next line down joins the
    // sentence, and the italic line becomes a direction of its own.
    const auto result = runProbe({"pdf-paragraphs"}, R"([{"width": 600, "lines": [
        {"runs": [{"text": "HAMLET To be, or not to", "size": 12, "italic": false, "bold": false}], "minX": 72, "maxX": 300, "y": 700},
        {"runs": [{"text": "be", "size": 12, "italic": false, "bold": false}], "minX": 72, "maxX": 90, "y": 686},
        {"runs": [{"text": "Exit.", "size": 12, "italic": true, "bold": false}], "minX": 72, "maxX": 100, "y": 672}]}])");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(nlohmann::json::parse(result.out), nlohmann::json::parse(R"([
        {"text": "HAMLET: To be, or not to be", "isDirection": false, "style": ""},
        {"text": "Exit.", "isDirection": true, "style": ""}])"));

    // An object in place of the array, a width given as a string, and text that is no JSON.
    for (const char* bad : {"{}", "[{\"width\": \"600\", \"lines\": []}]", "not json"}) {
        const auto refused = runProbe({"pdf-paragraphs"}, bad);
        EXPECT_EQ(refused.exitCode, 1) << bad;
        EXPECT_FALSE(refused.err.empty()) << bad;
    }
}
