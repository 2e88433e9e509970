/*
 * Runs the probe program through runProbe with a command and an input text, then checks the exit
 * code, the output and the error text. The project cases compare parsed JSON where formatting is
 * irrelevant and raw text where the written bytes matter. The language cases expect a JSON value
 * followed by a newline.
 */
#include "tests/support/Probe.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace lumetra::testing {
namespace {

using nlohmann::json;

TEST(ProjectProbe, NewProjectHasOnlyTheRequiredKeys)
{
    const auto result = runProbe({"new-project"}, "");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const json project = json::parse(result.out);
    std::vector<std::string> keys;
    // json keeps object keys sorted, so this list is alphabetical whatever order the probe wrote
    // them in.
    for (const auto& [key, value] : project.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"format", "scriptText", "settings", "titles"}));
    EXPECT_EQ(project["format"], "lumetra/1");
}

TEST(ProjectProbe, RoundTripWritesTheSameProject)
{
    const std::string file = readFile(testData("project/full.json"));
    const auto result = runProbe({"project-roundtrip"}, file);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(json::parse(result.out), json::parse(file));
    // Written output reads back to itself, byte for byte.
    EXPECT_EQ(runProbe({"project-roundtrip"}, result.out).out, result.out);
}

TEST(ProjectProbe, AFileThatDoesNotReadFailsWithItsReason)
{
    json broken = json::parse(readFile(testData("project/full.json")));
    // Indexes count from zero, so the third title loses its key and the error must name
    // titles[2].who.
    broken["titles"][2].erase("who");
    const auto result = runProbe({"project-roundtrip"}, broken.dump());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.out.empty());
    EXPECT_NE(result.err.find("titles[2].who: required key missing"), std::string::npos) << result.err;
}

TEST(LanguageProbe, NormalizeNameAndList)
{
    // Script and region are both dropped: zh-Hans-CN becomes zh.
    EXPECT_EQ(runProbe({"lang", "normalize", "zh-Hans-CN"}, "").out, "\"zh\"\n");
    EXPECT_EQ(runProbe({"lang", "name", "fr", "--locale", "fr"}, "").out, "\"Français\"\n");
    // An unknown code is answered with null, not with a failure.
    EXPECT_EQ(runProbe({"lang", "name", "xx", "--locale", "en"}, "").out, "null\n");
    const auto list = runProbe({"lang", "list", "--locale", "en"}, "");
    ASSERT_EQ(list.exitCode, 0) << list.err;
    const json entries = json::parse(list.out);
    // Stops here on a short list, because indexing a const json array past its end is undefined.
    ASSERT_GT(entries.size(), 100u);
    EXPECT_EQ(entries[0]["name"], "Abkhazian");
    EXPECT_EQ(runProbe({"lang", "speak"}, "").exitCode, 1);
}

} // namespace
} // namespace lumetra::testing
