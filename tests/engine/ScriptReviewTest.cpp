/*
 * Checks the review's reading of a script in both directions: text becomes typed paragraphs, and
 * paragraphs become text again. It also checks the speech count per speaker and the block range
 * given to each speech. Expected paragraphs go through one helper, which compares the separate
 * count of flagged paragraphs as well, so the two readings cannot drift apart. The final test
 * parses the same text with parseScript and walks paragraphs and blocks in step, because a range
 * has meaning only as indexes into that block list.
 */
#include "engine/ScriptReview.h"

#include "engine/Script.h"
#include "engine/Text.h"
#include "bench/support/GeneratedPlay.h"
#include "tests/support/Probe.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace lumetra;
using Role = ReviewParagraph::Role;

namespace {

// Carries no id because expectReads derives it from the position. The default for toCheck lets
// unflagged rows leave it out.
struct Read {
    Role role;
    std::u16string text;
    bool toCheck = false;
};

void expectReads(const std::u16string& script, const std::vector<Read>& expected)
{
    const auto paragraphs = reviewParagraphs(script);
    // A wrong size ends the helper here, before the loop indexes paragraphs by the length of
    // expected.
    ASSERT_EQ(paragraphs.size(), expected.size()) << utf8(script);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(paragraphs[i].id, static_cast<int64_t>(i));
        EXPECT_EQ(paragraphs[i].role, expected[i].role) << utf8(script) << " #" << i;
        EXPECT_EQ(utf8(paragraphs[i].text), utf8(expected[i].text)) << utf8(script) << " #" << i;
        EXPECT_EQ(paragraphs[i].toCheck, expected[i].toCheck) << utf8(script) << " #" << i;
    }
    // The import counts them without holding the paragraphs.
    const auto flagged = std::count_if(expected.begin(), expected.end(), [](const Read& read) { return read.toCheck; });
    EXPECT_EQ(paragraphsToCheck(script), flagged) << utf8(script);
}

// Brings paragraph text into the form groupSpeechLines is given below: blank pieces go and the
// rest lose their outer space, so "Hi\n\n there " gives "Hi" and "there".
std::vector<std::u16string> trimmedLines(const std::u16string& text)
{
    std::vector<std::u16string> lines;
    for (auto piece : text::split(text, u'\n'))
        if (!text::isBlank(piece)) lines.push_back(text::trim(piece));
    return lines;
}

} // namespace

TEST(ScriptReview, ReadsBlocksByTheirKind)
{
    expectReads(u"", {});
    expectReads(u"\n  \n\n", {});
    expectReads(u"/* all\nof it\n", {{Role::other(), u"/* all\nof it\n"}});
    expectReads(u" /* no\n", {{Role::direction(), u"/* no"}});
    expectReads(u"\uFEFFJOHN\r\nHello\r\n", {{Role::speech(u"JOHN"), u"Hello"}});
    expectReads(u"JOHN (V.O.)\n  Hello  \n  there\n", {{Role::speech(u"JOHN"), u"Hello\nthere"}});
    // A name needs its dialogue on the very next line. The blank line turns both JOHN and Hello
    // into directions.
    expectReads(u"JOHN\n\nHello", {{Role::direction(), u"JOHN"}, {Role::direction(), u"Hello"}});
    // Inside a speech, heading and page-break marks stay dialogue. The next case puts the same two
    // lines under a direction, where each becomes a paragraph of its own.
    expectReads(u"JOHN\nHello\n# Act\n===\n", {{Role::speech(u"JOHN"), u"Hello\n# Act\n==="}});
    expectReads(u"Walks in.\n# Act\n===\n",
                {{Role::direction(), u"Walks in."}, {Role::act(), u"Act"}, {Role::other(), u"==="}});
    // "LX 5" is never a speaker here, while "SND 5" is one as long as text follows directly. With
    // a blank line under it, "SND 5" falls back to other, not to direction as JOHN does above.
    expectReads(u"LX 5\nGo\n\nSND 5\nGo\n\nSND 5\n\n>centred<\n\n[[note]]\n",
                {{Role::other(), u"LX 5\nGo"},
                 {Role::speech(u"SND 5"), u"Go"},
                 {Role::other(), u"SND 5"},
                 {Role::other(), u">centred<"},
                 {Role::other(), u"[[note]]"}});
    // The marks yield no paragraphs themselves, and the flag does not reach past the blank line to
    // the second direction. Just the "!" is removed, so "! Exit." keeps its leading space.
    expectReads(u"[[check]]\n\n[[check]]\n!Exit.\n\n! Exit.\n",
                {{Role::direction(), u"Exit.", true}, {Role::direction(), u" Exit."}});
    // The same two lines count as a title page at the top of the text and as a direction further
    // down.
    expectReads(u"Title: Hamlet\nAuthor: X\n\nTitle: Hamlet\nAuthor: X\n",
                {{Role::other(), u"Title: Hamlet\nAuthor: X"}, {Role::direction(), u"Title: Hamlet\nAuthor: X"}});
    expectReads(u"##  Act Two\n\n.Scene 1\n\n...and then\n",
                {{Role::act(), u"Act Two"}, {Role::scene(), u"Scene 1"}, {Role::direction(), u"...and then"}});
    expectReads(u"  # indented\n", {{Role::direction(), u"# indented"}});
}

TEST(ScriptReview, WritesParagraphsBack)
{
    // Even an empty list gives the closing newline.
    EXPECT_EQ(reviewFountainText({}), u"\n");
    // The blank line inside the speech must vanish on writing, since it would end the speech when
    // read again. Flags on the scene and the note leave no "[[check]]" in the expected text,
    // unlike the one on the direction.
    const std::vector<ReviewParagraph> paragraphs = {
        {0, Role::act(), u"Act Two", false},
        {1, Role::scene(), u"Scene 1", true},
        {2, Role::speech(u" hamlet "), u" To be \n\n or not ", false},
        {3, Role::direction(), u"Exit.\n Pause. ", true},
        {4, Role::direction(), u" \n ", true},
        {5, Role::speech(u""), u"Nobody", false},
        {6, Role::other(), u"[[note]]", true},
    };
    // Paragraphs without a written form are skipped whole, so no doubled gap appears between their
    // neighbours.
    EXPECT_EQ(paragraphs[4].fountainText(), std::nullopt);
    EXPECT_EQ(paragraphs[5].fountainText(), std::nullopt);
    // speaker() returns the stored name with its padding. Trimming and upper-casing happen on
    // writing, which turns " hamlet " into HAMLET.
    EXPECT_EQ(paragraphs[2].speaker(), u" hamlet ");
    EXPECT_EQ(paragraphs[3].speaker(), std::nullopt);
    EXPECT_EQ(utf8(reviewFountainText(paragraphs)),
              "#Act Two\n\n.Scene 1\n\nHAMLET\nTo be\nor not\n\n[[check]]\n!Exit.\n!Pause.\n\n[[note]]\n");

    // Flagged speeches and directions survive a round trip with their flag.
    const std::u16string written = reviewFountainText(
        {{0, Role::speech(u"JOHN"), u"Hello", true}, {1, Role::direction(), u"Exit.", true}});
    expectReads(written, {{Role::speech(u"JOHN"), u"Hello", true}, {Role::direction(), u"Exit.", true}});

    // A name that is no cue once upper-cased comes back as a direction.
    expectReads(reviewFountainText({{0, Role::speech(u"a/b"), u"Hi", false}}), {{Role::direction(), u"A/B\nHi"}});
}

TEST(ScriptReview, CountsSpeechesPerSpeakerHighestFirst)
{
    std::vector<ReviewParagraph> paragraphs;
    // B reaches two speeches before A does, yet A leads the tie. "C" and "c" stay separate
    // speakers.
    for (const char16_t* name : {u"A", u"B", u"B", u"A", u"C", u"c"})
        paragraphs.push_back({static_cast<int64_t>(paragraphs.size()), Role::speech(name), u"x", false});
    // A direction whose text equals a name must not raise that name's count.
    paragraphs.push_back({6, Role::direction(), u"C", false});
    const std::vector<SpeakerCount> expected = {{u"A", 2}, {u"B", 2}, {u"C", 1}, {u"c", 1}};
    EXPECT_EQ(speakerCounts(paragraphs), expected);

    // B appears later but speaks more often, so the count outranks the order of appearance.
    std::vector<ReviewParagraph> rising = {
        {0, Role::speech(u"A"), u"x", false}, {1, Role::speech(u"B"), u"x", false}, {2, Role::speech(u"B"), u"x", false}};
    EXPECT_EQ(speakerCounts(rising), (std::vector<SpeakerCount>{{u"B", 2}, {u"A", 1}}));
}

TEST(ScriptReview, RangesCountSpeechBlocks)
{
    // A's speech is nothing but a direction: it still gets an entry, the empty range {0, 0}, and
    // uses up no number. B then starts at 0 and covers "One.", "Two." and "Three.", hence {0, 3}
    // with the upper end excluded.
    const auto paragraphs = reviewParagraphs(u"A\n(aside)\n\nSunset.\n\nB\nOne. (sighs) Two.\n(pause)\nThree.\n");
    const std::map<int64_t, SpeechBlockRange> expected = {{0, {0, 0}}, {2, {0, 3}}};
    EXPECT_EQ(speechBlockRangesByParagraph(paragraphs), expected);
}

namespace {

// The structure pane selects titles by these ranges, so they must name exactly the blocks that
// parseScript made from the same text as it stands: a cue right under a heading or a page break is
// no cue, a "/*" line inside a speech is dialogue, and a speech under "[[check]]" makes no block.
void expectRangesNameParsedBlocks(const std::u16string& script)
{
    const auto blocks = parseScript(script);
    const auto paragraphs = reviewParagraphs(script);
    const auto ranges = speechBlockRangesByParagraph(paragraphs);

    // The first block number not yet claimed. Requiring each lower bound to equal it rules out
    // gaps and overlaps, and the final comparison with blocks.size() shows that no block is left
    // over.
    int64_t next = 0;
    for (const auto& paragraph : paragraphs) {
        const auto range = ranges.find(paragraph.id);
        ASSERT_EQ(range != ranges.end(), paragraph.speaker().has_value()) << paragraph.id;
        if (range == ranges.end()) continue;
        ASSERT_EQ(range->second.lower, next) << paragraph.id;
        const auto groups = groupSpeechLines(trimmedLines(paragraph.text));
        // The empty range leaves next as it was, so the following speech must start at the same
        // number.
        if (paragraph.toCheck) {
            EXPECT_EQ(range->second.upper, range->second.lower);
            continue;
        }
        ASSERT_EQ(range->second.upper - range->second.lower, static_cast<int64_t>(groups.size()));
        for (int64_t k = range->second.lower; k < range->second.upper; ++k) {
            ASSERT_LT(static_cast<size_t>(k), blocks.size());
            EXPECT_EQ(blocks[static_cast<size_t>(k)].who, *paragraph.speaker());
            // Subtracting lower turns the block number into an index within this speech: with
            // lower 4, block 5 is groups[1].
            EXPECT_EQ(blocks[static_cast<size_t>(k)].text,
                      joinSpeechLines(groups[static_cast<size_t>(k - range->second.lower)]));
        }
        next = range->second.upper;
    }
    EXPECT_EQ(next, static_cast<int64_t>(blocks.size()));
}

} // namespace

TEST(ScriptReview, RangesNameTheBlocksParseScriptMadeOfAVerbatimScript)
{
    const std::u16string script = utf16(lumetra::testing::readFile(lumetra::testing::testData("review/verbatim-script.txt")));
    // A failed ASSERT leaves just the helper, so the generated play is still checked after a
    // failure in the first script.
    expectRangesNameParsedBlocks(script);
    expectRangesNameParsedBlocks(bench::generatedPlay(1));

    // What the review shows agrees with that reading.
    const auto paragraphs = reviewParagraphs(script);
    // Stops the test before the fixed indexes below could run past the end.
    ASSERT_EQ(paragraphs.size(), 16u);
    EXPECT_EQ(paragraphs[2].role, Role::direction()); // JOHN under "# Act One"
    EXPECT_EQ(utf8(paragraphs[4].text), "Hi there.\n/* not the boneyard: a dialogue line\nStill Mary.");
    EXPECT_EQ(paragraphs[9].role, Role::direction()); // JOHN under "==="
    EXPECT_EQ(paragraphs[11].role, Role::act());      // "# Act Two" under "LX 5" is a heading
    EXPECT_EQ(paragraphs[12].role, Role::direction());
    EXPECT_EQ(paragraphs[14].text, u"Stage empties.");
    EXPECT_EQ(paragraphs[15].role, Role::other());
    EXPECT_TRUE(text::startsWith(paragraphs[15].text, u"/* the boneyard\n"));
}
