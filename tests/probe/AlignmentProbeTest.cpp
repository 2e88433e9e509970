/*
 * Runs the align probe on two lists of names and checks its JSON answer, or its exit code and
 * error text when a list is absent.
 */
#include "tests/support/Probe.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using lumetra::testing::runProbe;

TEST(AlignmentProbe, PrintsOneAlignmentPerFirstSpeech)
{
    const auto result = runProbe({"align"}, R"({"a": ["ANNA"], "b": ["BEN", "CARL", "anna"]})");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // ANNA matches "anna" at index 2 of b despite the case; BEN and CARL at 0 and 1 come before it
    // and count as unsubtitled.
    EXPECT_EQ(nlohmann::json::parse(result.out), nlohmann::json::parse(R"([{"spoken": [2], "unsubtitled": [0, 1]}])"));
}

TEST(AlignmentProbe, RefusesInputWithoutLists)
{
    const auto result = runProbe({"align"}, R"({"a": ["ANNA"]})");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("\"b\""), std::string::npos);
}
