/*
 * Tests the pairing of two speaker lists and the matching of titles to speech blocks. Small tables
 * pin down single rules, then random lists are compared with a plain table alignment kept here,
 * and very long lists show when the aligner throws instead. A changed tie or gap rule has to be
 * changed in that reference too, or the random test fails.
 */
#include "engine/Alignment.h"

#include <gtest/gtest.h>

#include <random>

using namespace lumetra;

namespace {

using Names = std::vector<std::u16string>;
using Ids = std::vector<int64_t>;

// An expected entry stands for one speech of the first list: the indices of the second list it is
// paired with, then the leftover ones attached to it.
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
    // The first two titles share block 3. MARY's text is nowhere, so her name alone picks block 5
    // and moves the cursor there. PETER's block 48 lies 42 past the cursor, which is then at 6.
    const std::vector<std::optional<int64_t>> expected = {3, 3, 5, 6, std::nullopt, std::nullopt};
    EXPECT_EQ(result, expected);
}

TEST(Alignment, TitleMatchingStaysAtCursorBlockOfSameSpeaker)
{
    const std::vector<SpeakerText> blocks = {{u"ANNA", u"One."}, {u"ANNA", u"Two."}};
    const std::vector<SpeakerText> titles = {{u"ANNA", u"Two."}, {u"ANNA", u"Missing."}, {u"BEN", u"x"}};
    // The title without matching text keeps block 1, as the speaker is the same; BEN has no block
    // at all.
    const std::vector<std::optional<int64_t>> expected = {1, 1, std::nullopt};
    EXPECT_EQ(matchTitlesToSpeechBlocks(titles, blocks), expected);
    EXPECT_EQ(matchTitlesToSpeechBlocks(titles, {}), (std::vector<std::optional<int64_t>>(3)));
}

namespace {

// The alignment as the table of (u + 1) x (v + 1) counts gives it: the reference the linear-memory
// alignment must match pair for pair.
std::vector<SpeechAlignment> alignedByTable(const Names& first, const Names& second)
{
    const size_t u = first.size(), v = second.size();
    std::vector<SpeechAlignment> result(u);
    if (u == 0) return result;
    Names a, b;
    for (const auto& name : first) a.push_back(normalizedSpeakerName(name));
    for (const auto& name : second) b.push_back(normalizedSpeakerName(name));
    // table[i][j] is the length of the longest common subsequence of a from i on and b from j on.
    // The extra row and column stay 0, and filling backwards has the neighbours ready.
    std::vector<std::vector<int>> table(u + 1, std::vector<int>(v + 1, 0));
    for (size_t i = u; i-- > 0;)
        for (size_t j = v; j-- > 0;)
            table[i][j] = a[i] == b[j] ? table[i + 1][j + 1] + 1 : std::max(table[i + 1][j], table[i][j + 1]);
    std::vector<std::pair<int64_t, int64_t>> pairs;
    // A tie skips the entry of the first list: for A, B against B, A both counts are 1 at (0, 0),
    // so i moves on and the pair is (1, 0).
    for (size_t i = 0, j = 0; i < u && j < v;) {
        if (a[i] == b[j]) pairs.emplace_back(i++, j++);
        else if (table[i + 1][j] >= table[i][j + 1]) ++i;
        else ++j;
    }
    // A closing pair past both ends lets the loop below treat the trailing gap like the gaps
    // between pairs.
    pairs.emplace_back(u, v);
    int64_t p = -1, q = -1;
    for (const auto& [i, j] : pairs) {
        const int64_t gap1 = i - p - 1, gap2 = j - q - 1;
        // Gaps of equal length pair one to one, whatever the names: in PETER, JOHN against ANNA,
        // JOHN the first pair is (1, 1), both gaps are 1 and PETER gets 0.
        if (gap1 == gap2) {
            for (int64_t k = 0; k < gap1; ++k) result[size_t(p + 1 + k)].spoken = {q + 1 + k};
        } else {
            int64_t cursor = q + 1;
            for (int64_t g = p + 1; g < i; ++g) {
                auto& entry = result[size_t(g)];
                // A repeated speaker shares the previous speech's partner and uses up no entry.
                // JOHN, JOHN, MARY against JOHN, MARY pairs (0, 0) and (2, 1), and the second JOHN
                // takes over {0}.
                if (g > 0 && a[size_t(g)] == a[size_t(g - 1)] && !result[size_t(g - 1)].spoken.empty())
                    entry.spoken = result[size_t(g - 1)].spoken;
                else if (cursor < j)
                    entry.spoken = {cursor++};
            }
            if (cursor < j) {
                // Leftovers go to the last speech of the gap, else to the speech paired before it,
                // else to the coming one. ANNA against BEN, CARL, ANNA has neither of the first
                // two, so entry 0 gets 0 and 1.
                int64_t owner = gap1 > 0 ? i - 1 : (p >= 0 ? p : i);
                owner = std::min<int64_t>(owner, int64_t(u) - 1);
                for (; cursor < j; ++cursor) result[size_t(owner)].unsubtitled.push_back(cursor);
            }
        }
        if (i != int64_t(u) || j != int64_t(v)) result[size_t(i)].spoken = {j};
        p = i;
        q = j;
    }
    return result;
}

Names randomNames(std::mt19937& random, size_t count, int kinds)
{
    static const std::u16string names[] = {u"ANNA", u"BEN", u"CARL", u"DORA", u"EMIL", u"FAY"};
    // Both bounds can be drawn, so kinds must lie between 1 and 6, the number of names above.
    std::uniform_int_distribution<int> pick(0, kinds - 1);
    Names out;
    for (size_t k = 0; k < count; ++k) out.push_back(names[pick(random)]);
    return out;
}

} // namespace

// Few names give many longest common subsequences of equal length: the tie rules decide which.
TEST(Alignment, SameAsTheTableOnRandomScripts)
{
    // The fixed seed makes a failing run repeatable with the same standard library.
    std::mt19937 random(20261217);
    struct Shape {
        size_t maxFirst, maxSecond;
        int kinds, runs;
    };
    for (const Shape shape : {Shape{12, 12, 2, 400}, Shape{40, 60, 3, 200}, Shape{400, 300, 2, 6},
                              Shape{300, 500, 4, 6}, Shape{3, 9000, 3, 3}, Shape{9000, 3, 2, 3}}) {
        for (int run = 0; run < shape.runs; ++run) {
            std::uniform_int_distribution<size_t> first(0, shape.maxFirst), second(0, shape.maxSecond);
            const Names a = randomNames(random, first(random), shape.kinds);
            Names b = randomNames(random, second(random), shape.kinds);
            // Half of them share an opening, as a spoken script shares the titles' script's start.
            if (run % 2 == 1) b.insert(b.begin(), a.begin(), a.begin() + ptrdiff_t(a.size() / 3));
            ASSERT_EQ(alignSpeeches(a, b), alignedByTable(a, b)) << a.size() << " x " << b.size() << ", run " << run;
        }
    }
}

TEST(Alignment, LongScriptsPairWithinTheLimitAndAreRefusedBeyondIt)
{
    Names play;
    for (int k = 0; k < 100'000; ++k) play.push_back(k % 3 == 0 ? u"HAMLET" : (k % 3 == 1 ? u"OPHELIA" : u"POLONIUS"));
    // A script against itself, or one that only adds speeches at its end, pairs every speech.
    Names longer = play;
    // Comparing all speeches with all would take about ten thousand million steps, yet this call
    // must succeed, so the limit cannot be on the plain product of the lengths.
    longer.insert(longer.end(), 10, u"GHOST");
    const auto itself = alignSpeeches(play, longer);
    ASSERT_EQ(itself.size(), play.size());
    EXPECT_EQ(itself[54'321].spoken, (std::vector<int64_t>{54'321}));
    EXPECT_EQ(itself.back().unsubtitled.size(), 10u);

    Names other;
    // MESSENGER A to MESSENGER T, none of them in the play, so the two lists have no common start
    // or end.
    for (int k = 0; k < 100'000; ++k) other.push_back(u"MESSENGER " + std::u16string(1, char16_t(u'A' + k % 20)));
    try {
        alignSpeeches(play, other);
        ADD_FAILURE() << "100,000 x 100,000 different speeches were not refused";
    } catch (const AlignmentTooLarge& error) {
        EXPECT_NE(std::string(error.what()).find("20,000"), std::string::npos) << error.what();
    }
    const Names few(3, u"MESSENGER A");
    EXPECT_EQ(alignSpeeches(few, other).front().spoken, (std::vector<int64_t>{0}))
        << "3 x 100,000 comparisons are within the limit";
}
