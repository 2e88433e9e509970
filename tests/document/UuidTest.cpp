/*
 * Checks that ids are read strictly, written in one form and generated without repeats.
 */
#include "app/document/Uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace lumetra {
namespace {

TEST(Uuid, WritesUpperCaseAndReadsEitherCase)
{
    const auto id = Uuid::parse(u"0f8fad5b-d9cb-469f-a165-70867728950e");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->string(), u"0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(Uuid::parse(id->string()), id);
}

TEST(Uuid, RefusesAnythingButTheGroupedForm)
{
    // In turn: empty, no hyphens, a digit short, braces, an underscore for a hyphen, a letter that
    // is no hex digit, and a trailing space.
    for (const char16_t* text : {u"", u"0f8fad5bd9cb469fa16570867728950e", u"0f8fad5b-d9cb-469f-a165-70867728950",
                                 u"{0f8fad5b-d9cb-469f-a165-70867728950e}", u"0f8fad5b-d9cb-469f-a165_70867728950e",
                                 u"0g8fad5b-d9cb-469f-a165-70867728950e", u"0f8fad5b-d9cb-469f-a165-70867728950e "})
        EXPECT_EQ(Uuid::parse(text), std::nullopt);
}

TEST(Uuid, GeneratesDistinctVersionFourIds)
{
    std::set<Uuid> seen;
    for (int i = 0; i < 1000; ++i) {
        const Uuid id = Uuid::generate();
        // Position 14 opens the third group, after 8 + 1 + 4 + 1 characters, and holds the version
        // digit.
        EXPECT_EQ(id.string()[14], u'4');
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

} // namespace
} // namespace lumetra
