/*
 * Pins down how parseScript turns text into speech blocks that carry the act, scene and speaker in
 * force. Its rules sit in a table of named texts run by one parameterised test, so a new rule
 * takes one more row. The helpers that work on a speech's lines are then tested directly: cutting
 * at directions, joining lines and trimming. The last test takes the records through JSON and back
 * and feeds it damaged ones.
 */
#include "engine/Script.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ostream>

namespace lumetra {
// GoogleTest finds this overload through the argument's namespace, so it has to stay in lumetra.
// It makes a failed comparison show readable UTF-8 fields.
void PrintTo(const SpeechBlock& b, std::ostream* os)
{
    *os << "{act: \"" << utf8(b.act) << "\", scene: \"" << utf8(b.scene) << "\", who: \"" << utf8(b.who)
        << "\", text: \"" << utf8(b.text) << "\"}";
}
} // namespace lumetra

using namespace lumetra;

namespace {

// Puts who and text first, unlike the field order act, scene, who, text, so that rows without
// headings can leave the last two out.
SpeechBlock block(std::u16string who, std::u16string text, std::u16string act = {}, std::u16string scene = {})
{
    return {std::move(act), std::move(scene), std::move(who), std::move(text)};
}

struct ParseCase {
    // Becomes part of the test's name, so it must be unique within the table and made of ASCII
    // letters and digits.
    const char* name;
    // Goes to the parser untouched; byte order marks, carriage returns and trailing spaces are
    // part of the case.
    std::u16string text;
    // An empty act or scene means that no such heading is in force, either because none came
    // before or because a line of hashes alone cleared the act.
    std::vector<SpeechBlock> expected;
};

// Shows the name instead of the text, which keeps the inputs with 120000 spaces out of the output.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseScriptCases : public testing::TestWithParam<ParseCase> {};

// Cue rules behind the rows: the name stands in capitals at the start of its line, at the top of
// the text or after a blank line, with dialogue directly below. A "[[check]]" line right above
// prevents the cue, and a blank line between them restores it. A capital extension such as
// "(V.O.)" is taken off the name, with or without a space before it, whereas "(cont'd)" in lower
// case spoils the cue.
TEST_P(ParseScriptCases, GivesTheseBlocks)
{
    EXPECT_EQ(parseScript(GetParam().text), GetParam().expected);
}

// Shared results: none for texts without a spoken block, johnHello for the variants of a cue or
// text that must all come down to the same single speech.
const std::vector<SpeechBlock> none;
const std::vector<SpeechBlock> johnHello = {block(u"JOHN", u"Hello.")};

INSTANTIATE_TEST_SUITE_P(
    Script, ParseScriptCases,
    testing::Values(
        ParseCase{"EmptyText", u"", none},
        ParseCase{"BlankLines", u"\n  \n\t\n", none},
        ParseCase{"NoCues", u"The room is dark.\nA clock ticks.", none},
        ParseCase{"CueOnFirstLine", u"JOHN\nHello there.", {block(u"JOHN", u"Hello there.")}},
        ParseCase{"CueAsLastLine", u"Intro.\n\nJOHN", none},
        ParseCase{"CueBeforeBlankLine", u"JOHN\n\nHello.", none},
        ParseCase{"CueUnderAction", u"Some action.\nJOHN\nHello.", none},
        ParseCase{"CueUnderCheckMark", u"[[check]]\nJOHN\nHello.", none},
        ParseCase{"CueAfterCheckMarkAndBlank", u"[[check]]\n\nJOHN\nHello.", johnHello},
        ParseCase{"VoiceOverExtension", u"JOHN (V.O.)\nHello.", johnHello},
        ParseCase{"TypographicContdExtension", u"JOHN (CONT\u2019D)\nHello.", johnHello},
        ParseCase{"StraightContdWithoutSpace", u"JOHN(CONT'D)\nHello.", johnHello},
        ParseCase{"OffScreenExtension", u"JOHN  (O.S.)\nHello.", johnHello},
        ParseCase{"LowerCaseExtension", u"JOHN (cont'd)\nHello.", none},
        ParseCase{"MixedCaseName", u"John\nHello.", none},
        ParseCase{"NameWithColon", u"JOHN:\nHello.", none},
        ParseCase{"HyphenatedName", u"MARY-ANNE\nHello.", {block(u"MARY-ANNE", u"Hello.")}},
        ParseCase{"NameWithDotAndApostrophe", u"DR. O'NEIL\nHello.", {block(u"DR. O'NEIL", u"Hello.")}},
        ParseCase{"NameWithAmpersand", u"R&J\nHello.", {block(u"R&J", u"Hello.")}},
        ParseCase{"Latin1Capital", u"\u00C9LISE\nHello.", {block(u"\u00C9LISE", u"Hello.")}},
        ParseCase{"CapitalOutsideLatin1", u"\u0152DIPE\nHello.", none},
        ParseCase{"LightingCue", u"Intro.\n\nLX 12 GO\nThe lights fade.", none},
        ParseCase{"SoundCue", u"Intro.\n\nSOUND Q4\nA bell.", none},
        ParseCase{"SndIsACue", u"Intro.\n\nSND 4\nA bell.", {block(u"SND 4", u"A bell.")}},
        ParseCase{"CentredTextIsNoCue", u">THE END\nNow.", none},
        ParseCase{"ActKeepsScene",
                  u".Scene 1\n# Act One\n\nJOHN\nHi.\n\n## Act Two\n\nMARY\nYo.\n\n.Scene 2\n\nJOHN\nGo.",
                  {block(u"JOHN", u"Hi.", u"Act One", u"Scene 1"), block(u"MARY", u"Yo.", u"Act Two", u"Scene 1"),
                   block(u"JOHN", u"Go.", u"Act Two", u"Scene 2")}},
        ParseCase{"HeadingsTrimmed", u"##   Act  \n.  Scene \n\nJOHN\nHi.", {block(u"JOHN", u"Hi.", u"Act", u"Scene")}},
        ParseCase{"HashesOnlyClearAct", u"# One\n###\n\nJOHN\nHi.", {block(u"JOHN", u"Hi.")}},
        ParseCase{"EllipsisIsNoScene", u".Scene 1\n...and then\n\nJOHN\nHi.", {block(u"JOHN", u"Hi.", {}, u"Scene 1")}},
        ParseCase{"DotLineInDialogue", u"JOHN\n.5 percent.", {block(u"JOHN", u".5 percent.")}},
        ParseCase{"MarkupLinesInDialogue", u"JOHN\n# one\n!two\n===\n[[three]]\n/* four",
                  {block(u"JOHN", u"# one !two === [[three]] /* four")}},
        ParseCase{"ParentheticalSplitsSpeech", u"JOHN\nHello.\n(beat)\nGoodbye.",
                  {block(u"JOHN", u"Hello."), block(u"JOHN", u"Goodbye.")}},
        ParseCase{"LeadingParenthetical", u"JOHN\n(beat)\nHello.", johnHello},
        ParseCase{"OnlyParentheticals", u"JOHN\n(beat)\n  (pause)  ", none},
        ParseCase{"InlineDirectionSplits", u"JOHN\nHello. (sighs) Goodbye.",
                  {block(u"JOHN", u"Hello."), block(u"JOHN", u"Goodbye.")}},
        ParseCase{"InlineDirectionAfterEllipsisAndQuote", u"JOHN\nWait\u2026 (pause) Now\u201D (beat) Go.",
                  {block(u"JOHN", u"Wait\u2026"), block(u"JOHN", u"Now\u201D"), block(u"JOHN", u"Go.")}},
        ParseCase{"NoSentenceEndKeepsDirection", u"JOHN\nHello (to Mary) there", {block(u"JOHN", u"Hello (to Mary) there")}},
        ParseCase{"CapitalDirectionKept", u"JOHN\nHello. (To Mary) there", {block(u"JOHN", u"Hello. (To Mary) there")}},
        ParseCase{"TwentyNineCharacterDirectionSplits", u"JOHN\nHi. (abcdefghijklmnopqrstuvwxyzabc) Bye.",
                  {block(u"JOHN", u"Hi."), block(u"JOHN", u"Bye.")}},
        ParseCase{"ThirtyCharacterDirectionKept", u"JOHN\nHi. (abcdefghijklmnopqrstuvwxyzabcd) Bye.",
                  {block(u"JOHN", u"Hi. (abcdefghijklmnopqrstuvwxyzabcd) Bye.")}},
        ParseCase{"HyphenJoinsWord", u"JOHN\nIt was a well-\nknown fact.", {block(u"JOHN", u"It was a well-known fact.")}},
        ParseCase{"HyphenBeforeCapital", u"JOHN\nWe-\nWell.", {block(u"JOHN", u"We- Well.")}},
        ParseCase{"HyphenAfterNonAscii", u"JOHN\nd\u00E9j\u00E0-\nvu", {block(u"JOHN", u"d\u00E9j\u00E0- vu")}},
        ParseCase{"HyphenBeforeNonAscii", u"JOHN\nwell-\n\u00E9lev\u00E9", {block(u"JOHN", u"well- \u00E9lev\u00E9")}},
        ParseCase{"BoneyardEndsThePlay", u"JOHN\nHello.\n\n/* cut\n*/\n\nMARY\nYo.", johnHello},
        ParseCase{"BoneyardOnFirstLine", u"/*\nJOHN\nHello.", none},
        ParseCase{"BlankLineBeforeNextCue", u"JOHN\nHello.\n\nMARY\nYo.\nStill Mary.",
                  {block(u"JOHN", u"Hello."), block(u"MARY", u"Yo. Still Mary.")}},
        ParseCase{"CrLfLineEnds", u"JOHN\r\nHello.\r\n\r\nMARY\r\nYo.\r\n", {block(u"JOHN", u"Hello."), block(u"MARY", u"Yo.")}},
        ParseCase{"CrOnlyIsOneLine", u"\rJOHN\rHello.\r", none},
        ParseCase{"LeadingByteOrderMark", u"\uFEFFJOHN\nHello.", johnHello},
        ParseCase{"ByteOrderMarkElsewhereKept", u"JOHN\n\uFEFFHello.", {block(u"JOHN", u"\uFEFFHello.")}},
        ParseCase{"TrailingSpacesAfterCue", u"JOHN \t\u00A0\nHello.", johnHello},
        ParseCase{"IndentedCue", u" JOHN\nHello.", none},
        ParseCase{"DialogueLinesTrimmed", u"JOHN\n  Hello  \n\tthere.\u3000", {block(u"JOHN", u"Hello there.")}},
        // Once quadratic in the run of spaces: a line like this took minutes.
        ParseCase{"LongSpaceRunInCapitalLine", u"A" + std::u16string(120000, u' ') + u"x\nHello.", none},
        ParseCase{"LongSpaceRunBeforeExtension", u"JOHN" + std::u16string(120000, u' ') + u"(V.O.)\nHello.", johnHello}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(Script, GroupSpeechLinesStartsBlocksAtDirections)
{
    using Groups = std::vector<std::vector<std::u16string>>;
    // No lines, or nothing but directions, give no group at all, not one empty group.
    EXPECT_EQ(groupSpeechLines({}), Groups{});
    EXPECT_EQ(groupSpeechLines({u"(beat)"}), Groups{});
    // Two directions in a row make a single boundary, and the kept lines come back trimmed.
    EXPECT_EQ(groupSpeechLines({u"  Hello.  ", u"(beat)", u"(pause)", u"Bye."}), (Groups{{u"Hello."}, {u"Bye."}}));
    // The direction at the end of "Two. (sighs)" closes the first group, and the one before
    // "Four." closes the second. A boundary can therefore fall inside a line, and four lines make
    // three groups.
    EXPECT_EQ(groupSpeechLines({u"One.", u"Two. (sighs)", u"Three.", u"(sighs) Four."}),
              (Groups{{u"One.", u"Two."}, {u"Three."}, {u"Four."}}));
    // Counted where the lines are, the groups are as many.
    for (const std::vector<std::u16string>& lines :
         std::vector<std::vector<std::u16string>>{{}, {u"(beat)"}, {u"  Hello.  ", u"(beat)", u"(pause)", u"Bye."},
                                                  {u"One.", u"Two. (sighs)", u"Three.", u"(sighs) Four."},
                                                  {u" ", u"(a) (b)", u"\u00A0x\u3000", u"", u"y (z)", u"(w)"}}) {
        // The views point into lines, which has to outlive them. The count is compared with the
        // real grouping instead of a fixed number, so a change to one rule without the other fails
        // here.
        const std::vector<std::u16string_view> views(lines.begin(), lines.end());
        EXPECT_EQ(countSpeechGroups(views), groupSpeechLines(lines).size()) << utf8(text::join(lines, u"|"));
    }
}

TEST(Script, SplitInlineDirectionsKeepsSentenceEndWithText)
{
    // Marks the place of a direction. Its wording is not kept, so "(sighs)" and "(beat)" both
    // leave the same item.
    const InlineItem cut = InlineBreak{};
    auto piece = [](std::u16string s) { return InlineItem(std::move(s)); };
    EXPECT_EQ(splitInlineDirections(u""), std::vector<InlineItem>{});
    // At the start of the text a direction cuts without a sentence end before it, and no empty
    // piece precedes the cut.
    EXPECT_EQ(splitInlineDirections(u"(sighs) Hello."), (std::vector<InlineItem>{cut, piece(u"Hello.")}));
    // The spaces around each direction vanish, while "!" and "?" stay with their sentences. The
    // closing "(pause)" leaves a cut with nothing after it.
    EXPECT_EQ(splitInlineDirections(u"Hi! (beat) Go? (pause)"),
              (std::vector<InlineItem>{piece(u"Hi!"), cut, piece(u"Go?"), cut}));
    // Offsets are UTF-16: a character outside the BMP before the direction must not shift the cut.
    EXPECT_EQ(splitInlineDirections(u"\U0001F600 Hi.(sighs)Bye."),
              (std::vector<InlineItem>{piece(u"\U0001F600 Hi."), cut, piece(u"Bye.")}));
}

TEST(Script, JoinSpeechLinesJoinsHyphenatedWordsOnly)
{
    // A line break after a hyphen adds no space when a plain letter stands right before the hyphen
    // and a lower-case one opens the next line. The hyphen itself stays, and the rule applies at
    // each join: "a-", "b-", "c" gives "a-b-c". A lone hyphen, a space before it or a capital
    // after it gets the usual space.
    const std::vector<std::pair<std::vector<std::u16string>, std::u16string>> cases = {
        {{}, u""},
        {{u"one"}, u"one"},
        {{u"one", u"two"}, u"one two"},
        {{u"a-", u"b-", u"c"}, u"a-b-c"},
        {{u"-", u"a"}, u"- a"},
        {{u"well-", u"Known"}, u"well- Known"},
        {{u"well -", u"known"}, u"well - known"},
    };
    for (const auto& [lines, expected] : cases) EXPECT_EQ(joinSpeechLines(lines), expected);
}

TEST(Script, TrimCharactersComparesWholeCharacters)
{
    // Trimming stops at the first character outside the set, so the spaces next to the removed
    // brackets remain.
    EXPECT_EQ(trimCharacters(u"> THE END <", u"><"), u" THE END ");
    EXPECT_EQ(trimCharacters(u">><<", u"><"), u"");
    EXPECT_EQ(trimCharacters(u"", u"><"), u"");
    // "e" followed by a combining accent is one character, not an "e".
    EXPECT_EQ(trimCharacters(u"e\u0301xe", u"e"), u"e\u0301x");
    // Characters are compared as canonically equivalent text.
    EXPECT_EQ(trimCharacters(u"\u00E9x\u00E9", u"e\u0301"), u"x");
    // Works on the right end alone: the leading space survives, while the no-break space,
    // ideographic space, tab and line separator go.
    EXPECT_EQ(trimTrailingWhitespace(u" a \u00A0\u3000\t\u2028"), u" a");
}

TEST(Script, JsonReadsOnlyCompleteRecords)
{
    // The accented letter makes the round trip cover the change between UTF-16 fields and UTF-8
    // JSON strings.
    const SpeechBlock b = block(u"JOHN", u"H\u00E9llo", u"Act", u"Scene");
    EXPECT_EQ(nlohmann::json(b).get<SpeechBlock>(), b);
    const Title t{u"Act", u"Scene", u"JOHN", {u"One", u"Two"}};
    EXPECT_EQ(nlohmann::json(t).get<Title>(), t);
    EXPECT_EQ(nlohmann::json(t)["lines"], nlohmann::json::array({"One", "Two"}));

    // Leaves out "text". A missing key must throw, not produce a block with an empty field. The
    // common base class is expected because a missing key and a wrong type raise different
    // exceptions in this library.
    EXPECT_THROW(nlohmann::json({{"act", ""}, {"scene", ""}, {"who", ""}}).get<SpeechBlock>(), nlohmann::json::exception);
    // Here the keys are complete, but a number stands where "who" needs a string.
    EXPECT_THROW(nlohmann::json({{"act", ""}, {"scene", ""}, {"who", 1}, {"text", ""}}).get<SpeechBlock>(),
                 nlohmann::json::exception);
    // A bare string is not taken as a list of one line.
    EXPECT_THROW(nlohmann::json({{"act", ""}, {"scene", ""}, {"who", ""}, {"lines", "One"}}).get<Title>(),
                 nlohmann::json::exception);
}

} // namespace
