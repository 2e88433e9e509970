#include "engine/Alignment.h"

#include <gtest/gtest.h>

using namespace lumetra;

namespace {

using Names = std::vector<std::u16string>;
using Ids = std::vector<int64_t>;

struct AlignCase {
    const char* name;
    Names first;
    Names second;
    std::vector<SpeechAlignment> expected;
};

} // namespace

TEST(Alignment, AlignsSpeakersInOrder)
{
    const std::vector<AlignCase> cases = {
        {"first empty", {}, {u"JOHN"}, {}},
        {"second empty", {u"JOHN", u"MARY"}, {}, {{}, {}}},
        {"case and spaces ignored",
         {u"JOHN", u"MARY", u"JOHN"},
         {u"John", u" mary\t ", u"John"},
         {{{0}, {}}, {{1}, {}}, {{2}, {}}}},
        {"extra speech unsubtitled", {u"JOHN", u"MARY"}, {u"JOHN", u"PETER", u"MARY"}, {{{0}, {1}}, {{2}, {}}}},
        {"repeated speaker shares", {u"JOHN", u"JOHN", u"MARY"}, {u"JOHN", u"MARY"}, {{{0}, {}}, {{0}, {}}, {{1}, {}}}},
        {"no common name, equal counts", {u"ANNA", u"BEN"}, {u"CARL", u"DORA"}, {{{0}, {}}, {{1}, {}}}},
        {"more first than second", {u"ANNA", u"BEN", u"CLARA"}, {u"DORA"}, {{{0}, {}}, {}, {}}},
        {"one-to-one gap before a pair", {u"PETER", u"JOHN"}, {u"ANNA", u"JOHN"}, {{{0}, {}}, {{1}, {}}}},
        {"leading gap without first-list entry", {u"ANNA"}, {u"BEN", u"CARL", u"ANNA"}, {{{2}, {0, 1}}}},
        {"trailing extras go to the last speech", {u"ANNA", u"BEN"}, {u"ANNA", u"BEN", u"CARL", u"DORA"},
         {{{0}, {}}, {{1}, {2, 3}}}},
        {"canonically equal names", {u"\u00C9LISE"}, {u"E\u0301lise"}, {{{0}, {}}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(alignSpeeches(c.first, c.second), c.expected) << c.name;
    }
}

TEST(Alignment, TitlesFollowTheirBlocksForward)
{
    std::vector<SpeakerText> blocks(50, {u"EXTRA", u"filler"});
    blocks[3] = {u"JOHN", u"Hello  there,\nfriend. How are you?"};
    blocks[5] = {u"MARY", u"Something else entirely."};
    blocks[6] = {u"JOHN", u"Later words."};
    blocks[48] = {u"PETER", u"Far away."};
    const std::vector<SpeakerText> titles = {
        {u"john", u"Hello there, friend."},
        {u"JOHN", u"How are  you?"},
        {u"MARY", u"Not in any block."},
        {u"JOHN", u"Hello there,"}, // text lies before the cursor: the next JOHN block
        {u"", u"An announcement"},
        {u"PETER", u"Far away."},   // 40 or more blocks past the cursor
    };
    const auto result = matchTitlesToSpeechBlocks(titles, blocks);
    const std::vector<std::optional<int64_t>> expected = {3, 3, 5, 6, std::nullopt, std::nullopt};
    EXPECT_EQ(result, expected);
}

TEST(Alignment, TitleMatchingStaysAtCursorBlockOfSameSpeaker)
{
    const std::vector<SpeakerText> blocks = {{u"ANNA", u"One."}, {u"ANNA", u"Two."}};
    const std::vector<SpeakerText> titles = {{u"ANNA", u"Two."}, {u"ANNA", u"Missing."}, {u"BEN", u"x"}};
    const std::vector<std::optional<int64_t>> expected = {1, 1, std::nullopt};
    EXPECT_EQ(matchTitlesToSpeechBlocks(titles, blocks), expected);
    EXPECT_EQ(matchTitlesToSpeechBlocks(titles, {}), (std::vector<std::optional<int64_t>>(3)));
}
