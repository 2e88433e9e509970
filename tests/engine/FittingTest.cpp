/*
 * Checks how speeches are cut into titles and how titles are wrapped into lines, with hand-worked
 * cases first and randomised comparisons after them. The reference namespace holds a slow line
 * search and title cutting without pruning or caches; the random tests feed the same speech and
 * context to it and to the engine and demand equal results. Widths come from chars, which counts
 * code units, or from proportional, where width and length disagree, passed as a plain function or
 * as a PreparableWidth that measures ranges. A cost changed in the engine has to change in
 * reference as well, or these comparisons fail.
 */
#include "engine/Fitting.h"
#include "engine/Script.h"
#include "engine/TitleCutting.h"
#include "engine/Text.h"

#include "tests/support/Probe.h"

#include <gtest/gtest.h>

#include <atomic>

#include <random>
#include <unordered_set>

using namespace lumetra;

namespace {

using Lines = std::vector<std::u16string>;

// Builds a context in which width equals length in UTF-16 code units, so the expected lines and
// costs below can be counted by hand.
MeasureContext chars(int64_t perLine, int64_t lines, int64_t cap = MeasureContext::noTitleCap)
{
    return MeasureContext::forCharacterCount(perLine, lines, cap);
}

} // namespace

TEST(Fitting, ContextStoresAtLeastOneLineAndCountsCodeUnits)
{
    // Zero or negative line counts are raised to 1. The null width function is never called here,
    // since the test reads a plain field.
    EXPECT_EQ(MeasureContext(10, 10, 0, 5, nullptr).maxLines, 1);
    EXPECT_EQ(MeasureContext(10, 10, -3, 5, nullptr).maxLines, 1);
    const auto context = chars(37, 2);
    EXPECT_EQ(context.nominalChars, 37);
    EXPECT_EQ(context.maxWidth, 37.0);
    EXPECT_EQ(context.maxTitleChars, MeasureContext::noTitleCap);
    EXPECT_EQ(context.width(u"abc"), 3.0);
    EXPECT_EQ(context.width(u"\U0001F600"), 2.0); // UTF-16 code units
}

TEST(Fitting, TokenizeKeepsTrailingWhiteSpaceAndCutsAfterEmDash)
{
    EXPECT_EQ(tokenize(u"Hello  there"), (Lines{u"Hello  ", u"there"}));
    // Leading white space, the no-break space included, belongs to no word and is dropped, while
    // white space after a word stays attached to it.
    EXPECT_EQ(tokenize(u" \u00A0lead"), (Lines{u"lead"}));
    EXPECT_EQ(tokenize(u"yes\u2014no"), (Lines{u"yes\u2014", u"no"}));
    EXPECT_EQ(tokenize(u"yes\u2014 no"), (Lines{u"yes\u2014 ", u"no"}));
    // Each em dash closes its own word, so two in a row give two words and not one.
    EXPECT_EQ(tokenize(u"\u2014\u2014"), (Lines{u"\u2014", u"\u2014"}));
    EXPECT_EQ(tokenize(u"a\tb\u2028c "), (Lines{u"a\t", u"b\u2028", u"c "}));
    EXPECT_EQ(tokenize(u"unbroken"), (Lines{u"unbroken"}));
    EXPECT_TRUE(tokenize(u"  \n ").empty());
    EXPECT_TRUE(tokenize(u"").empty());
}

TEST(Fitting, EndsSentence)
{
    // The pairs mark the edges of the rule: closing quotes and brackets after the stop are looked
    // through, titles such as Mr. and a single plain capital with a stop are not sentence ends,
    // but a lower-case letter, a number or an accented capital with a stop is. A combining accent
    // after the stop hides it.
    const std::vector<std::pair<std::u16string, bool>> cases = {
        {u"end.", true},    {u"end.\u201D", true}, {u"end\u201D", false}, {u"Mr.", false},
        {u"Mrs.", false},   {u"(Mr.", false},      {u"A.", false},        {u"\u00C9.", true},
        {u"a.", true},      {u"10.", true},        {u"...", true},        {u"\u201C", false},
        {u"why?)", true},   {u"so\u2026", true},   {u" stop!  ", true},   {u"end,", false},
        {u"\u201D", false}, {u"", false},          {u"E\u0301.", true},   {u"end.\u0301", false},
    };
    for (const auto& [word, expected] : cases) EXPECT_EQ(endsSentence(word), expected) << utf8(word);
}

TEST(Fitting, EndsInPunctuation)
{
    const std::vector<std::pair<std::u16string, bool>> cases = {
        {u"done,\u201D", true}, {u"done\u201D", false}, {u"\u201D", false}, {u"wait\u2014", true},
        {u"so\u2013", true},    {u"yes;", true},        {u"no", false},     {u"", false},
        {u"end.\"", true},      {u"end)", false},
    };
    for (const auto& [word, expected] : cases) EXPECT_EQ(endsInPunctuation(word), expected) << utf8(word);
}

TEST(Fitting, BreakPenaltyWeighsTheWordsAroundTheBreak)
{
    // Index 1 names the break before the second word. The space is added to the first word because
    // tokenize leaves words in that form.
    const auto penalty = [](std::u16string before, std::u16string after) {
        return breakPenalty({before + u" ", after}, 1);
    };
    EXPECT_EQ(penalty(u"Yes;", u"go"), 1);
    EXPECT_EQ(penalty(u"wait:", u"go"), 1);
    EXPECT_EQ(penalty(u"wait\u2014", u"go"), 1);
    EXPECT_EQ(penalty(u"well,", u"go"), 4);
    EXPECT_EQ(penalty(u"said", u"because"), 8);
    EXPECT_EQ(penalty(u"said", u"Because,"), 8); // lower-cased, comma dropped
    // The values from here on add up from parts: 22 for a plain break, 8 instead when a
    // conjunction follows, 14 more after a weak word and 6 more before a glue word. So "said |
    // than" is 22 + 6 = 28, "the | of" is 22 + 14 + 6 = 42 and "and | as" is 8 + 14 + 6 = 28.
    EXPECT_EQ(penalty(u"said", u"than"), 28);
    EXPECT_EQ(penalty(u"the", u"house"), 36);
    EXPECT_EQ(penalty(u"the", u"of"), 42);
    EXPECT_EQ(penalty(u"The,", u"house"), 4); // a comma wins before the weak word counts
    EXPECT_EQ(penalty(u"said", u"as"), 14);   // a conjunction that is also a glue word
    EXPECT_EQ(penalty(u"And,", u"as"), 4);
    EXPECT_EQ(penalty(u"and", u"as"), 28); // and after a weak word
    EXPECT_EQ(penalty(u"end.", u"the"), 0);
    // The stop of an abbreviation earns no free break, so this costs the same as a plain one.
    EXPECT_EQ(penalty(u"Mr.", u"Smith"), 22);
}

TEST(Fitting, LayoutLinesKeepsTheFirstOfEqualCost)
{
    // "aa bb cc" in two lines of at most 5: "aa" | "bb cc" and "aa bb" | "cc" both spread 3.
    const Lines words = tokenize(u"aa bb cc");
    // The small addition to the limit keeps a line of exactly five units from being refused
    // through rounding.
    const auto layout = layoutLines(0, 2, words, words.size(), chars(5, 2), 5 + 1e-9);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->lines, (Lines{u"aa", u"bb cc"}));
    EXPECT_DOUBLE_EQ(layout->cost, 0.6 * 3);
}

TEST(Fitting, LayoutLinesRewardsPunctuationAndAvoidsWeakLineEnds)
{
    const Lines words = tokenize(u"one two, three four");
    const auto layout = layoutLines(0, 2, words, words.size(), chars(40, 2), 40 + 1e-9);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->lines, (Lines{u"one two,", u"three four"}));
    // The lines are 8 and 10 units long, a spread of 2, and the comma at the first line end takes
    // off 6: 1.2 - 6 = -4.8. A cost may therefore be negative.
    EXPECT_DOUBLE_EQ(layout->cost, 0.6 * 2 - 6);

    // The even "aa the" | "bbb cc" ends on a weak word (9); the two layouts of spread 4 (4.8) tie
    // and the first found wins.
    const Lines weak = tokenize(u"aa the bbb cc");
    const auto avoided = layoutLines(0, 2, weak, weak.size(), chars(10, 2), 10 + 1e-9);
    ASSERT_TRUE(avoided);
    EXPECT_EQ(avoided->lines, (Lines{u"aa", u"the bbb cc"}));
    // The lines are 2 and 10 units long, so the spread costs 0.6 * 8 = 4.8, less than the 9 for
    // ending the even layout on "the".
    EXPECT_DOUBLE_EQ(avoided->cost, 0.6 * 8);

    // With a limit of 3 each word fits alone, but no two fit together, so four words cannot go
    // into two lines.
    EXPECT_FALSE(layoutLines(0, 2, weak, weak.size(), chars(3, 2), 3 + 1e-9));
    EXPECT_FALSE(layoutLines(0, 6, weak, weak.size(), chars(40, 6), 40 + 1e-9)); // fewer words than lines
    EXPECT_FALSE(layoutLines(0, 0, weak, weak.size(), chars(40, 6), 40 + 1e-9));
    // The count of 9 exceeds the four words in the list, and the call must answer with no layout
    // instead of reading beyond them.
    EXPECT_FALSE(layoutLines(3, 1, weak, 9, chars(40, 6), 40 + 1e-9)); // past the list
}

TEST(Fitting, BestWrapAndItsGreedyFallback)
{
    const auto fitsOne = bestWrap(u"Come here.", chars(37, 2));
    EXPECT_EQ(fitsOne.lines, (Lines{u"Come here."}));
    EXPECT_EQ(fitsOne.cost, 0);

    // The text is 45 units, too long for one line of 37. Breaking after the comma gives lines of
    // 15 and 29, which cost 0.6 * 14 - 6 = 2.4, so the even break at 0 wins in spite of the
    // punctuation bonus.
    const auto two = bestWrap(u"I need you now, before the night falls on us.", chars(37, 2));
    EXPECT_EQ(two.lines, (Lines{u"I need you now, before", u"the night falls on us."}));
    EXPECT_DOUBLE_EQ(two.cost, 6); // one extra line, two lines of 22

    // Three lines are needed but only two allowed: no layout, and the greedy lines come back.
    const std::u16string longer = u"one two three four five six seven eight nine ten";
    // The ten words take 48 units, more than two lines of 20 can hold. A failed wrap is told by
    // the empty lines together with the cost of 1e9.
    const auto none = bestWrap(longer, chars(20, 2));
    EXPECT_FALSE(none.lines);
    EXPECT_EQ(none.cost, 1e9);
    EXPECT_EQ(wrapTitle(longer, chars(20, 2)), greedyWrap(longer, 20, chars(20, 2).width));
    EXPECT_FALSE(bestWrap(u"one two three", chars(5, 1)).lines);
}

TEST(Fitting, GreedyWrapNeverDropsText)
{
    const auto width = chars(10, 1).width;
    EXPECT_EQ(greedyWrap(u"a b c", 10, width), (Lines{u"a b c"}));
    // A word wider than the limit gets a line of its own and overflows, while "long words" is
    // exactly 10 units and still fits.
    EXPECT_EQ(greedyWrap(u"tiny extraordinarily long words", 10, width),
              (Lines{u"tiny", u"extraordinarily", u"long words"}));
    EXPECT_EQ(greedyWrap(u"  a   b ", 10, width), (Lines{u"a b"}));
    // Text with no words comes back unchanged as a single line, so the result is never an empty
    // list here.
    EXPECT_EQ(greedyWrap(u"   ", 10, width), (Lines{u"   "}));
    EXPECT_EQ(greedyWrap(u"", 10, width), (Lines{u""}));
    EXPECT_EQ(greedyWrap(u"tab\tstays", 3, width), (Lines{u"tab\tstays"})); // only U+0020 cuts
}

TEST(Fitting, SplitIntoTitlesPrefersSentenceEnds)
{
    const auto context = chars(37, 2);
    EXPECT_TRUE(splitIntoTitles(u"", context).empty());
    EXPECT_TRUE(splitIntoTitles(u" \n\t", context).empty());
    // By the costs in reference, one title is 10 + 4 for the sentence end inside it, 14 in all,
    // while two titles would start at 10 each. Short sentences therefore stay together.
    EXPECT_EQ(splitIntoTitles(u"Come here. I need you now.", context), (Lines{u"Come here. I need you now."}));
    // The sentences are 29 and 45 units, 75 with the space between them, one more than the 2 * 37
    // = 74 a title can hold. A cut is forced, and it falls at the sentence end, where breaking is
    // free.
    EXPECT_EQ(splitIntoTitles(u"Come here at once, my friend. I need you now, before the night falls on us.", context),
              (Lines{u"Come here at once, my friend.", u"I need you now, before the night falls on us."}));
}

TEST(Fitting, SplitIntoTitlesPrefersTheShorterLastTitleOnEqualCost)
{
    // Four equal words in one-line titles of two words at most: "w w" | "w w" and nothing else
    // ties; with five words "w" | "w w" | "w w" and "w w" | "w w" | "w" tie, and the shorter last
    // title wins.
    const auto context = MeasureContext(74, 5, 1, MeasureContext::noTitleCap,
                                        [](std::u16string_view s) { return static_cast<double>(s.size()); });
    // A title of two words is exactly 5 units wide, so five words need three titles, and the
    // single word may stand in any of three places.
    EXPECT_EQ(splitIntoTitles(u"ab ab ab ab ab", context), (Lines{u"ab ab", u"ab ab", u"ab"}));
}

TEST(Fitting, SpeechWithAWordWiderThanATitleStaysWhole)
{
    const std::u16string speech = u"Short words here, and then Supercalifragilisticexpialidocious too.";
    const auto context = chars(10, 2);
    // The long word has 34 letters against the 2 * 10 = 20 units of a title. No cutting can place
    // it, so the whole speech comes back, not just the part around the word.
    EXPECT_EQ(splitIntoTitles(speech, context), (Lines{speech}));
    // maxTitleChars below the length of one word has the same effect.
    EXPECT_EQ(splitIntoTitles(u"Go now. Leave us.", chars(37, 2, 3)), (Lines{u"Go now. Leave us."}));
}

TEST(Fitting, TitleCapHoldsOnARealSpeech)
{
    const std::u16string speech =
        u"To be, or not to be, that is the question: whether 'tis nobler in the mind to suffer the slings and "
        u"arrows of outrageous fortune, or to take arms against a sea of troubles and by opposing end them.";
    const auto titles = splitIntoTitles(speech, chars(37, 2, 40));
    // The speech is 197 units long, and four titles of 40 with three joining spaces would cover
    // 163, so a fifth title is unavoidable.
    EXPECT_GT(titles.size(), 4u);
    std::u16string joined;
    for (const auto& t : titles) {
        EXPECT_LE(t.size(), 40u) << utf8(t);
        // Joining the titles with single spaces must give back the speech, which shows that no
        // word was lost, repeated or moved.
        joined += (joined.empty() ? u"" : u" ") + t;
    }
    EXPECT_EQ(joined, speech);
}

TEST(Fitting, MakeTitlesCollapsesWhiteSpaceAndKeepsTheSpeaker)
{
    const std::vector<SpeechBlock> blocks = {
        {u"ACT I", u"Scene 1", u"ANNA", u"  Come\n here.\t I need\u00A0you now.  "},
        {u"ACT I", u"Scene 1", u"BEN", u" \n "},
    };
    // Tabs, line feeds and the no-break space all become single spaces, and the second block,
    // which is blank, yields no title.
    const auto titles = makeTitles(blocks, chars(37, 2));
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0], (Title{u"ACT I", u"Scene 1", u"ANNA", {u"Come here. I need you now."}}));
}

TEST(Fitting, OverflowingTitlesReportsTooManyLinesAndTooWideLines)
{
    const std::vector<Title> titles = {
        {u"", u"", u"A", {u"one", u"two", u"three"}},
        {u"", u"", u"A", {}},
        {u"", u"", u"A", {u"fits"}},
        {u"", u"", u"A", {u"this line is too wide"}},
    };
    // The result holds indexes into the list: 0 for three lines where two are allowed, 3 for a
    // line of 21 units against 10. A title without lines is not reported.
    EXPECT_EQ(overflowingTitles(titles, chars(10, 2)), (std::vector<size_t>{0, 3}));
}

TEST(Fitting, ManyLinesAndALongSpeechFinish)
{
    // 150 words, up to 8 lines: the search must stay cheap whether a layout exists or not.
    std::u16string speech;
    const std::u16string vocabulary[] = {u"the", u"night,", u"falls", u"on", u"us.", u"and", u"we", u"wait"};
    // The index formula mixes the words without a random generator, so the speech is the same on
    // each run: 658 code units in all.
    for (int i = 0; i < 150; ++i) speech += (i ? u" " : u"") + vocabulary[(i * 7 + i / 3) % 8];
    // Eight lines of 42 with seven spaces lost at the breaks cover 343 units at most, far below
    // 658.
    const auto lines = wrapTitle(speech, chars(42, 8));
    EXPECT_GT(lines.size(), 8u); // nothing fits eight lines: greedy fallback
    // Just wide enough that seven lines cannot hold it.
    const auto roomy = bestWrap(speech, chars(static_cast<int64_t>(speech.size() / 8 + 6), 8));
    ASSERT_TRUE(roomy.lines);
    EXPECT_EQ(roomy.lines->size(), 8u);
    const auto titles = splitIntoTitles(speech, chars(42, 8));
    EXPECT_GT(titles.size(), 1u);
    for (const auto& t : titles) EXPECT_TRUE(bestWrap(t, chars(42, 8)).lines) << utf8(t);
}

// A plain transcription of the full, unpruned enumeration and of the cutting without caches: the
// optimised search must give exactly the same lines and costs.
namespace reference {

// Entries are lower case and bare, because score lower-cases a word and strips commas and stops
// before looking it up.
const std::unordered_set<std::u16string> weak = {
    u"a",   u"an",  u"the", u"of",   u"to",   u"in",    u"on",   u"at",    u"and",   u"but",  u"or",
    u"for", u"with", u"that", u"i",  u"my",   u"your",  u"his",  u"her",   u"is",    u"are",  u"was",
    u"were", u"be", u"not", u"by",   u"as",   u"if",    u"we",   u"you",   u"he",    u"she",  u"it",
    u"our", u"their", u"this", u"these", u"those", u"from", u"than", u"so", u"no"};

// Joins words a up to but not including b. Each word carries its own trailing white space, so
// plain concatenation restores the text and the trim affects the end alone.
std::u16string run(const Lines& words, size_t a, size_t b)
{
    std::u16string s;
    for (size_t i = a; i < b; ++i) s += words[i];
    return text::rightTrim(s);
}

// Tries each way to cut a stretch of words into k lines that fit, and scores a layout when its
// last line is placed. It keeps references to the words and the context, so both must outlive it.
struct Search {
    const Lines& words;
    size_t count;
    const MeasureContext& context;
    double limit;
    // The exclusive end index of each line on the current path. Every push in enumerate is matched
    // by a pop, so sibling branches start from the same state.
    std::vector<size_t> ends;
    std::optional<LineLayout> best;

    void score(size_t start)
    {
        int64_t longest = -1, shortest = INT64_MAX, terms = 0;
        Lines lines;
        size_t a = start;
        for (size_t i = 0; i < ends.size(); ++i) {
            lines.push_back(run(words, a, ends[i]));
            // The spread is taken from lengths in code units, whereas the limit is checked against
            // the measured width. The two differ under proportional.
            const auto len = static_cast<int64_t>(lines.back().size());
            longest = std::max(longest, len);
            shortest = std::min(shortest, len);
            // The last line's ending is not judged, since it is no break. With k = 1 the cost is
            // therefore 0.
            if (i + 1 < ends.size()) {
                const std::u16string last = text::trim(words[ends[i] - 1]);
                if (endsInPunctuation(last)) terms -= 6;
                // The bonus and the charge can both apply: a line ending in "the," gives -6 + 9 =
                // 3.
                if (weak.contains(trimCharacters(text::lower(last), u",."))) terms += 9;
            }
            a = ends[i];
        }
        const double cost = 0.6 * static_cast<double>(longest - shortest) + static_cast<double>(terms);
        // The strict comparison keeps the first of equal layouts. Enumeration starts with the
        // shortest first line, so that order is part of the expected result.
        if (!best || cost < best->cost) best = LineLayout{lines, cost};
    }

    // Places the line starting at word a, with k lines still to fill including this one; start is
    // passed along unchanged for score.
    void enumerate(size_t start, size_t a, size_t k)
    {
        if (k == 1) {
            // Written as a negated comparison so that a NaN width counts as not fitting.
            if (!(context.width(run(words, a, count)) <= limit)) return;
            ends.push_back(count);
            score(start);
            ends.pop_back();
            return;
        }
        // Leaves at least one word for each remaining line: with four words, a = 0 and k = 2, the
        // end o runs from 1 to 3.
        for (size_t o = a + 1; o + k <= count + 1; ++o) {
            // Adding words is taken to make a line no narrower, so once one end is too wide the
            // later ones are skipped.
            if (!(context.width(run(words, a, o)) <= limit)) break;
            ends.push_back(o);
            enumerate(start, o, k - 1);
            ends.pop_back();
        }
    }
};

std::optional<LineLayout> layoutLines(size_t start, size_t k, const Lines& words, size_t count,
                                      const MeasureContext& context, double limit)
{
    // The test of start against count has to come before the subtraction, which would wrap around
    // on unsigned values.
    if (k == 0 || start >= count || count - start < k) return std::nullopt;
    Search search{words, count, context, limit, {}, {}};
    search.enumerate(start, start, k);
    return search.best;
}

// Finds the cheapest cutting by dynamic programming over prefixes: best[d] is the lowest cost of
// the first d words and from[d] is where the last title of that cutting begins.
Lines splitIntoTitles(std::u16string_view text, const MeasureContext& context)
{
    const double L = static_cast<double>(context.maxLines);
    // Scales the length thresholds below to the size of a title: two lines of 37 give s = 1, four
    // lines of 42 give 168 / 74, about 2.27.
    const double s = static_cast<double>(context.nominalChars) * L / 74;
    const Lines words = tokenize(text);
    const size_t n = words.size();
    if (n == 0) return {};
    // A prefix that cannot be cut keeps 1e12 and a start of 0. Any cost added to 1e12 is not below
    // 1e12, so later prefixes stay uncut too, and the walk back at the end yields the whole speech
    // as one title.
    std::vector<double> best(n + 1, 1e12);
    std::vector<size_t> from(n + 1, 0);
    best[0] = 0;
    for (size_t d = 1; d <= n; ++d) {
        // Counts a down from d - 1 to 0, trying the shortest last title first. The test before the
        // decrement avoids wrapping below zero.
        for (size_t a = d; a-- > 0;) {
            const std::u16string T = run(words, a, d);
            const auto P = static_cast<double>(T.size());
            const double w = context.width(T);
            // Moving a further back makes the title longer still, so the first one that exceeds
            // the total width or the cap ends the loop.
            if (!(w <= L * context.maxWidth + 1e-9) || static_cast<int64_t>(T.size()) > context.maxTitleChars) break;
            double cost;
            if (w <= context.maxWidth + 1e-9) {
                cost = 10;
            } else {
                std::optional<double> found;
                // Takes the smallest line count that has a layout, even if a larger one would cost
                // less. An even two-line title costs (6 + 0) * 0.3 + 10 = 11.8.
                for (size_t k = 2; static_cast<int64_t>(k) <= context.maxLines && k <= d - a; ++k) {
                    // The qualification is needed: the MeasureContext argument would otherwise
                    // also bring in the engine's function of the same name.
                    if (auto layout = reference::layoutLines(a, k, words, d, context, context.maxWidth + 1e-9)) {
                        found = (static_cast<double>(k - 1) * 6 + layout->cost) * 0.3 + 10;
                        break;
                    }
                }
                if (!found) continue;
                cost = *found;
            }
            // A break is charged to the title before it, and the end of the speech is no break.
            if (d < n) cost += breakPenalty(words, d);
            size_t inner = 0, lastEnd = 0;
            // Counts sentence ends before the last word of the title and remembers the latest. The
            // comma joins both updates under the one condition.
            for (size_t i = a; i + 1 < d; ++i)
                if (endsSentence(words[i])) ++inner, lastEnd = i;
            cost += 4 * static_cast<double>(inner);
            if (inner > 0 && P > 56 * s) cost += 6;
            // A title that is exactly one whole sentence may be short at no charge. With s = 1,
            // "Come here." is 10 units and free as a unit, while a fragment of that length costs
            // (20 - 10) * 0.8 = 8.
            const bool unit = inner == 0 && (a == 0 || endsSentence(words[a - 1])) &&
                              (d == n || endsSentence(words[d - 1]));
            if (P < 20 * s && !unit) cost += (20 * s - P) * 0.8;
            // The charge grows with the excess: at s = 1 a title of 70 units costs (70 - 62) * 0.4
            // = 3.2 more.
            if (P > 62 * s) cost += (P - 62 * s) * 0.4;
            // Discourages a long final title that ends in a short sentence: at s = 1, a title of
            // 60 units whose last sentence takes 20 costs 14 more, which favours giving that
            // sentence its own title.
            if (d == n && endsSentence(words[d - 1]) && inner > 0 && P > 45 * s) {
                size_t after = 0;
                for (size_t i = lastEnd + 1; i < d; ++i) after += words[i].size();
                if (static_cast<double>(after) <= 30 * s) cost += 14;
            }
            // Strictly less, so on a tie the larger a found first stays, which means the shorter
            // last title.
            if (best[a] + cost < best[d]) {
                best[d] = best[a] + cost;
                from[d] = a;
            }
        }
    }
    Lines titles;
    // Follows the starts back from the end, inserting at the front to restore reading order. Each
    // from[d] is below d, so the walk reaches 0.
    for (size_t d = n; d > 0; d = from[d]) titles.insert(titles.begin(), run(words, from[d], d));
    return titles;
}

} // namespace reference

namespace {

// Speeches from a vocabulary rich in what the costs look at: punctuation, weak and glue words,
// conjunctions, abbreviations, closing quotes, em dashes and odd spacing.
std::u16string randomSpeech(std::mt19937& random, size_t words)
{
    static const std::u16string vocabulary[] = {
        u"the",    u"of",      u"to",      u"and",      u"night,",   u"falls",     u"on",      u"us.",
        u"we",     u"wait;",   u"Mr.",     u"Smith",    u"because",  u"than",      u"darkness", u"comes",
        u"home?",  u"done,\u201D", u"yes\u2014no", u"A.", u"extraordinary", u"it", u"is",   u"so",
        u"quiet\u2026", u"I",  u"said:",   u"(aside)",  u"\u00E9t\u00E9", u"remembering", u"O!", u"well,"};
    std::uniform_int_distribution<size_t> pick(0, std::size(vocabulary) - 1);
    std::uniform_int_distribution<int> space(0, 9);
    std::u16string speech;
    for (size_t i = 0; i < words; ++i) {
        // About one gap in ten is two spaces wide, which exercises the white space kept inside a
        // line.
        if (i) speech += space(random) == 0 ? u"  " : u" ";
        speech += vocabulary[pick(random)];
    }
    return speech;
}

// A proportional width: narrow and wide letters, so widths and lengths disagree.
double proportional(std::u16string_view s)
{
    double w = 0;
    // For example "will" measures 1.5 + 3 * 0.5 = 3 with four letters, and "mm" also measures 3
    // with two.
    for (char16_t c : s) w += (c == u'i' || c == u'l' || c == u'.' || c == u',' || c == u' ') ? 0.5 : (c == u'm' || c == u'w') ? 1.5 : 1.0;
    return w;
}

} // namespace

TEST(Fitting, PrunedLayoutMatchesTheFullSearch)
{
    // The fixed seed makes a failure repeatable with one standard library. The distributions may
    // draw different values with another, so no test here relies on a particular speech.
    std::mt19937 random(20240611);
    int compared = 0, found = 0;
    for (int round = 0; round < 400; ++round) {
        const auto perLine = std::uniform_int_distribution<int64_t>(8, 40)(random);
        const auto lines = std::uniform_int_distribution<int64_t>(2, 6)(random);
        const bool byLetters = round % 2 == 0;
        const MeasureContext context = byLetters ? chars(perLine, lines)
                                                 : MeasureContext(perLine, static_cast<double>(perLine), lines,
                                                                  MeasureContext::noTitleCap, proportional);
        const Lines words = tokenize(randomSpeech(random, std::uniform_int_distribution<size_t>(1, 22)(random)));
        // Needs a non-empty word list, which holds because at least one word is drawn and no
        // vocabulary entry is blank.
        const size_t start = std::uniform_int_distribution<size_t>(0, words.size() - 1)(random);
        const size_t count = std::uniform_int_distribution<size_t>(start + 1, words.size())(random);
        for (size_t k = 1; k <= static_cast<size_t>(lines); ++k) {
            const double limit = context.maxWidth + 1e-9;
            const auto expected = reference::layoutLines(start, k, words, count, context, limit);
            const auto actual = lumetra::layoutLines(start, k, words, count, context, limit);
            ASSERT_EQ(actual, expected) << "round " << round << " k " << k;
            ++compared;
            found += expected ? 1 : 0;
        }
    }
    // Two empty results also compare equal, so this guards against a run in which hardly any
    // layout existed.
    EXPECT_GT(found, compared / 4); // the comparison covered plenty of real layouts
}

TEST(Fitting, SplitIntoTitlesMatchesTheUncachedCutting)
{
    std::mt19937 random(7);
    for (int round = 0; round < 80; ++round) {
        const auto perLine = std::uniform_int_distribution<int64_t>(12, 42)(random);
        const auto lines = std::uniform_int_distribution<int64_t>(1, 4)(random);
        // The cap follows the round modulo 3 and the width function modulo 2, so six rounds cover
        // each pairing of the two.
        const int64_t cap = round % 3 == 0 ? std::uniform_int_distribution<int64_t>(10, 80)(random)
                                           : MeasureContext::noTitleCap;
        const MeasureContext context = round % 2 == 0
                                           ? chars(perLine, lines, cap)
                                           : MeasureContext(perLine, static_cast<double>(perLine), lines, cap, proportional);
        const std::u16string speech = randomSpeech(random, std::uniform_int_distribution<size_t>(1, 35)(random));
        ASSERT_EQ(splitIntoTitles(speech, context), reference::splitIntoTitles(speech, context))
            << "round " << round << ": " << utf8(speech);
    }
}

// makeTitles measures through one memo per speech: the same titles as cutting and wrapping
// apart, with no string of a speech measured twice.
TEST(Fitting, MakeTitlesMeasuresEachStringOncePerSpeech)
{
    std::mt19937 random(11);
    for (int round = 0; round < 30; ++round) {
        const auto perLine = std::uniform_int_distribution<int64_t>(12, 42)(random);
        const auto lines = std::uniform_int_distribution<int64_t>(1, 4)(random);
        std::unordered_set<std::u16string> measured;
        bool twice = false;
        const MeasureContext counting(perLine, static_cast<double>(perLine), lines, MeasureContext::noTitleCap,
                                      [&](std::u16string_view s) {
                                          // emplace reports false for a string already in the set.
                                          // The set is new in each round, and a round has one
                                          // speech, so a repeat means a repeat within that speech.
                                          twice = twice || !measured.emplace(s).second;
                                          return proportional(s);
                                      });
        const MeasureContext plain(perLine, static_cast<double>(perLine), lines, MeasureContext::noTitleCap, proportional);
        // White space as makeTitles leaves it, so that cutting the text apart sees the same text.
        std::u16string speech;
        // Trimming each word and joining with single spaces also puts a space after an em dash
        // inside a word, since tokenize cuts there.
        for (const auto& word : tokenize(randomSpeech(random, std::uniform_int_distribution<size_t>(1, 35)(random))))
            speech += (speech.empty() ? u"" : u" ") + std::u16string(text::trimView(word));
        const SpeechBlock block{u"I", u"1", u"ANNA", speech};

        std::vector<Title> expected;
        for (const auto& piece : splitIntoTitles(block.text, plain))
            expected.push_back(Title{block.act, block.scene, block.who, wrapTitle(piece, plain)});
        ASSERT_EQ(makeTitles({block}, counting), expected) << "round " << round << ": " << utf8(block.text);
        EXPECT_FALSE(twice) << "round " << round;
    }
}

// A width function that prepares texts measures every candidate line as a range of the speech:
// the same titles and lines as measuring the strings, with no string measured by the cutting.
// Widths of wrongly placed ranges would differ, since the proportional width tells letters apart.
TEST(Fitting, PreparedTextsMeasureTheSameRangesAsStrings)
{
    std::mt19937 random(31);
    for (int round = 0; round < 60; ++round) {
        const auto perLine = std::uniform_int_distribution<int64_t>(12, 42)(random);
        const auto lines = std::uniform_int_distribution<int64_t>(1, 4)(random);
        int strings = 0;
        // Pairs a function that measures strings, counted here, with one that prepares a text and
        // returns a function measuring ranges of it.
        PreparableWidth preparable{[&strings](std::u16string_view s) {
                                       ++strings;
                                       return proportional(s);
                                   },
                                   [](std::u16string_view text) -> RangeWidthFunction {
                                       // The returned function owns a copy of the text, so it
                                       // stays valid after the view it was made from is gone.
                                       return [text = std::u16string(text)](size_t begin, size_t end) {
                                           // EXPECT is used because the ASSERT macros return
                                           // without a value, which a function returning double
                                           // does not allow.
                                           EXPECT_LE(begin, end);
                                           EXPECT_LE(end, text.size());
                                           return proportional(std::u16string_view(text).substr(begin, end - begin));
                                       };
                                   }};
        const MeasureContext prepared(perLine, static_cast<double>(perLine), lines, MeasureContext::noTitleCap,
                                      std::move(preparable));
        const MeasureContext plain(perLine, static_cast<double>(perLine), lines, MeasureContext::noTitleCap, proportional);
        // Leading spaces shift the words away from offset 0, so ranges counted from the first word
        // instead of from the start of the text would give wrong widths.
        const std::u16string padding = round % 3 == 0 ? u"  " : u"";
        const std::u16string speech =
            padding + randomSpeech(random, std::uniform_int_distribution<size_t>(1, 35)(random)) + padding;

        ASSERT_EQ(splitIntoTitles(speech, prepared), splitIntoTitles(speech, plain)) << "round " << round;
        // Checked straight after the cutting, before the calls below can add to the counter. The
        // plain context does not touch it.
        EXPECT_EQ(strings, 0) << "round " << round;
        const SpeechBlock block{u"I", u"1", u"ANNA", speech};
        ASSERT_EQ(makeTitles({block}, prepared), makeTitles({block}, plain)) << "round " << round;
        ASSERT_EQ(bestWrap(speech, prepared), bestWrap(speech, plain)) << "round " << round;
        ASSERT_EQ(wrapTitle(speech, prepared), wrapTitle(speech, plain)) << "round " << round;
        const Lines words = tokenize(speech);
        const size_t start = std::uniform_int_distribution<size_t>(0, words.size() - 1)(random);
        for (size_t k = 1; k <= 3; ++k)
            ASSERT_EQ(layoutLines(start, k, words, words.size(), prepared, prepared.maxWidth + 1e-9),
                      layoutLines(start, k, words, words.size(), plain, plain.maxWidth + 1e-9))
                << "round " << round;
    }
}

// A whole play cut as the import cuts it, every speech through one thread's words and prepared
// widths, against the plain cutting: the same titles, speech after speech, whatever was learnt
// from the speeches before.
TEST(Fitting, MakeTitlesOfAWholePlayMatchTheUncachedCutting)
{
    const std::u16string corpus = utf16(lumetra::testing::readFile(LUMETRA_CORPUS "/shakespeare-excerpts.txt"));
    // The corpus writes "Name:" on a line of its own, the speech on the lines below.
    std::vector<SpeechBlock> blocks;
    bool inSpeech = false;
    // Splits the corpus with a single flag: a blank line ends a speech, a line ending in a colon
    // outside a speech names the next speaker, and such a line inside a speech is ordinary text.
    for (const auto& line : script::scriptLines(corpus)) {
        if (text::isBlank(line)) {
            inSpeech = false;
        } else if (!inSpeech && line.back() == u':') {
            // Stops at the next speaker's name and not at the 600th block itself, so that block
            // still receives its full text.
            if (blocks.size() == 600) break;
            blocks.push_back({u"I", u"1", line.substr(0, line.size() - 1), {}});
            inSpeech = true;
        } else if (inSpeech) {
            blocks.back().text += (blocks.back().text.empty() ? u"" : u"\n") + line;
        }
    }
    ASSERT_EQ(blocks.size(), 600u);
    PreparableWidth preparable{proportional, [](std::u16string_view text) -> RangeWidthFunction {
                                   return [text = std::u16string(text)](size_t begin, size_t end) {
                                       return proportional(std::u16string_view(text).substr(begin, end - begin));
                                   };
                               }};
    const MeasureContext context(36, 36.0, 2, MeasureContext::noTitleCap, std::move(preparable));
    const std::vector<Title> titles = makeTitles(blocks, context);
    size_t next = 0;
    for (const auto& block : blocks) {
        // White space is collapsed first because makeTitles does so, and the line feeds put
        // between corpus lines would otherwise remain in the expected titles.
        for (const auto& expected : reference::splitIntoTitles(text::collapseWhiteSpace(block.text), context)) {
            // Ends the test before titles[next] could be read beyond the list, while the checks
            // below let it continue.
            ASSERT_LT(next, titles.size());
            // Compares the words of each title and not where its lines break, since the reference
            // cutting returns unwrapped text.
            EXPECT_EQ(utf8(text::join(titles[next].lines, u" ")), utf8(expected)) << "title " << next;
            EXPECT_EQ(titles[next].who, block.who);
            ++next;
        }
    }
    EXPECT_EQ(next, titles.size());
}


// A speech many windows long is cut window by window, each title handed over once settled: the
// same titles as the cutting of the whole speech at once, measured by strings or as prepared
// ranges of each window.
TEST(Fitting, ALongSpeechIsCutWindowByWindowAsAWhole)
{
    std::mt19937 random(5);
    PreparableWidth preparable{proportional, [](std::u16string_view text) -> RangeWidthFunction {
                                   return [text = std::u16string(text)](size_t begin, size_t end) {
                                       return proportional(std::u16string_view(text).substr(begin, end - begin));
                                   };
                               }};
    const MeasureContext prepared(36, 36.0, 2, MeasureContext::noTitleCap, std::move(preparable));
    // Covers counting by code units, a cap of 50 units with four lines, and prepared ranges, all
    // against the same kind of long speech.
    for (const MeasureContext& context : {chars(37, 2), chars(20, 4, 50), prepared}) {
        const std::u16string speech = randomSpeech(random, 6000); // some 40,000 code units: windows of 16,384
        EXPECT_EQ(splitIntoTitles(speech, context), reference::splitIntoTitles(speech, context));
        // makeTitles cuts the speech with its white space collapsed.
        const Lines expected = reference::splitIntoTitles(text::collapseWhiteSpace(speech), context);
        ASSERT_GT(expected.size(), 500u);
        size_t next = 0;
        // The visitor returns true to go on, and forEachTitle returns true when it was not
        // stopped. In a speech that can be cut, no title may replace earlier ones.
        const bool whole = forEachTitle(speech, context, [&](Lines&& lines, bool replacesEarlier) {
            EXPECT_FALSE(replacesEarlier);
            EXPECT_LT(next, expected.size());
            // The check above records a failure without leaving the visitor, so the index needs
            // its own guard.
            if (next < expected.size()) {
                EXPECT_EQ(lines, wrapTitle(expected[next], context)) << "title " << next;
            }
            ++next;
            return true;
        });
        EXPECT_TRUE(whole);
        EXPECT_EQ(next, expected.size());
    }
}

// A word no title holds far into a long speech makes the whole speech one title, in place of the
// titles handed over before it; the cutting stops when asked, by the visitor or by the flag.
TEST(Fitting, ALongSpeechEndsAsOneTitleOrWhenStopped)
{
    std::mt19937 random(9);
    const MeasureContext context = chars(37, 2);
    // The run of 80 letters exceeds the 2 * 37 = 74 units of a title, and it comes after thousands
    // of words, when titles have already been handed over.
    const std::u16string speech =
        randomSpeech(random, 12000) + u" " + std::u16string(80, u'x') + u" " + randomSpeech(random, 20);
    size_t handed = 0;
    Lines last;
    EXPECT_TRUE(forEachTitle(speech, context, [&](Lines&& lines, bool replacesEarlier) {
        // A replacing title voids the ones before it, so the count restarts at 1, as a caller
        // collecting titles would clear its list.
        handed = replacesEarlier ? 1 : handed + 1;
        last = std::move(lines);
        return true;
    }));
    EXPECT_EQ(handed, 1u);
    EXPECT_EQ(last, greedyWrap(speech, 37, context.width));
    EXPECT_EQ(splitIntoTitles(speech, context), Lines{speech});

    size_t seen = 0;
    // The tenth call returns false, and a count of exactly 10 shows that the visitor is not called
    // again after that.
    EXPECT_FALSE(forEachTitle(speech, context, [&](Lines&&, bool) { return ++seen < 10; }));
    EXPECT_EQ(seen, 10u);
    std::atomic<bool> stop{true};
    seen = 0;
    // The visitor would always ask to continue, so the false result comes from the flag. It is set
    // before the start, hence not a single title is handed over.
    EXPECT_FALSE(forEachTitle(randomSpeech(random, 12000), context, [&](Lines&&, bool) { return ++seen > 0; }, &stop));
    EXPECT_EQ(seen, 0u);
}

