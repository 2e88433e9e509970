/*
 * Sends a script and a list of operations to the probe and checks the result printed for each one.
 * The operations run in order on the same model, so a later result depends on what the earlier
 * ones changed or refused. Malformed input must end with exit code 1 and a message.
 */
#include "tests/support/Probe.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using lumetra::testing::runProbe;

TEST(ProbeStructure, RunsTheModelOperationsInTurn)
{
    // Paragraphs are numbered from 0: the act, Anna's speech, the one marked for checking, and the
    // direction. The first operation settles number 2 as a speech by BORIS, which also clears its
    // check mark.
    const auto input = nlohmann::json{
        {"text", "# One\n\nANNA\nHi.\n\n[[check]]\nBORIS: Who?\n\n!Exit.\n"},
        {"actions",
         {{{"op", "applyChange"}, {"role", {{"kind", "speech"}, {"speaker", "BORIS"}}}, {"ids", {2}}},
          {{"op", "renameCharacter"}, {"old", "BORIS"}, {"new", "ΣΩΚΡΆΤΗΣ"}},
          {{"op", "renameCharacter"}, {"old", "BORIS"}, {"new", " anna "}},
          {{"op", "nextToCheck"}, {"from", nullptr}, {"forward", true}},
          {{"op", "markNotSpoken"}, {"id", 1}},
          {{"op", "strip"}, {"speaker", "ANNA"}, {"text", "Anna: Come in."}}}}};
    const auto result = runProbe({"structure"}, input.dump());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto out = nlohmann::json::parse(result.out);
    // One result per action; the indexes below rely on it.
    ASSERT_EQ(out.size(), 6u);

    EXPECT_EQ(out[0]["paragraphs"][2],
              (nlohmann::json{{"role", "speech"}, {"speaker", "BORIS"}, {"text", "Who?"}, {"toCheck", false}}));
    // A paragraph that is no speech has a null speaker.
    EXPECT_EQ(out[0]["paragraphs"][0]["speaker"], nullptr);
    EXPECT_EQ(out[0]["characters"], nlohmann::json::parse(R"([["ANNA", 1], ["BORIS", 1]])"));
    EXPECT_EQ(out[0]["toCheck"], nlohmann::json::array());
    EXPECT_EQ(out[0]["text"], "#One\n\nANNA\nHi.\n\nBORIS\nWho?\n\n!Exit.\n");
    // Kept to show that the refused rename leaves the revision as it was. BORIS therefore still
    // exists for the next rename, where " anna " is trimmed, upper-cased and merged with ANNA.
    const int revision = out[0]["revision"];

    EXPECT_EQ(out[1]["revision"], revision); // a name the reader cannot read back is refused
    EXPECT_EQ(out[2]["characters"], nlohmann::json::parse(R"([["ANNA", 2]])")); // merged
    // The one marked paragraph was settled by the first operation, so the search finds nothing.
    EXPECT_EQ(out[3], (nlohmann::json{{"id", nullptr}}));
    EXPECT_EQ(out[4]["paragraphs"][1]["role"], "direction");
    EXPECT_EQ(out[4]["paragraphs"][2]["role"], "speech");
    // The speaker's name is cut from the front of the text even though its case differs.
    EXPECT_EQ(out[5], (nlohmann::json{{"text", "Come in."}}));
}

TEST(ProbeStructure, RefusesMalformedInput)
{
    // Besides broken JSON and missing keys, these cover wrong types, an unknown operation, a
    // fractional id, a speech role without a speaker, and a number where a boolean belongs.
    for (const char* bad : {"not json", "{}", R"({"text": "x"})", R"({"text": 1, "actions": []})",
                            R"({"text": "x", "actions": [{"op": "fly"}]})",
                            R"({"text": "x", "actions": [{"op": "markNotSpoken", "id": 1.5}]})",
                            R"({"text": "x", "actions": [{"op": "applyChange", "role": {"kind": "speech"}, "ids": []}]})",
                            R"({"text": "x", "actions": [{"op": "nextToCheck", "from": null, "forward": 1}]})"}) {
        const auto refused = runProbe({"structure"}, bad);
        EXPECT_EQ(refused.exitCode, 1) << bad;
        EXPECT_FALSE(refused.err.empty()) << bad;
    }
}
