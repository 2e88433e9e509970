/*
 * Cuts speeches into titles by character count alone, with no font or device involved. The titles
 * command reads a whole script and carries act, scene and speaker into the result, while wrap lays
 * out a single text. Both need a line length and a line count, given as numbers.
 */
#include "tests/support/Probe.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using lumetra::testing::runProbe;
using nlohmann::json;

TEST(FittingProbe, TitlesCutEverySpeech)
{
    const std::string script =
        "# ACT I\n\n.SCENE 1\n\nANNA\nCome here at once, my friend. I need you now, before the night falls on us.\n\n"
        "BEN\nYes.\n";
    const auto result = runProbe({"titles", "--chars", "37", "--lines", "2"}, script);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto titles = json::parse(result.out);
    ASSERT_EQ(titles.size(), 3u);
    // The first sentence stands alone: with the second it would take 29 + 1 + 45 = 75 characters,
    // more than two lines of 37 can hold.
    EXPECT_EQ(titles[0]["lines"], json({"Come here at once, my friend."}));
    // Lines are balanced at 22 characters each. Filling the first line would have given 32 and 12.
    EXPECT_EQ(titles[1]["lines"], json({"I need you now, before", "the night falls on us."}));
    EXPECT_EQ(titles[1]["who"], "ANNA");
    EXPECT_EQ(titles[2], json({{"act", "ACT I"}, {"scene", "SCENE 1"}, {"who", "BEN"}, {"lines", {"Yes."}}}));

    const auto capped = runProbe({"titles", "--chars", "37", "--lines", "2", "--cap", "20"}, script);
    ASSERT_EQ(capped.exitCode, 0) << capped.err;
    // The cap of 20 wins over the 37 characters asked for. The script is plain ASCII, so size()
    // counts characters.
    for (const auto& title : json::parse(capped.out))
        for (const auto& line : title["lines"]) EXPECT_LE(line.get<std::string>().size(), 20u);
}

TEST(FittingProbe, WrapLaysOutOneTitle)
{
    const auto result = runProbe({"wrap", "--chars", "37", "--lines", "2"}, "I need you now, before the night falls on us.\n");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(json::parse(result.out), json({"I need you now, before", "the night falls on us."}));

    const auto greedy = runProbe({"wrap", "--chars", "5", "--lines", "1"}, "one two three");
    // When one line is not enough, wrap returns more lines than asked for and loses no words;
    // "three" fills its 5 characters exactly.
    EXPECT_EQ(json::parse(greedy.out), json({"one", "two", "three"}));

    EXPECT_EQ(runProbe({"wrap", "--chars", "five", "--lines", "1"}, "x").exitCode, 1);
    // There is no default line count: leaving out --lines is an error.
    EXPECT_EQ(runProbe({"titles", "--chars", "5"}, "x").exitCode, 1);
}
