/*
 * Checks how OutputGeometry is written to JSON, read back and compared. Writing and reading must
 * mirror each other exactly, and reading is strict: a missing key or a value of the wrong form
 * raises DecodingError, while unknown keys are ignored.
 */
#include "engine/StrictJson.h"
#include "app/document/OutputGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumetra {
namespace {

using nlohmann::json;

TEST(OutputGeometry, DefaultIsTheWholeDisplayWithoutWarpOrMasks)
{
    const json j = OutputGeometry();
    EXPECT_EQ(j, json::parse(R"({"area": [[0, 0], [1, 1]], "corners": [[0, 0], [1, 0], [1, 1], [0, 1]],
                                 "maskTop": 0, "maskBottom": 0, "maskLeft": 0, "maskRight": 0})"));
}

TEST(OutputGeometry, RoundTripsAnyNumbersAndCornerCounts)
{
    OutputGeometry g;
    // Negative origins, sizes above 1 and three corners must survive unchanged, so nothing is
    // clamped to the display.
    g.area = {0.1, -0.2, 0.75, 1.5};
    g.corners = {{0.05, 0.02}, {0.97, 0}, {1.2, 1}};
    g.maskTop = 0.1;
    g.maskBottom = 0.05;
    g.maskLeft = 0.3;
    g.maskRight = 0.45;
    EXPECT_EQ(json(g).get<OutputGeometry>(), g);
}

TEST(OutputGeometry, ReadingRequiresAllSixKeysAndIgnoresOthers)
{
    const json full = OutputGeometry();
    for (const char* key : {"area", "corners", "maskTop", "maskBottom", "maskLeft", "maskRight"}) {
        // Each round drops one key from a complete object, so that key alone must cause the
        // refusal and no default may fill the gap.
        json partial = full;
        partial.erase(key);
        EXPECT_THROW(partial.get<OutputGeometry>(), DecodingError) << key;
    }
    json extra = full;
    extra["brightness"] = 0.5;
    EXPECT_EQ(extra.get<OutputGeometry>(), OutputGeometry());
    // The number of corners is not checked on reading, only the form of each.
    json twoCorners = full;
    twoCorners["corners"] = json::parse("[[0, 0], [1, 1]]");
    EXPECT_EQ(twoCorners.get<OutputGeometry>().corners.size(), 2u);
}

TEST(OutputGeometry, ReadingRefusesOtherForms)
{
    const char* bad[] = {
        R"({"area": [0, 0, 1, 1]})",
        R"({"area": [[0, 0], [1]]})",
        R"({"area": [[0, "0"], [1, 1]]})",
        R"({"corners": {"x": 0}})",
        R"({"corners": [[0, 0, 0]]})",
        R"({"maskTop": "0"})",
        R"({"maskLeft": true})",
        R"({"maskRight": null})",
    };
    for (const char* change : bad) {
        json j = OutputGeometry();
        // Replacing one key in a valid object makes that value the sole reason for the error. Note
        // that true is not accepted as the number 1.
        j.update(json::parse(change));
        EXPECT_THROW(j.get<OutputGeometry>(), DecodingError) << change;
    }
    try {
        json j = OutputGeometry();
        // The path in the error leads down to the failing number: third corner, second coordinate.
        j["corners"][2] = json::parse("[1, \"x\"]");
        j.get<OutputGeometry>();
        FAIL();
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.path, "corners[2][1]");
    }
}

TEST(OutputGeometry, EqualityComparesRectanglesStandardizedAndNeverMatchesNaN)
{
    OutputGeometry a, b;
    // An origin of 0.5 with a size of -0.5 covers 0 to 0.5, the same area as the rectangle below.
    a.area = {0.5, 0.5, -0.5, -0.5};
    b.area = {0, 0, 0.5, 0.5};
    EXPECT_EQ(a, b);
    b.corners.pop_back();
    EXPECT_NE(a, b);
    OutputGeometry n;
    n.maskTop = std::nan("");
    EXPECT_NE(n, n);
}

} // namespace
} // namespace lumetra
