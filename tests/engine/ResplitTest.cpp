/*
 * Checks how one text is divided over titles by weight and how the speeches of an aligned script
 * end up in the titles that show them. Division is tested from two sides: hand-written cases fix
 * the expected pieces, and a slow dynamic program, referenceDivision, supplies the answer for
 * random texts, while a very long text is checked by properties and by memory. Alignment is tested
 * the same way: each case runs through the whole-script call and through the streamed one, and the
 * two must agree. The last test feeds a hand-built alignment straight to placeAlignedTexts, to
 * count how many texts are read and how many titles are visited.
 */
#include "engine/Resplit.h"

#include "engine/Fitting.h"
#include "engine/Text.h"
#include "tests/support/PeakMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace lumetra;

namespace {

using Pieces = std::vector<std::u16string>;
using Weights = std::vector<int64_t>;

// The division written out as stated, with a full search over the predecessors of every cut.
Pieces referenceDivision(const std::vector<std::u16string>& words, const Weights& weights)
{
    // Needs at least two weights and at least as many words as weights. These are unsigned sizes,
    // so N - 1, N - 2 and W - N would wrap for smaller input.
    const size_t W = words.size(), N = weights.size();
    std::vector<double> e(W), penalty(W);
    std::u16string prefix;
    for (size_t j = 0; j < W; ++j) {
        if (j) prefix += u' ';
        prefix += words[j];
        // The end of word j in graphemes, counting the single spaces before it but not the one
        // after it.
        e[j] = static_cast<double>(text::graphemeCount(prefix));
        const auto& w = words[j];
        // The first match wins, so the order matters: a weak word with a comma costs 4, not 14,
        // because its punctuation is seen first.
        if (endsSentence(w)) penalty[j] = 0;
        else if (text::endsWith(w, u";") || text::endsWith(w, u":") || text::endsWith(w, u"\u2014") ||
                 text::endsWith(w, u"\u2013"))
            penalty[j] = 2;
        else if (text::endsWith(w, u",")) penalty[j] = 4;
        else if (isWeakWord(text::lower(w))) penalty[j] = 14;
        else penalty[j] = 8;
    }
    const double L = e[W - 1];
    double Q = 0;
    // Weights below 1 count as 1 here and in the running sum below. Both must clamp alike, or the
    // targets would no longer be shares of the whole length.
    for (auto w : weights) Q += static_cast<double>(std::max<int64_t>(w, 1));
    const double s = std::max(1.0, L / static_cast<double>(N));
    // B[k][j] is the least cost of the first k + 1 cuts with cut k after word j, and from[k][j] is
    // where cut k - 1 then lies.
    std::vector<std::vector<double>> B(N - 1, std::vector<double>(W, 0));
    std::vector<std::vector<size_t>> from(N - 1, std::vector<size_t>(W, 0));
    double sum = 0;
    for (size_t k = 0; k + 1 < N; ++k) {
        sum += static_cast<double>(std::max<int64_t>(weights[k], 1));
        const double t = sum / Q * L;
        // Cut k has k cuts before it and N - 1 - k pieces after it, each needing a word, which
        // bounds j on both sides. With 4 words and 3 pieces, cut 0 may follow word 0 or 1 and cut
        // 1 word 1 or 2.
        for (size_t j = k; j <= W - N + k; ++j) {
            // Missing the target by one average piece costs 30, more than the worst break. "Come
            // here, my friend and sit" in two equal parts has L = 28 and t = s = 14: a cut after
            // "here," costs 4 + 30 * 4 / 14 = 12.6, one after the weak "my" 14 + 30 * 1 / 14 =
            // 16.1, so the comma wins.
            const double c = penalty[j] + 30 * std::abs(e[j] - t) / s;
            if (k == 0) {
                B[k][j] = c;
                continue;
            }
            size_t best = k - 1;
            for (size_t p = k - 1; p <= j - 1; ++p)
                if (B[k - 1][p] < B[k - 1][best]) best = p;
            B[k][j] = c + B[k - 1][best];
            from[k][j] = best;
        }
    }
    std::vector<size_t> cuts(N - 1);
    size_t last = N - 2;
    for (size_t j = N - 2; j <= W - 2; ++j)
        if (B[N - 2][j] < B[N - 2][last]) last = j;
    cuts[N - 2] = last;
    // Walks back from the best last cut: each row's from entry names the cut before it.
    for (size_t k = N - 2; k > 0; --k) cuts[k - 1] = from[k][cuts[k]];
    Pieces pieces(N);
    size_t first = 0;
    for (size_t k = 0; k < N; ++k) {
        const size_t end = k + 1 < N ? cuts[k] + 1 : W;
        for (size_t i = first; i < end; ++i) pieces[k] += (i > first ? u" " : u"") + words[i];
        first = end;
    }
    return pieces;
}

} // namespace

TEST(Resplit, GroupsConsecutiveTitlesOfOneSpeech)
{
    using Indices = std::vector<std::optional<int64_t>>;
    // The last title returns to speech 0 but starts a piece of its own, since only neighbouring
    // titles are grouped. The upper bound of a piece is exclusive.
    EXPECT_EQ(resplitPieces(Indices{0, 0, std::nullopt, 1, 1, 1, 0}),
              (std::vector<ResplitPiece>{ResplitPiece::speech(0, 2), ResplitPiece::keep(2),
                                         ResplitPiece::speech(3, 6), ResplitPiece::speech(6, 7)}));
    EXPECT_TRUE(resplitPieces({}).empty());
    // Both cover title 2 alone, so equality has to look at the kind of piece as well as its range.
    EXPECT_NE(ResplitPiece::keep(2), ResplitPiece::speech(2, 3));
}

TEST(Resplit, DividesTextByWeightsAtGoodBreaks)
{
    struct Case {
        const char* name;
        std::u16string text;
        Weights weights;
        Pieces expected;
    };
    // In the tie case the target is 4 and "aaa" ends at 3, "b" at 5, so both cuts cost 8 + 7.5. In
    // the last case graphemes give L = 11 and a cut after "x." costs 8.2 against 16.2 after the
    // first word; counted in code units, the first word would end exactly on the target and win
    // with 8 against 11.25.
    const std::vector<Case> cases = {
        {"sentence end nearest the target", u"Yes. Go. Maybe so.", {1, 1}, {u"Yes. Go.", u"Maybe so."}},
        {"comma before weak word", u"Come here, my friend and sit", {1, 1}, {u"Come here,", u"my friend and sit"}},
        {"weights scale together", u"Come here, my friend and sit", {2, 2}, {u"Come here,", u"my friend and sit"}},
        {"zero and negative count as one", u"Come here, my friend and sit", {0, -5},
         {u"Come here,", u"my friend and sit"}},
        {"heavier first title", u"one two three four five six", {5, 1}, {u"one two three four five", u"six"}},
        {"equal costs take the earlier cut", u"aaa b cc", {1, 1}, {u"aaa", u"b cc"}},
        {"every piece gets a word", u"a b c d", {100, 1, 1}, {u"a b", u"c", u"d"}},
        {"two words over three", u"Hello there", {1, 1, 1}, {u"Hello", u"there", u""}},
        {"empty over three", u" \n ", {1, 1, 1}, {u"", u"", u""}},
        {"one piece collapses white space", u"  a\n\tb \u3000 c  ", {7}, {u"a b c"}},
        {"no weights", u"a b", {}, {}},
        {"characters not code units", u"e\u0301e\u0301e\u0301e\u0301 x. \U0001F600 y", {1, 1},
         {u"e\u0301e\u0301e\u0301e\u0301 x.", u"\U0001F600 y"}},
    };
    for (const auto& c : cases) EXPECT_EQ(resplitText(c.text, c.weights), c.expected) << c.name;
}

TEST(Resplit, RunningMinimumMatchesFullSearch)
{
    const std::vector<std::u16string> vocabulary = {u"a",   u"bb",  u"cc.", u"dd,", u"ee;", u"the",
                                                    u"ff",  u"my",  u"g",   u"hh:", u"ii?", u"j\u2014"};
    // A fixed seed gives the same texts on each run, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        const size_t N = 2 + random() % 6;
        // W is at least N + 1, which keeps within what referenceDivision can take. Texts with too
        // few words are left to the table of cases above.
        const size_t W = N + 1 + random() % 18;
        std::vector<std::u16string> words(W);
        for (auto& w : words) w = vocabulary[random() % vocabulary.size()];
        Weights weights(N);
        // Gives -1 to 4, so that the clamping of weights below 1 is met in the random rounds as
        // well.
        for (auto& w : weights) w = static_cast<int64_t>(random() % 6) - 1;
        const std::u16string text = text::join(words, u" ");
        ASSERT_EQ(resplitText(text, weights), referenceDivision(words, weights)) << utf8(text);
    }
}

TEST(Resplit, AHugeDivisionTakesBoundedMemoryAndStillCutsAtGoodBreaks)
{
    // 200,000 words over 500 titles: the full search would hold a table of 400 MB.
    const std::vector<std::u16string> vocabulary = {u"the", u"night,", u"falls", u"softly", u"on", u"us.",
                                                    u"and", u"we",     u"wait;", u"because", u"her", u"quiet?"};
    std::u16string text;
    for (size_t i = 0; i < 200000; ++i) {
        if (i) text += u' ';
        text += vocabulary[(i * 5 + i / 7) % vocabulary.size()];
    }
    Weights weights(500);
    for (size_t i = 0; i < weights.size(); ++i) weights[i] = 40 + static_cast<int64_t>(i % 13) * 3;
    double Q = 0;
    for (auto w : weights) Q += static_cast<double>(w);

    const auto growth = lumetra::testing::peakGrowth([&] {
        const Pieces pieces = resplitText(text, weights);
        if (pieces.size() != weights.size()) return false;
        // The words are joined by single spaces and each title gets some, so joining the pieces
        // must restore the text exactly; a lost, doubled or moved word shows here.
        if (text::join(pieces, u" ") != text) return false;
        const double L = static_cast<double>(text.size()), scale = L / static_cast<double>(weights.size());
        // Starts at -1 because each piece adds one for the space before it, which the first piece
        // lacks: a first piece of 5 characters ends at -1 + 1 + 5 = 5. The text is ASCII, so
        // size() equals the grapheme count.
        double prefix = 0, end = -1;
        for (size_t k = 0; k + 1 < pieces.size(); ++k) {
            // Each cut at a sentence end, within half a title of its share.
            prefix += static_cast<double>(weights[k]);
            end += 1 + static_cast<double>(pieces[k].size());
            const bool sentence = text::endsWith(pieces[k], u".") || text::endsWith(pieces[k], u"?");
            if (!sentence || std::abs(end - prefix / Q * L) > scale / 2) {
                std::fprintf(stderr, "piece %zu ends at %.0f, after \"%s\"\n", k, end, utf8(pieces[k].substr(pieces[k].size() - 8)).c_str());
                return false;
            }
        }
        return !pieces.back().empty();
    });
    ASSERT_TRUE(growth.has_value()) << "every title gets its share";
    // 64 MiB, far below the full table, so a return to keeping a wide entry for each word and
    // title fails here.
    EXPECT_LT(*growth, 64L << 20);
}

namespace {

using TitleSpeeches = std::vector<std::optional<int64_t>>;

std::u16string scriptOf(const std::vector<SpeakerText>& speeches)
{
    // The blank line after each body is needed: a name is read as a cue only with a blank line
    // above it.
    std::u16string script;
    for (const auto& [who, body] : speeches) script += who + u"\n" + body + u"\n\n";
    return script;
}

// The streamed form: the other script read as its text, its speeches' texts handed over one by one.
Pieces streamedTexts(const TitleSpeeches& speeches, const Weights& weights, const std::vector<std::u16string>& speakers,
                     const std::vector<SpeakerText>& other)
{
    std::vector<int32_t> titleSpeeches;
    for (const auto& speech : speeches) titleSpeeches.push_back(speech ? static_cast<int32_t>(*speech) : -1);
    // Titles past the end of the weights count as 1, as the case with missing weights expects of
    // the whole-script form.
    const auto weight = [&weights](size_t title) -> int64_t { return title < weights.size() ? weights[title] : 1; };
    SpeakerIds names;
    std::vector<int32_t> ids;
    for (const auto& speaker : speakers) ids.push_back(names.idOf(speaker));
    // Titles that are not visited keep their empty text, which is what the whole-script form
    // returns for them.
    Pieces texts(speeches.size());
    forEachAlignedTitleText(std::move(titleSpeeches), weight, std::move(ids), names, scriptOf(other),
                            [&texts](size_t title, std::u16string&& text) { texts.at(title) = std::move(text); });
    return texts;
}

} // namespace

TEST(Resplit, FillsTitlesFromAlignedScript)
{
    struct Case {
        const char* name;
        TitleSpeeches speeches;
        Weights weights;
        std::vector<std::u16string> speakers;
        std::vector<SpeakerText> other;
        Pieces expected;
    };
    // In the first case speech 2 has a speaker but no counterpart, 7 lies past the speakers and -1
    // is no speech; each leaves its title empty. Where two speeches share a text, each divides the
    // whole of it over its own titles, so "Ja. Nein." appears twice and is not split between the
    // speeches.
    const std::vector<Case> cases = {
        {"speeches placed, titles of none or of no speech left empty",
         {0, std::nullopt, 0, 1, 2, 7, -1},
         {10, 5, 10, 4, 3, 3, 3},
         {u"ANNA", u"BEN", u"CARL"},
         {{u"ANNA", u"Guten Tag. Wie geht es dir?"}, {u"BEN", u"Gut."}},
         {u"Guten Tag.", u"", u"Wie geht es dir?", u"Gut.", u"", u"", u""}},
        // A speaker who speaks twice where the other script has one speech: both speeches share it.
        {"one speech shared by two", {0, 1, 1}, {1, 1, 1}, {u"ANNA", u"ANNA"}, {{u"ANNA", u"Ja. Nein."}},
         {u"Ja. Nein.", u"Ja.", u"Nein."}},
        {"titles out of speech order", {1, 1, 0}, {1, 1, 1}, {u"ANNA", u"ANNA", u"BEN"},
         {{u"ANNA", u"Ja. Nein."}, {u"BEN", u"Gut."}}, {u"Ja.", u"Nein.", u"Ja. Nein."}},
        {"missing weights count as 1", {0, 0}, {}, {u"ANNA"}, {{u"ANNA", u"Ja. Nein."}}, {u"Ja.", u"Nein."}},
        {"no speakers", {0}, {1}, {}, {{u"ANNA", u"Ja."}}, {u""}},
        {"the other script has no speeches", {0, 1}, {1, 1}, {u"ANNA", u"BEN"}, {}, {u"", u""}},
        {"the other script has more speeches", {0, 1, 2}, {1, 1, 1}, {u"ANNA", u"BEN", u"ANNA"},
         {{u"ANNA", u"Eins."}, {u"CARL", u"Zwei."}, {u"BEN", u"Drei."}, {u"DORA", u"Vier."}, {u"ANNA", u"Fuenf."}},
         {u"Eins.", u"Drei.", u"Fuenf."}},
        {"the other script has fewer speeches", {0, 1, 2, 3}, {1, 1, 1, 1}, {u"ANNA", u"BEN", u"CARL", u"BEN"},
         {{u"ANNA", u"Eins."}, {u"BEN", u"Zwei."}}, {u"Eins.", u"Zwei.", u"", u""}},
        {"speakers differ in case and spacing", {0, 1}, {1, 1}, {u"anna", u"Mary  Anne"},
         {{u"ANNA", u"Eins."}, {u"MARY ANNE", u"Zwei."}}, {u"Eins.", u"Zwei."}},
    };
    for (const auto& c : cases) {
        const Pieces whole = titleTextsFromAlignedScript(c.speeches, c.weights, c.speakers, c.other);
        EXPECT_EQ(whole, c.expected) << c.name;
        EXPECT_EQ(streamedTexts(c.speeches, c.weights, c.speakers, c.other), whole) << c.name;
    }
}

TEST(Resplit, PlacesStreamedTextsForAnyAlignment)
{
    // Speeches that take the other script's texts out of order, share them, or take none: each
    // speech is placed once all its texts have come, from texts kept only while still needed.
    CompactAlignment alignment;
    // Speech 4 lists text 3 before text 1, so its text reads "Drei. Eins." in list order although
    // "Eins." arrives first. Titles 0 and 7 then take one sentence each, though other speeches'
    // titles lie between them.
    const std::vector<std::vector<int32_t>> spoken = {{2}, {0, 1}, {0}, {}, {3, 1}, {2}};
    alignment.speeches = spoken.size();
    // Speech i owns spoken[spokenStarts[i]] up to spokenStarts[i + 1], so there is one more start
    // than speeches. The lists above give 0, 1, 3, 4, 4, 6, 7; the repeated 4 is the speech with
    // no texts.
    alignment.spokenStarts = {0};
    for (const auto& list : spoken) {
        alignment.spoken.insert(alignment.spoken.end(), list.begin(), list.end());
        alignment.spokenStarts.push_back(static_cast<int32_t>(alignment.spoken.size()));
    }
    const Pieces others = {u"Null.", u"Eins.", u"Zwei.", u"Drei.", u"Vier."};
    const std::vector<int32_t> titleSpeeches = {4, 0, 1, 1, 2, 3, -1, 4, 5};
    Pieces texts(titleSpeeches.size());
    size_t handed = 0, visits = 0;
    placeAlignedTexts(
        titleSpeeches, [](size_t) -> int64_t { return 1; }, alignment,
        [&](const std::function<bool(std::u16string&&)>& text) {
            for (const auto& other : others) {
                // Counted before the call, so the text whose callback returns false is included:
                // the highest index needed is 3, which makes 4 handed over and "Vier." never read.
                ++handed;
                if (!text(std::u16string(other))) return;
            }
        },
        [&](size_t title, std::u16string&& text) {
            ++visits;
            texts.at(title) = std::move(text);
        });
    EXPECT_EQ(texts, (Pieces{u"Drei.", u"Zwei.", u"Null.", u"Eins.", u"Null.", u"", u"", u"Eins.", u"Zwei."}));
    EXPECT_EQ(visits, 7u) << "titles of no speech or of a speech with no texts are not visited";
    EXPECT_EQ(handed, 4u) << "the reading stops after the last text any speech needs";
}
