/*
 * Checks how titles made from one script are matched to the speeches of a second script, the one
 * spoken on stage. The input holds both texts and the titles, which refer to speeches by index,
 * and the output places title ids in the spoken script. A malformed title must be refused by
 * position.
 */
#include "tests/support/Probe.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace lumetra::testing {
namespace {

using nlohmann::json;

// The speech key is left out when there is no value, which stands for a title tied to no speech.
json title(const char* id, const char* who, const char* line, std::optional<int> speech)
{
    json t = {{"id", id}, {"act", ""}, {"scene", ""}, {"who", who}, {"lines", {line}}};
    if (speech) t["speech"] = *speech;
    return t;
}

TEST(SpokenProbe, PairsTheTitlesWithTheSpokenScript)
{
    // GHOST speaks only in the second script, at index 1, so it is listed as untitled and pushes
    // OPHELIA from speech 1 to place 2. The Interval title has no speech and gets no place.
    const json input = {
        {"scriptText", "HAMLET\nTo be.\n\nOPHELIA\nMy lord.\n"},
        {"spokenScriptText", "HAMLET\nSein.\n\nGHOST\nGedenke mein.\n\nOPHELIA\nMein Prinz.\n"},
        {"titles", {title("11111111-1111-4111-8111-111111111111", "HAMLET", "To be.", 0),
                    title("22222222-2222-4222-8222-222222222222", "OPHELIA", "My lord.", 1),
                    title("33333333-3333-4333-8333-333333333333", "", "Interval", std::nullopt)}},
    };
    const auto result = runProbe({"spoken"}, input.dump());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(json::parse(result.out), (json{{"speeches", 2},
                                             {"aligned", 2},
                                             {"unsubtitled", 1},
                                             {"untitled", {1}},
                                             {"places", {{"11111111-1111-4111-8111-111111111111", 0},
                                                         {"22222222-2222-4222-8222-222222222222", 2}}}}));
}

TEST(SpokenProbe, RefusesABadTitle)
{
    // The outermost braces around the title make an array with one object in it; with one pair
    // fewer, titles would be an object.
    const json input = {{"scriptText", "HAMLET\nTo be.\n"}, {"titles", {{{"id", "not a uuid"}}}}};
    const auto result = runProbe({"spoken"}, input.dump());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("titles[0]"), std::string::npos) << result.err;
}

} // namespace
} // namespace lumetra::testing
