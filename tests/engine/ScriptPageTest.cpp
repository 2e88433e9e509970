/*
 * Checks how a script's text becomes a page of elements: headings, action, centred text and
 * speeches with their lines and block ranges. Most tests compare the elements of a small script
 * with ones built by element and speech. The block ranges have a second check,
 * expectRangesFollowParse, which holds them against parseScript's count on small texts, a
 * generated play and a corpus. Other tests look at where a line's characters live: in the script
 * itself or in a buffer of the page, which matters when a page is copied or moved and for the
 * memory that a long speech takes.
 */
#include "engine/ScriptPage.h"

#include "bench/support/GeneratedPlay.h"
#include "engine/Script.h"
#include "tests/support/PeakMemory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>

namespace lumetra {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// ScriptElement. It shows each field the tests set, so that a failed comparison can be read.
void PrintTo(const ScriptElement& e, std::ostream* os)
{
    *os << "{id: " << e.id << ", kind: " << static_cast<int>(e.kind) << ", text: \"" << utf8(e.text) << "\", lines: [";
    for (const auto& line : e.lines) *os << (line.isDirection ? "(dir) \"" : "\"") << utf8(line.text.str()) << "\" ";
    *os << "], blocks: " << e.blocks.lower << "..<" << e.blocks.upper << "}";
}
} // namespace lumetra

using namespace lumetra;
using Kind = ScriptElement::Kind;

namespace {

// Leaves lines and blocks at their defaults, which is what a page gives elements that are not
// speeches.
ScriptElement element(int64_t id, Kind kind, std::u16string text)
{
    ScriptElement e;
    e.id = id;
    e.kind = kind;
    e.text = std::move(text);
    return e;
}

// The element's text is the speaker's name. Lines may view characters held elsewhere, so what is
// passed must outlive the element; the tests pass literals.
ScriptElement speech(int64_t id, std::u16string who, std::vector<ScriptElement::Line> lines, int64_t lower, int64_t upper)
{
    ScriptElement e = element(id, Kind::speech, std::move(who));
    e.lines = std::move(lines);
    e.blocks = {lower, upper};
    return e;
}

using Elements = std::vector<ScriptElement>;

// The page's speech ranges must tile 0 ..< parseScript's count: both readers share the cue rule.
void expectRangesFollowParse(std::u16string_view text)
{
    // Keeps the page in a local because the lines of its elements may view its buffer.
    const ScriptPageText page = scriptPage(text);
    const Elements& elements = page.elements();
    int64_t next = 0;
    for (size_t i = 0; i < elements.size(); ++i) {
        const ScriptElement& e = elements[i];
        // Fatal assertions return from this helper alone, so a caller with several texts goes on
        // to the next one.
        ASSERT_EQ(e.id, static_cast<int64_t>(i));
        if (e.kind != Kind::speech) {
            ASSERT_EQ(e.blocks, ScriptElement::Range{}) << "element " << i;
            ASSERT_TRUE(e.lines.empty()) << "element " << i;
            continue;
        }
        ASSERT_EQ(e.blocks.lower, next) << "element " << i;
        // An empty range is allowed: a speech of nothing but directions has no spoken block, and
        // the next speech starts at the same number.
        ASSERT_GE(e.blocks.upper, e.blocks.lower) << "element " << i;
        next = e.blocks.upper;
    }
    // Without this, speeches dropped from the end of the page would pass, since the ranges before
    // them still join up.
    EXPECT_EQ(next, static_cast<int64_t>(parseScript(text).size()));
}

TEST(ScriptPage, EmptyTextGivesNoElement)
{
    EXPECT_TRUE(scriptPage(u"").elements().empty());
    EXPECT_TRUE(scriptPage(u"\n\n===\n[[note]]\n").elements().empty());
}

TEST(ScriptPage, TitlePageIsSkippedOnlyAtTheStart)
{
    EXPECT_EQ(scriptPage(u"Title: Hamlet\nAuthor: Someone\n\n# Act One").elements(), (Elements{element(0, Kind::act, u"Act One")}));
    EXPECT_EQ(scriptPage(u"# Act One\n\nTitle: Hamlet\nAuthor: Someone").elements(),
              (Elements{element(0, Kind::act, u"Act One"), element(1, Kind::action, u"Title: Hamlet\nAuthor: Someone")}));
    // The title page runs to the first blank line. There is none here, so the heading is taken as
    // part of it and nothing is left.
    EXPECT_TRUE(scriptPage(u"Title: Hamlet\n# Act One").elements().empty());
}

TEST(ScriptPage, ActionLinesGatherUntilParagraphEnds)
{
    const Elements one = {element(0, Kind::action, u"The room is dark.\nA clock ticks.")};
    EXPECT_EQ(scriptPage(u"The room is dark.\nA clock ticks.").elements(), one);
    const Elements two = {element(0, Kind::action, u"The room is dark."), element(1, Kind::action, u"A clock ticks.")};
    // A blank line, a page break and an indented note each end the paragraph and leave no element
    // of their own.
    for (const auto* separator : {u"\n\n", u"\n===\n", u"\n  [[note]]\n"})
        EXPECT_EQ(scriptPage(std::u16string(u"The room is dark.") + separator + u"A clock ticks.").elements(), two);
}

TEST(ScriptPage, ForcedActionAndTechnicalCues)
{
    EXPECT_EQ(scriptPage(u"!Enter JOHN.").elements(), (Elements{element(0, Kind::action, u"Enter JOHN.")}));
    const Elements one = {element(0, Kind::action, u"Dark.\nLight.")};
    EXPECT_EQ(scriptPage(u"Dark.\nLX 5 GO\nLight.").elements(), one);
    // Technical cues vanish without ending the paragraph, with or without the forcing mark or an
    // indent, so the lines around them still form one element.
    EXPECT_EQ(scriptPage(u"Dark.\n!LX 5\nSND 3\n  SOUND Q4\nLight.").elements(), one);
    // Only a whole word is a cue.
    EXPECT_EQ(scriptPage(u"LXX marks the spot.").elements(), (Elements{element(0, Kind::action, u"LXX marks the spot.")}));
}

TEST(ScriptPage, CentredTextLosesMarksAndEmphasis)
{
    EXPECT_EQ(scriptPage(u"> THE END <").elements(), (Elements{element(0, Kind::centered, u"THE END")}));
    EXPECT_EQ(scriptPage(u">**Intermission**<").elements(), (Elements{element(0, Kind::centered, u"Intermission")}));
    // The closing mark is optional, and centred text needs no blank lines around it: it ends the
    // action above, and the line below starts a new one.
    EXPECT_EQ(scriptPage(u"Before.\n>Middle\nAfter.").elements(),
              (Elements{element(0, Kind::action, u"Before."), element(1, Kind::centered, u"Middle"),
                        element(2, Kind::action, u"After.")}));
}

TEST(ScriptPage, SpeechCarriesLinesAndBlockRange)
{
    // Directions cut the spoken text into blocks. JOHN has "Hello.", "Goodbye." and "Again.", so 0
    // to 3; MARY has only a direction, so 3 to 3. A direction within a line stays part of that
    // line's text, while one filling a line is marked true. The "(CONT'D)" is not part of the
    // name.
    const Elements expected = {
        speech(0, u"JOHN", {{u"Hello. (sighs) Goodbye.", false}, {u"(beat)", true}, {u"Again.", false}}, 0, 3),
        speech(1, u"MARY", {{u"(laughs)", true}}, 3, 3),
        speech(2, u"JOHN", {{u"What?", false}}, 3, 4),
    };
    EXPECT_EQ(scriptPage(u"JOHN\nHello. (sighs) Goodbye.\n  (beat)\nAgain.\n\nMARY\n(laughs)\n\nJOHN (CONT'D)\nWhat?").elements(),
              expected);
}

TEST(ScriptPage, CueNeedsBlankLineAbove)
{
    EXPECT_EQ(scriptPage(u"Some action.\nJOHN\nHello.").elements(),
              (Elements{element(0, Kind::action, u"Some action.\nJOHN\nHello.")}));
    // A note ends a paragraph but does not count as a blank line, so the name beneath it is still
    // action.
    EXPECT_EQ(scriptPage(u"[[check]]\nJOHN\nHello.").elements(), (Elements{element(0, Kind::action, u"JOHN\nHello.")}));
}

TEST(ScriptPage, EmphasisRemovedFromLinesNotHeadings)
{
    // Headings lose only their leading mark and keep the emphasis inside, while action and spoken
    // lines lose theirs.
    EXPECT_EQ(scriptPage(u"# The **Big** Night\n._Home_\n\n*JOHN*\n\nJOHN\nI _really_ **mean** it.").elements(),
              (Elements{element(0, Kind::act, u"The **Big** Night"), element(1, Kind::scene, u"_Home_"),
                        element(2, Kind::action, u"JOHN"), speech(3, u"JOHN", {{u"I really mean it.", false}}, 0, 1)}));
}

// A speech's lines view the script where they are its own characters and a buffer of the page's
// where markup or CRs were taken out; either way each reads as the trimmed line without markup.
TEST(ScriptPage, SpeechLinesReadAsTheTrimmedLineWithoutMarkup)
{
    // Longer than a 16-bit length can hold: 70,000 would come back as 4,464.
    const std::u16string longLine(70000, u'a');
    // A CR is dropped wherever it stands and never breaks a line, so "Hel\rlo." reads "Hello.". A
    // line of markup alone stays as an empty line, which keeps the count of lines equal to the
    // script's.
    const struct {
        const char* name;
        std::u16string script;
        std::vector<std::u16string> lines;
    } cases[] = {
        {"LF", u"JOHN\n  Hello.  \nAgain.\n", {u"Hello.", u"Again."}},
        {"CRLF", u"JOHN\r\nHello.\r\n  Again. \r\n\r\nMARY\r\nNo.", {u"Hello.", u"Again.", u"No."}},
        {"CR inside a line", u"JOHN\r\nHel\rlo.\r\n\r\n", {u"Hello."}},
        {"leading mark and CRs", u"\r\uFEFFJOHN\r\nHi.\r\n", {u"Hi."}},
        {"markup", u"JOHN\nI _really_ **mean** it.\n**\n(*beat*)\n", {u"I really mean it.", u"", u"(beat)"}},
        {"markup with CRLF", u"JOHN\r\n*Hi*\r\n_a_b_\r\n", {u"Hi", u"ab"}},
        {"surrogate pairs", u"JOHN\n\U0001F600 **hi** \U0001F600\n\U0001D11E\r\n", {u"\U0001F600 hi \U0001F600", u"\U0001D11E"}},
        {"long line", u"JOHN\n" + longLine + u"\n\nMARY\r\n" + longLine + u"*\r\n", {longLine, longLine}},
        {"no line break at the end", u"JOHN\nHello.", {u"Hello."}},
    };
    for (const auto& c : cases) {
        const ScriptPageText page = scriptPage(c.script);
        std::vector<std::u16string> lines;
        for (const ScriptElement& e : page.elements())
            for (const ScriptElement::Line& line : e.lines) lines.emplace_back(line.text.str());
        EXPECT_EQ(lines, c.lines) << c.name;
    }

    // A plain script's lines are its own characters, not copies.
    const std::u16string script = u"JOHN\nHello.\n\nMARY\n(beat)\nNo.";
    const ScriptPageText page = scriptPage(script);
    // With no markup and no CR there is nothing to rewrite, so the page has no buffer of its own.
    EXPECT_EQ(page.rewritten(), nullptr);
    for (const ScriptElement& e : page.elements())
        for (const ScriptElement::Line& line : e.lines)
            EXPECT_TRUE(line.text.utf16().data() >= script.data() && line.text.utf16().data() + line.text.size() <= script.data() + script.size());
}

// A page holds its texts in one buffer and a speaker's name once: names met again or beginning
// another's, texts in other scripts, a page copied, moved or made of hand-made elements each read
// back as the elements they are.
TEST(ScriptPage, EachElementReadsBackAsItWasMade)
{
    // ANN and AN are beginnings of ANNA, so a name matched by its first letters alone would come
    // back wrong. Some lines contain markup and so have to be rewritten, which makes the copy and
    // the move below depend on the page's buffer too.
    const std::u16string script = u"# Акт первый\n\n.Сцена\n\nANNA\nHi.\n\nANN\nNo.\n\nANNA\nשלום, *עולם*.\n\n"
                                  u"> مرحبا <\n\nANNA\n\U0001F600 **hi** \U0001D11E\n(beat)\n\nAN\nA.\n\nThe end.";
    const Elements expected = {
        element(0, Kind::act, u"Акт первый"),
        element(1, Kind::scene, u"Сцена"),
        speech(2, u"ANNA", {{u"Hi.", false}}, 0, 1),
        speech(3, u"ANN", {{u"No.", false}}, 1, 2),
        speech(4, u"ANNA", {{u"שלום, עולם.", false}}, 2, 3),
        element(5, Kind::centered, u"مرحبا"),
        speech(6, u"ANNA", {{u"\U0001F600 hi \U0001D11E", false}, {u"(beat)", true}}, 3, 4),
        speech(7, u"AN", {{u"A.", false}}, 4, 5),
        element(8, Kind::action, u"The end."),
    };
    ScriptPageText page = scriptPage(script);
    EXPECT_EQ(page.elements(), expected);
    const ScriptPageText copy = page;
    const ScriptPageText moved = std::move(page);
    // Replaces the page that was copied and moved from, so that a copy or a moved page still
    // looking into it would fail the comparisons below.
    page = ScriptPageText();
    EXPECT_EQ(copy.elements(), expected);
    EXPECT_EQ(moved.elements(), expected);
    ASSERT_EQ(moved.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(moved[i], copy[i]) << i;

    // Made of elements whose ids are not their places, with empty, reversed and far ranges; a page
    // short enough that its texts sit inside the string itself.
    const Elements made = {speech(7, u"B", {{u"x", true}}, 5, 2), element(3, Kind::action, u""),
                           speech(9, u"B", {}, int64_t(1) << 40, (int64_t(1) << 40) + 3), element(0, Kind::scene, u"S")};
    ScriptPageText fromMade(made);
    EXPECT_EQ(fromMade.elements(), made);
    // Moving a string this short puts its characters at a new address, so anything that pointed
    // into the old one must be set again by the move.
    const ScriptPageText movedMade = std::move(fromMade);
    EXPECT_EQ(movedMade.elements(), made);
}

TEST(ScriptPage, BoneyardFlushesAndEndsThePage)
{
    // "Lurking." is kept because the opening mark ends its paragraph first. Nothing after the mark
    // is read, not even the speech that follows the closing one.
    EXPECT_EQ(scriptPage(u"Lurking.\n/* cut\n*/\n\nJOHN\nHello.").elements(), (Elements{element(0, Kind::action, u"Lurking.")}));
}

TEST(ScriptPage, BlockRangesFollowParseScript)
{
    // No counts are written here: parseScript supplies them, so a text can be added without
    // working out its blocks.
    for (const auto* text :
         {u"", u"JOHN\nHello. (sighs) Goodbye.\n(beat)\nAgain.\n\nMARY\n(beat)\n\nJOHN\nHi.",
          u"Title: X\n\nJOHN\nHi.\n[[check]]\nMARY\nNo.\n\nSND 4\nBell.\n\n# A\nJOHN\nx\n\n/*\n\nMARY\nGone.",
          u"\uFEFFJOHN\r\nA-\r\nb. (to Mary) C.\r\n\r\n>X<\r\n\r\nMARY (V.O.)\r\n.5\r\n"})
        expectRangesFollowParse(text);
    expectRangesFollowParse(bench::generatedPlay(1));
}

// A speech as long as a play: its page views the script's lines. Its blocks were once counted from
// a copy of every line and a trimmed copy of each again, twice the text's size held at once.
TEST(ScriptPage, ALongSpeechIsReadWithoutCopyingItsLines)
{
    std::u16string text = u"ANNA\n";
    for (int i = 0; i < 20000; ++i)
        text += i % 1000 == 999 ? u"  (beat)\n"
                                : u"The king will ride at dawn, and we shall follow him to the sea. I have waited all my life.\n";
    // Done outside the measured call, so that the memory parseScript uses is not charged to the
    // page.
    const auto blocks = int64_t(parseScript(text).size());
    // Every thousandth line is a direction, the very last one included, which leaves 20 stretches
    // of 999 spoken lines.
    ASSERT_EQ(blocks, 20);
    const auto growth = lumetra::testing::peakAllocatedGrowth([&] {
        const ScriptPageText page = scriptPage(text);
        return page.size() == 1 && page[0].lines.size() == 20000 && page[0].blocks == ScriptElement::Range{0, blocks};
    });
    ASSERT_TRUE(growth.has_value()) << "one speech of every line, its blocks cut at the directions";
    // The limit is the size of one copy of the text, about 3.6 MB. The records of the 20,000 lines
    // have to fit in it as well, at about 180 bytes of text for each.
    EXPECT_LT(*growth, long(text.size() * sizeof(char16_t)));
}

TEST(ScriptPage, BlockRangesFollowParseScriptOnRealText)
{
    // LUMETRA_CORPUS must be defined as a string literal, since it is joined to the one beside it.
    // A file that cannot be opened fails the test instead of skipping it.
    std::ifstream file(LUMETRA_CORPUS "/shakespeare-excerpts.txt", std::ios::binary);
    ASSERT_TRUE(file) << "corpus missing";
    std::stringstream buffer;
    buffer << file.rdbuf();
    const std::u16string corpus = utf16(buffer.str());
    expectRangesFollowParse(corpus);

    // The corpus writes speakers as "Name:"; as cues they give the readers real speeches to count.
    std::u16string asCues;
    for (auto line : text::split(corpus, u'\n')) {
        // "Hamlet:" becomes "HAMLET". The length limit leaves longer lines that merely end in a
        // colon as they are.
        if (text::endsWith(line, u":") && line.size() < 30)
            asCues += text::upper(line.substr(0, line.size() - 1));
        else
            asCues += line;
        asCues += u'\n';
    }
    // Makes sure the rewriting produced real speeches; with few or none, the comparison below
    // would pass while checking next to nothing.
    ASSERT_GT(parseScript(asCues).size(), 1000u);
    expectRangesFollowParse(asCues);
}

} // namespace
