/*
 * Calls small helpers with literal arguments and compares the results: parsing a whole number,
 * choosing an output display, searching titles, stepping through indices and splitting a title's
 * text. The tests share no state, so they can run in any order. Where a helper has no answer the
 * tests expect std::nullopt, except for searchTitles, which gives an empty vector.
 */
#include "engine/Utilities.h"

#include "engine/Text.h"

#include <gtest/gtest.h>

using namespace lumetra;

TEST(WholeNumber, AsciiDigitsWithOptionalSign)
{
    EXPECT_EQ(parseWholeNumber(u"12"), 12);
    EXPECT_EQ(parseWholeNumber(u"+12"), 12);
    EXPECT_EQ(parseWholeNumber(u"-0"), 0);
    EXPECT_EQ(parseWholeNumber(u"-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(parseWholeNumber(u"9223372036854775807"), INT64_MAX);
    // One above INT64_MAX is refused rather than wrapped, and blanks are not trimmed. The last two
    // strings are Arabic-Indic and full-width digits, which do not count as digits here.
    for (const auto* s : {u"", u"+", u"1 ", u" 1", u"1.0", u"9223372036854775808", u"\u0661\u0662", u"\uFF11"})
        EXPECT_EQ(parseWholeNumber(s), std::nullopt) << utf8(s);
}

TEST(PickOutputDisplay, ChoosesTheOnlyOrThePreferredCandidate)
{
    // A display with either flag set is not picked in the cases below, even when it is the
    // preferred one by name. The result is an index into the whole list, not among the candidates,
    // so B is 2.
    const DisplayRole builtIn{u"main", true, true}, main{u"main", true, false}, a{u"A", false, false}, b{u"B", false, false};
    EXPECT_EQ(pickOutputDisplay({builtIn, a}, u"other", true), 1u);
    EXPECT_EQ(pickOutputDisplay({builtIn, a}, std::nullopt, true), 1u);
    EXPECT_EQ(pickOutputDisplay({main, a, b}, u"B", true), 2u);
    // With two candidates left, a preference that matches neither gives no answer instead of a
    // guess.
    EXPECT_EQ(pickOutputDisplay({main, a, b}, u"C", true), std::nullopt);
    EXPECT_EQ(pickOutputDisplay({main, a, b}, std::nullopt, true), std::nullopt);
    EXPECT_EQ(pickOutputDisplay({main, a}, u"main", true), 1u);
    EXPECT_EQ(pickOutputDisplay({main, DisplayRole{u"X", false, true}}, u"X", true), std::nullopt);
    // With false as the last argument nothing is picked, although A matches by name.
    EXPECT_EQ(pickOutputDisplay({main, a}, u"A", false), std::nullopt);
    EXPECT_EQ(pickOutputDisplay({}, u"A", true), std::nullopt);
}

TEST(SearchTitles, NumbersPickOneTitle)
{
    // Every title holds the text "12", so a text search finds all 20 and a number search just one.
    // Numbers start at 1: title 12 is index 11.
    std::vector<SearchableTitle> titles(20, SearchableTitle{u"", {u"line 12 here"}});
    const std::vector<size_t> twelve{11};
    for (const auto* q : {u"12", u"#12", u"+12", u" \t#12\t"}) EXPECT_EQ(searchTitles(q, titles), twelve) << utf8(q);
    // Blank queries and a bare "#" find nothing, not everything.
    for (const auto* q : {u"0", u"21", u"-1", u"   ", u"#", u""}) EXPECT_TRUE(searchTitles(q, titles).empty()) << utf8(q);
    EXPECT_EQ(searchTitles(u"12 h", titles).size(), 20u); // not a number: the text is searched
    EXPECT_EQ(searchTitles(u"# 12", titles).size(), 20u); // " 12" after the "#"
    EXPECT_TRUE(searchTitles(u"#  12x", titles).empty());
}

TEST(SearchTitles, IgnoresCaseAndDiacritics)
{
    const std::vector<SearchableTitle> titles{
        {u"\u00C9lise", {u"Bonjour"}},
        {u"HAMLET", {u"To", u"be or not"}},
        {u"", {u"Stra\u00DFe", u"Cafe\u0301"}},
    };
    EXPECT_EQ(searchTitles(u"ELISE", titles), std::vector<size_t>{0});
    // The lines of a title are searched as if joined by a space: "To" and "be or not" match "to
    // be".
    EXPECT_EQ(searchTitles(u"to be", titles), std::vector<size_t>{1});
    EXPECT_EQ(searchTitles(u"caf\u00C9", titles), std::vector<size_t>{2});
    EXPECT_EQ(searchTitles(u"STRASSE", titles), std::vector<size_t>{2});
    EXPECT_EQ(searchTitles(u"o", titles), (std::vector<size_t>{0, 1}));
    // A lone combining accent leaves nothing to search for once diacritics are ignored, and must
    // not match every title.
    EXPECT_TRUE(searchTitles(u"\u0301", titles).empty());
    EXPECT_TRUE(searchTitles(u"not to", titles).empty());
}

TEST(CyclicNeighbour, StepsAndWraps)
{
    const std::vector<int64_t> indices{2, 5, 9};
    EXPECT_EQ(cyclicNeighbour(indices, 5, true), 9);
    EXPECT_EQ(cyclicNeighbour(indices, 9, true), 2);
    // The current index need not be in the list: from 6 the next is 9 and the previous is 5.
    EXPECT_EQ(cyclicNeighbour(indices, 6, true), 9);
    EXPECT_EQ(cyclicNeighbour(indices, 2, false), 9);
    EXPECT_EQ(cyclicNeighbour(indices, 6, false), 5);
    // Without a current index, going forward starts at the first entry and going back at the last.
    EXPECT_EQ(cyclicNeighbour(indices, std::nullopt, true), 2);
    EXPECT_EQ(cyclicNeighbour(indices, std::nullopt, false), 9);
    EXPECT_EQ(cyclicNeighbour({}, 1, true), std::nullopt);
}

TEST(SplitTitleText, CutsWhereBothPartsHoldText)
{
    using Parts = std::pair<std::u16string, std::u16string>;
    EXPECT_EQ(splitTitleText(u"Hello world", 5), Parts(u"Hello", u" world"));
    EXPECT_EQ(splitTitleText(u"Hello\n world", 6), Parts(u"Hello\n", u" world"));
    // The text has 11 units, so offsets 0 and 11 would leave one part empty.
    for (int64_t offset : {-3, 0, 11, 100}) EXPECT_EQ(splitTitleText(u"Hello world", offset), std::nullopt);
    // The second part would be " \n", which is only white space.
    EXPECT_EQ(splitTitleText(u"Hello  \n", 6), std::nullopt);
}

TEST(SplitTitleText, NeverCutsASurrogatePair)
{
    using Parts = std::pair<std::u16string, std::u16string>;
    // U+1F600 is two UTF-16 units at offsets 2 and 3.
    EXPECT_EQ(splitTitleText(u"ab\U0001F600cd", 3), Parts(u"ab", u"\U0001F600cd"));
    // Offset 3 falls inside the pair and moves back to 2; offset 4 is already behind it and stays.
    EXPECT_EQ(splitTitleText(u"ab\U0001F600cd", 4), Parts(u"ab\U0001F600", u"cd"));
    // Moving back from 1 gives 0, which leaves no first part.
    EXPECT_EQ(splitTitleText(u"\U0001F600cd", 1), std::nullopt);
}

TEST(ClampedNextIndex, StopsAtTheLast)
{
    EXPECT_EQ(clampedNextIndex(3, 5), 4);
    EXPECT_EQ(clampedNextIndex(4, 5), 4);
    // An index outside 0 to count - 1 gives nothing; it is not pulled into the range.
    EXPECT_EQ(clampedNextIndex(5, 5), std::nullopt);
    EXPECT_EQ(clampedNextIndex(-1, 5), std::nullopt);
    EXPECT_EQ(clampedNextIndex(0, 0), std::nullopt);
    EXPECT_EQ(clampedNextIndex(std::nullopt, 5), std::nullopt);
}
