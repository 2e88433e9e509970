/*
 * Plays lists of actions against a small set of titles and compares the state printed after each
 * action. The starting playhead, live title and blackout come in with the input, and each action
 * works on the state the one before it left. The same command is tried with a playhead separate
 * from the live title and with the two tied together, since a click and a step mean different
 * things in each.
 */
#include "tests/support/Probe.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using lumetra::testing::runProbe;
using nlohmann::json;

namespace {

// Uses EXPECT because ASSERT needs a function returning void. After a failed run it returns null,
// so the error output is reported without a parse exception on top.
json run(const std::vector<std::string>& args, const json& input)
{
    const auto result = runProbe(args, input.dump());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.exitCode == 0 ? json::parse(result.out) : json();
}

// The last title has no lines, so an empty "next" can mean that the playhead stands on it.
const json titles = json::parse(R"([{"who": "ANNA", "lines": ["One."]}, {"who": "BEN", "lines": ["Two.", "Deux."]},
                                    {"who": "", "lines": []}])");

TEST(ProbeShow, OneStatePerActionWithASeparatePlayhead)
{
    // The first go makes title 0 live and puts the playhead on 1; the second moves both on by one.
    // "previous" moves the playhead alone, back onto the live title, which turns backToLive on.
    // "live" returns it to one past the live title, and neither the blackout nor the click changes
    // what is live.
    const json out = run({"show"}, {{"titles", titles}, {"playhead", nullptr}, {"live", nullptr}, {"blackout", false},
                                    {"actions", json::array({"go", "go", "previous", "live", "blackout", json{{"click", 2}}})}});
    const json expected = json::parse(R"([
        {"playhead": 1, "live": 0, "blackout": false, "next": ["Two.", "Deux."], "backToLive": false},
        {"playhead": 2, "live": 1, "blackout": false, "next": [], "backToLive": false},
        {"playhead": 1, "live": 1, "blackout": false, "next": ["Two.", "Deux."], "backToLive": true},
        {"playhead": 2, "live": 1, "blackout": false, "next": [], "backToLive": false},
        {"playhead": 2, "live": 1, "blackout": true, "next": [], "backToLive": false},
        {"playhead": 2, "live": 1, "blackout": true, "next": [], "backToLive": false}
    ])");
    EXPECT_EQ(out, expected);
}

TEST(ProbeShow, WithoutASeparatePlayheadAClickGoesLive)
{
    // Here playhead and live move together, and the click also ends the blackout. "next" shows the
    // title after the live one: behind title 2, the last, come the lines of the first, although go
    // stays on 2.
    const json out = run({"show", "--separate", "off"},
                         {{"titles", titles}, {"playhead", 0}, {"live", nullptr}, {"blackout", true},
                          {"actions", json::array({json{{"click", 1}}, "next", "go", "live"})}});
    const json expected = json::parse(R"([
        {"playhead": 1, "live": 1, "blackout": false, "next": [], "backToLive": false},
        {"playhead": 2, "live": 2, "blackout": false, "next": ["One."], "backToLive": false},
        {"playhead": 2, "live": 2, "blackout": false, "next": ["One."], "backToLive": false},
        {"playhead": 2, "live": 2, "blackout": false, "next": ["One."], "backToLive": false}
    ])");
    EXPECT_EQ(out, expected);
}

TEST(ProbeShow, BadInputIsRefused)
{
    // The inputs are an array in place of the object, a playhead with no titles to point at, and
    // an unknown action.
    for (const std::string& input : {std::string("[]"), std::string(R"({"titles": [], "playhead": 0})"),
                                     std::string(R"({"titles": [{"lines": ["a"]}], "actions": ["jump"]})")})
        EXPECT_EQ(runProbe({"show"}, input).exitCode, 1) << input;
    EXPECT_EQ(runProbe({"show", "--separate", "maybe"}, R"({"titles": []})").exitCode, 1);
}

} // namespace
