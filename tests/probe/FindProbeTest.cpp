/*
 * Checks the probe's find and correction commands on one small play, sent whole as JSON with each
 * run. The find command lists matching titles, offers suggestions and then replays a series of
 * next and previous steps from the selected title. The correction command lists titles that need
 * work, either too long for the display or misspelt. Titles are referred to by their index in the
 * play, so the order of the fixture's entries carries the expected numbers.
 */
#include "tests/support/Probe.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace lumetra::testing {
namespace {

using nlohmann::json;

// Without translations the key is left out entirely, so such a title differs from one with an
// empty translation.
json title(const char* id, const char* who, json lines, json translations = nullptr)
{
    json t = {{"id", id}, {"act", ""}, {"scene", ""}, {"who", who}, {"lines", std::move(lines)}};
    if (!translations.is_null()) t["translations"] = translations;
    return t;
}

// Each title serves a case: index 0 has a French text, 1 a misspelling, 2 one line too many, and 3
// neither speaker nor lines. Inserting a title shifts the indexes expected below.
const json play = {
    {"titlesLanguage", "en"},
    {"languages", {{{"code", "fr"}}}},
    {"titles",
     {title("6F9619FF-8B86-D011-B42D-00C04FC964FF", "ANNA", {"Good night, sweet prince."}, {{"fr", {"Bonne nuit."}}}),
      title("0F8FAD5B-D9CB-469F-A165-70867728950E", "BEN", {"Good nihgt, Anna."}),
      title("7C9E6679-7425-40DE-944B-E07FC1F90AE7", "ANNA", {"One", "two", "three lines"}),
      title("9C858901-8A57-4791-81FE-4C455B099BC9", "", json::array())}},
};

TEST(FindProbe, MatchesSuggestionsAndStepsWrapAround)
{
    const auto result = runProbe({"find", "anna", "--selected", "2", "--steps", "next,next,previous"}, play.dump());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const json out = json::parse(result.out);
    // Titles 0 and 2 match by their speaker and title 1 by the name in its text, whatever the
    // case.
    EXPECT_EQ(out["found"], json({0, 1, 2}));
    // From index 2, the last match, next wraps to 0, then goes to 1, and previous returns to 0.
    EXPECT_EQ(out["steps"], json({0, 1, 0}));
    EXPECT_EQ(out["footer"], nullptr);
    // The index counts from 0, but the number shown and the completion count from 1.
    EXPECT_EQ(out["suggestions"][1],
              json({{"index", 1}, {"number", "2"}, {"who", "BEN"}, {"text", "Good nihgt, Anna."}, {"completion", "#2"}}));

    const auto french = runProbe({"find", "nuit", "--language", "fr", "--steps", "previous"}, play.dump());
    ASSERT_EQ(french.exitCode, 0) << french.err;
    EXPECT_EQ(json::parse(french.out)["suggestions"][0]["text"], "Bonne nuit.");
    // Nothing is selected here, and stepping back still lands on the one match.
    EXPECT_EQ(json::parse(french.out)["steps"], json({0}));

    const auto nothing = runProbe({"find", "   ", "--steps", "next"}, play.dump());
    // A query of spaces matches nothing, so the step yields null in place of an index.
    EXPECT_EQ(json::parse(nothing.out)["steps"], json({nullptr})) << "a beep";
}

TEST(FindProbe, CorrectionListsTitlesThatDoNotFitOrAreMisspelt)
{
    const auto fit = runProbe({"correction", "doNotFit"}, play.dump());
    ASSERT_EQ(fit.exitCode, 0) << fit.err;
    EXPECT_EQ(json::parse(fit.out)["listed"], json({2})) << "three lines on a two-line display";

    // The fixture dictionary (the tests' $DICPATH); the names of the play are known words.
    const auto spelling = runProbe({"correction", "spelling"}, play.dump());
    ASSERT_EQ(spelling.exitCode, 0) << spelling.err;
    EXPECT_EQ(json::parse(spelling.out)["listed"], json({1, 2}));
    const auto french = runProbe({"correction", "spelling", "--language", "fr"}, play.dump());
    // A missing dictionary leaves the list empty; otherwise every French word would count as
    // misspelt.
    EXPECT_EQ(json::parse(french.out)["listed"], json::array()) << "no French dictionary";

    EXPECT_NE(runProbe({"correction", "grammar"}, play.dump()).exitCode, 0);
}

} // namespace
} // namespace lumetra::testing
