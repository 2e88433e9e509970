/*
 * Checks the commands that take a whole project and print it back with its titles changed: cut
 * from the script, cut again, or migrated from older codes. Titles carry an id, the index of their
 * speech and optional translations, and the cases follow which of these survive. All three
 * commands share the same refusal when the project cannot be read.
 */
#include "tests/support/Probe.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace lumetra::testing {
namespace {

using nlohmann::json;

// Null for speech or translations leaves that key out, so the title looks like one that never had
// it.
json title(const char* id, const char* who, json lines, json speech, json translations = nullptr)
{
    json t = {{"id", id}, {"act", ""}, {"scene", ""}, {"who", who}, {"lines", std::move(lines)}};
    if (!speech.is_null()) t["speech"] = speech;
    if (!translations.is_null()) t["translations"] = translations;
    return t;
}

TEST(TitleProbe, MakeTitlesCutsTheScriptOfTheProject)
{
    // A project with nothing but its script is enough as input.
    const auto result = runProbe({"make-titles"}, R"({"scriptText": "ANNA\nYes.\n\nBEN\nNo."})");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const json project = json::parse(result.out);
    ASSERT_EQ(project["titles"].size(), 2u);
    EXPECT_EQ(project["titles"][0]["lines"], json::array({"Yes."}));
    EXPECT_EQ(project["titles"][0]["speech"], 0);
    EXPECT_EQ(project["titles"][1]["who"], "BEN");
    EXPECT_EQ(project["titles"][1]["speech"], 1);
    // The id is new on each run, so just the length of a written UUID is checked: 32 hex digits
    // and 4 hyphens.
    EXPECT_EQ(project["titles"][0]["id"].get<std::string>().size(), 36u);
    EXPECT_EQ(project["scriptText"], "ANNA\nYes.\n\nBEN\nNo.");
}

TEST(TitleProbe, RemakeTitlesJoinsARunAndKeepsHandMadeTitles)
{
    // The first two titles both belong to speech 0 and become one, "Good morning."; the French of
    // the first is kept although the second has none. The third has no speech, so it counts as
    // made by hand.
    const json input = {
        {"scriptText", "ANNA\nGood morning."},
        {"titles",
         {title("6F9619FF-8B86-D011-B42D-00C04FC964FF", "ANNA", {"Good"}, 0, {{"fr", {"Bonjour."}}}),
          title("0F8FAD5B-D9CB-469F-A165-70867728950E", "ANNA", {"morning."}, 0),
          title("7C9E6679-7425-40DE-944B-E07FC1F90AE7", "", json::array(), nullptr)}}};
    const auto result = runProbe({"remake-titles"}, input.dump());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const json titles = json::parse(result.out)["titles"];
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0]["lines"], json::array({"Good morning."}));
    EXPECT_EQ(titles[0]["translations"], json({{"fr", {"Bonjour."}}}));
    // A joined title gets a fresh id and does not inherit that of its first part.
    EXPECT_NE(titles[0]["id"], "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    // The whole object is compared, so the hand-made title must keep its id and gain no keys.
    EXPECT_EQ(titles[1], input["titles"][2]);
}

TEST(TitleProbe, MigrateShortensCodesAndLeavesACurrentProjectAlone)
{
    // The code fr_FR appears in the language list, as the projected language and as a translation
    // key. All three must become fr together, or the translations would no longer match their
    // language. The old scriptName is turned into translatedBy, with just the translator's name
    // left.
    const json input = {{"languages", {{{"code", "fr_FR"}, {"scriptName", "Traduit par macOS"}}}},
                        {"projectedLanguage", "fr_FR"},
                        {"titles", {title("6F9619FF-8B86-D011-B42D-00C04FC964FF", "", {"Hi"}, nullptr, {{"fr_FR", {"Salut"}}})}}};
    const auto result = runProbe({"migrate"}, input.dump());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const json project = json::parse(result.out);
    EXPECT_EQ(project["languages"], json::parse(R"([{"code": "fr", "translatedBy": "macOS"}])"));
    EXPECT_EQ(project["projectedLanguage"], "fr");
    EXPECT_EQ(project["titles"][0]["translations"], json({{"fr", {"Salut"}}}));

    // Migrating again changes nothing.
    EXPECT_EQ(runProbe({"migrate"}, result.out).out, result.out);
}

TEST(TitleProbe, RefusesAProjectThatDoesNotRead)
{
    for (const char* command : {"make-titles", "remake-titles", "migrate"}) {
        const auto result = runProbe({command}, R"({"titles": [{"id": "nope"}]})");
        EXPECT_EQ(result.exitCode, 1) << command;
        EXPECT_NE(result.err.find("cannot be read"), std::string::npos) << result.err;
        // Valid JSON that is not an object is refused as well.
        EXPECT_EQ(runProbe({command}, "[1]").exitCode, 1) << command;
    }
}

} // namespace
} // namespace lumetra::testing
