/*
 * Checks how the probe divides a text into one part per weight, and that malformed weight lists
 * fail with an error naming the option.
 */
#include "tests/support/Probe.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using lumetra::testing::runProbe;

TEST(ResplitProbe, DividesRawTextOverWeights)
{
    // The line break ends the first part here, and the double space in the second shrinks to one.
    const auto result = runProbe({"resplit", "--weights", "1,1"}, "Yes. Go.\nMaybe  so.\n");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(nlohmann::json::parse(result.out), nlohmann::json::parse(R"(["Yes. Go.", "Maybe so."])"));

    // Zero and negative weights are accepted and still get a part; two words over three weights
    // leave the last one empty.
    const auto three = runProbe({"resplit", "--weights", "1,0,-2"}, "Hello there");
    ASSERT_EQ(three.exitCode, 0) << three.err;
    EXPECT_EQ(nlohmann::json::parse(three.out), nlohmann::json::parse(R"(["Hello", "there", ""])"));
}

TEST(ResplitProbe, RefusesBadWeights)
{
    for (const char* weights : {"1,,2", "1,x", "1.5", "1,"}) {
        const auto result = runProbe({"resplit", "--weights", weights}, "a b c");
        EXPECT_EQ(result.exitCode, 1) << weights;
        EXPECT_NE(result.err.find("--weights"), std::string::npos) << weights;
    }
    EXPECT_EQ(runProbe({"resplit"}, "a b").exitCode, 1);
}
