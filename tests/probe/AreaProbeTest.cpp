/*
 * Sends JSON requests to the area probe and compares its answers with results worked out by hand.
 * Each case starts its own probe run, so nothing carries over between operations. Valid requests
 * go through run and expectNear; refused ones are checked by exit code and error text.
 */
#include "tests/support/Probe.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using lumetra::testing::runProbe;
using nlohmann::json;

namespace {

json run(const json& input)
{
    const auto result = runProbe({"area"}, input.dump());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // After a failed run the output may not be JSON, so it is not parsed; the null returned
    // instead then fails the comparison with the expected object.
    return result.exitCode == 0 ? json::parse(result.out) : json();
}

void expectNear(const json& actual, const json& expected)
{
    // Fractions such as 10 / 1920 are rounded in binary, so numbers at any depth get a tolerance
    // of 1e-9. This also lets an integer 0 match 0.0, which a type check would reject.
    if (actual.is_number() && expected.is_number()) {
        EXPECT_NEAR(actual.get<double>(), expected.get<double>(), 1e-9);
    } else if (actual.is_array() || actual.is_object()) {
        ASSERT_EQ(actual.type(), expected.type()) << actual.dump() << " vs " << expected.dump();
        // Equal sizes are required before the walk, which follows the expected value alone: an
        // extra member in the answer would otherwise go unnoticed, and a short array would be read
        // past its end.
        ASSERT_EQ(actual.size(), expected.size()) << actual.dump();
        for (auto it = expected.begin(); it != expected.end(); ++it)
            expectNear(actual.is_array() ? actual[size_t(std::distance(expected.begin(), it))] : actual[it.key()], *it);
    } else {
        EXPECT_EQ(actual, expected) << actual.dump() << " vs " << expected.dump();
    }
}

TEST(ProbeArea, EveryOperation)
{
    // Pixel deltas are divided by the size: -195 of 1000 moves x from 0.2 to 0.005, and the
    // expected 0 shows it snapping to the edge. The oversized resize stops at 1 - 0.2 = 0.8 on
    // both axes.
    const json area = {{"x", 0.2}, {"y", 0.2}, {"w", 0.3}, {"h", 0.1}};
    // Moving corner 0 to (0.8, 0.8) carries it past the diagonal between its neighbours, so the
    // answer is null. Corner 1 moves by -100/1000 and 50/500, to (0.9, 0.1).
    const json square = json::parse("[[0, 0], [1, 0], [1, 1], [0, 1]]");
    // With the bottom at 0.7, dragging the top by 150/500 = 0.3 ends at 0.2, which leaves 0.1 of
    // the picture open. In the last case a left mask of 0.95 leaves less than that, so the right
    // one stays 0.
    const json masks = {{"top", 0}, {"bottom", 0.7}, {"left", 0}, {"right", 0}};
    const struct {
        json input;
        json expected;
    } cases[] = {
        {{{"op", "move"}, {"area", area}, {"delta", {-195, 0}}, {"size", {1000, 500}}},
         {{"area", {{"x", 0}, {"y", 0.2}, {"w", 0.3}, {"h", 0.1}}}}},
        {{{"op", "resize"}, {"area", area}, {"handle", "bottomRight"}, {"delta", {5000, 5000}}, {"size", {1000, 500}}},
         {{"area", {{"x", 0.2}, {"y", 0.2}, {"w", 0.8}, {"h", 0.8}}}}},
        {{{"op", "nudge"}, {"area", area}, {"key", "right"}, {"shift", true}, {"pixels", {1920, 1080}}},
         {{"area", {{"x", 0.2 + 10.0 / 1920}, {"y", 0.2}, {"w", 0.3}, {"h", 0.1}}}}},
        {{{"op", "nudge"}, {"corners", square}, {"index", 2}, {"key", "up"}, {"pixels", {1920, 1080}}},
         {{"corners", json::parse("[[0, 0], [1, 0], [1, 0.9990740740740741], [0, 1]]")}}},
        {{{"op", "clamp"}, {"area", {{"x", 0}, {"y", 0}, {"w", 1}, {"h", 1}}}, {"field", "width"}, {"value", 100},
          {"pixels", {1920, 1080}}},
         {{"area", {{"x", 0}, {"y", 0}, {"w", 0.1}, {"h", 1}}}}},
        {{{"op", "corner"}, {"corners", square}, {"index", 0}, {"point", {0.8, 0.8}}}, {{"corners", nullptr}}},
        {{{"op", "corner"}, {"corners", square}, {"index", 1}, {"delta", {-100, 50}}, {"size", {1000, 500}}},
         {{"corners", json::parse("[[0, 0], [0.9, 0.1], [1, 1], [0, 1]]")}}},
        {{{"op", "mask"}, {"masks", masks}, {"edge", "top"}, {"delta", {0, 150}}, {"size", {1000, 500}}},
         {{"masks", {{"top", 0.2}, {"bottom", 0.7}, {"left", 0}, {"right", 0}}}}},
        {{{"op", "mask"}, {"masks", masks}, {"edge", "top"}, {"field", 600}, {"pixels", {1920, 1080}}},
         {{"masks", {{"top", 0.45}, {"bottom", 0.7}, {"left", 0}, {"right", 0}}}}},
        {{{"op", "mask"}, {"masks", {{"top", 0}, {"bottom", 0}, {"left", 0.95}, {"right", 0}}}, {"edge", "right"},
          {"value", 0.3}},
         {{"masks", {{"top", 0}, {"bottom", 0}, {"left", 0.95}, {"right", 0}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.dump());
        expectNear(run(c.input), c.expected);
    }
}

TEST(ProbeArea, BadInputIsRefused)
{
    // In order: not an object, an unknown operation, an incomplete area, an unknown handle, index
    // 3 with a single corner, and a mask edge without any amount to move it by.
    for (const char* input : {R"([])", R"({"op": "spin"})", R"({"op": "move", "area": {"x": 0}})",
                              R"({"op": "resize", "area": {"x": 0, "y": 0, "w": 1, "h": 1}, "handle": "middle",
                                  "delta": [0, 0], "size": [1, 1]})",
                              R"({"op": "corner", "corners": [[0, 0]], "index": 3, "point": [0, 0]})",
                              R"({"op": "mask", "masks": {"top": 0, "bottom": 0, "left": 0, "right": 0}, "edge": "top"})"}) {
        const auto result = runProbe({"area"}, input);
        EXPECT_EQ(result.exitCode, 1) << input;
        EXPECT_FALSE(result.err.empty()) << input;
    }
}

} // namespace
