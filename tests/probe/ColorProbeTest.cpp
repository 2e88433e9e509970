/*
 * Feeds single JSON objects to the probe's color-hex command, where the key, hex or rgb, picks the
 * direction of the conversion.
 */
#include "tests/support/Probe.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using lumetra::testing::runProbe;
using nlohmann::json;

namespace {

json run(const json& input)
{
    const auto result = runProbe({"color-hex"}, input.dump());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.exitCode == 0 ? json::parse(result.out) : json();
}

TEST(ProbeColorHex, BothWays)
{
    const json teal = json::array({0x30 / 255.0, 0xB0 / 255.0, 0xC7 / 255.0});
    for (const char* text : {"#30B0C7", "30b0c7", "  ##30B0C7 "}) EXPECT_EQ(run({{"hex", text}}), json({{"rgb", teal}})) << text;
    const json gray = json::array({128 / 255.0, 128 / 255.0, 128 / 255.0});
    // Five digits, an inner space and a G are not refused: the run exits with 0 and yields mid
    // gray.
    for (const char* text : {"#30B0C", "#30 B0C7", "#30B0G7"}) EXPECT_EQ(run({{"hex", text}}), json({{"rgb", gray}})) << text;
    EXPECT_EQ(run({{"rgb", teal}}), json({{"hex", "#30B0C7"}}));
    // Channels are rounded, not cut: 0.5 * 255 = 127.5 gives 80, and 0.498 * 255 = 126.99 gives 7F
    // where cutting would give 7E.
    EXPECT_EQ(run({{"rgb", {0.5, 0.498, 0}}}), json({{"hex", "#807F00"}}));
}

TEST(ProbeColorHex, BadInputIsRefused)
{
    // Exactly one key is accepted, so an object with both hex and rgb is refused like an empty
    // one.
    for (const json& input : {json::object(), json{{"hex", 5}}, json{{"rgb", {1, 2}}}, json{{"rgb", {1, "a", 0}}},
                              json{{"hex", "#000000"}, {"rgb", {0, 0, 0}}}})
        EXPECT_EQ(runProbe({"color-hex"}, input.dump()).exitCode, 1) << input.dump();
}

} // namespace
