/*
 * Checks how paragraphs of a play become script text, and how plain text is either kept as a
 * script or converted. Most cases compare the output line by line, blank lines included, because
 * the blank lines separate cues and directions for the script reader. Speakers are recognised in
 * two layouts, a name on its own line or a name before a colon, and doubtful paragraphs are
 * written as directions under a check mark. The later cases feed the result back through the
 * script reader and compare the speeches it finds.
 */
#include "engine/Import.h"
#include "engine/Script.h"

#include "tests/support/Probe.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {
namespace {

// Text and style are given as UTF-8 bytes and converted here, so letters outside ASCII appear in
// the cases as byte escapes.
Paragraph para(const char* text, bool isDirection = false, const char* style = "")
{
    return {utf16(text), isDirection, utf16(style)};
}

std::vector<std::string> lines(std::u16string_view script)
{
    std::vector<std::string> result;
    // Empty pieces are kept, so a blank line shows up as an empty string and a final newline as
    // one more empty string at the end. The expected lists depend on both.
    for (auto line : text::split(script, u'\n')) result.push_back(utf8(line));
    return result;
}

std::vector<std::string> importLines(const std::vector<Paragraph>& paragraphs)
{
    return lines(importParagraphs(paragraphs));
}

using Lines = std::vector<std::string>;

TEST(ImportParagraphs, OwnLineCuesSpeechesAndUnacceptedNames)
{
    // HAMLET stands alone twice and is accepted as a name; HORATIO does so once and is not. The
    // empty paragraph has already ended the speech, so the name and its line both become
    // directions. A direction brings a blank line before and after it, a cue only one before it,
    // and an empty paragraph adds its own.
    EXPECT_EQ(importLines({para("HAMLET"), para("To be."), para(""), para("HAMLET"), para("Words."), para(""),
                           para("HORATIO"), para("My lord.")}),
              (Lines{"", "HAMLET", "To be.", "", "", "HAMLET", "Words.", "", "", "!HORATIO", "", "", "!My lord.", ""}));
    // Without the empty paragraphs the unaccepted name and its line continue the speech.
    EXPECT_EQ(importLines({para("HAMLET"), para("To be."), para("HAMLET"), para("Words."), para("HORATIO"),
                           para("My lord.")}),
              (Lines{"", "HAMLET", "To be.", "", "HAMLET", "Words.", "HORATIO", "My lord."}));
}

TEST(ImportParagraphs, OwnLineDirectionsParentheticalsAndChecks)
{
    // HAMLET is accepted because it stands alone twice. After the first cue, a paragraph that
    // begins with that name and goes on is flagged, while the same cast line before the first cue
    // is not. A round parenthetical stays inside the speech, but the square-bracketed one ends it
    // and becomes a direction.
    const std::vector<Paragraph> play = {
        para("HAMLET, Prince of Denmark"), // cast list before the first cue: a plain direction
        para("(aside)"),                   // no speech going on
        para("HAMLET"), para("(aside)"), para("Whither?"), para("He turns.", true),
        para("HAMLET"), para("[Exit]"), para(""),
        para("HAMLET Whither wilt thou lead me?"), para("HAMLET, Prince of Denmark"), para("The end."),
        para("LX 12 GO"), para(">SNAP"), para("> SNAP")};
    // The two technical lines, LX 12 GO and >SNAP, leave one empty line apiece, which gives the
    // run of four between the last two directions. With a space after the sign, > SNAP is kept as
    // text.
    EXPECT_EQ(importLines(play), (Lines{"", "!HAMLET, Prince of Denmark", "", "", "!(aside)", "",
                                        "", "HAMLET", "(aside)", "Whither?", "", "!He turns.", "",
                                        "", "HAMLET", "", "![Exit]", "", "",
                                        "", "[[check]]", "!HAMLET Whither wilt thou lead me?", "",
                                        "", "[[check]]", "!HAMLET, Prince of Denmark", "",
                                        "", "!The end.", "", "", "", "", "!> SNAP", ""}));
}

TEST(ImportParagraphs, TechnicalNameThatIsAcceptedIsACue)
{
    // Repetition decides before the technical form does: FX 3 stands alone twice, so it is written
    // as a cue and not dropped like the LX line above.
    EXPECT_EQ(importLines({para("FX 3"), para("Boom."), para(""), para("FX 3"), para("Bang.")}),
              (Lines{"", "FX 3", "Boom.", "", "", "FX 3", "Bang."}));
}

TEST(ImportParagraphs, Headings)
{
    const std::string longAct = "ACT ONE, IN WHICH A GREAT DEAL HAPPENS TO EVERYONE";
    // The heading word must be whole, so "Actors enter" is a direction although it begins with
    // "Act", and the fifty-character act line is one too. Style names match with or without the
    // space and in either case; level 1 gives "#", levels 2 and 3 give ".". An empty paragraph
    // with a heading style leaves just a blank line.
    EXPECT_EQ(importLines({para("ACT ONE"), para("Atto secondo"), para("Actors enter"), para("SCENE 2"),
                           para("", false, "Heading 2"), para("Prologue", false, "heading1"),
                           para("Epilogue", false, "Heading3"), para(longAct.c_str())}),
              (Lines{"", "#ACT ONE", "", "", "#Atto secondo", "", "", "!Actors enter", "", "", ".SCENE 2", "", "",
                     "", "#Prologue", "", "", ".Epilogue", "", "", "!" + longAct, ""}));
}

TEST(ImportParagraphs, ColonSpeechesParentheticalsAndContinuations)
{
    // A paragraph after a speech continues it when it starts with a small letter or an ellipsis; a
    // capital letter ends it. Once a direction has come between, even "so there." can no longer
    // join and turns into a direction.
    const std::vector<Paragraph> play = {
        para("Hamlet (aside): I will."), para("Hamlet: Again."), para("HAMLET: To be. (pause) Or not."),
        para("HAMLET: Words."), para("and so to bed."), para("\xE2\x80\xA6 and so"), para("And so to bed."),
        para("(He sits.)"), para("Hamlet: Yes."), para("Turning away.", true), para("so there."),
        para("LX 12 GO"), para("Old Man: Here, sir."), para("Note: the house is dark.")};
    // "Old Man" has two words and occurs once, so its paragraph is flagged for checking. "Note"
    // also occurs once but is written as a plain direction without the mark.
    EXPECT_EQ(importLines(play), (Lines{"", "HAMLET", "(aside)", "I will.", "", "HAMLET", "Again.",
                                        "", "HAMLET", "To be.", "(pause)", "Or not.",
                                        "", "HAMLET", "Words.", "and so to bed.", "\xE2\x80\xA6 and so",
                                        "", "!And so to bed.", "", "", "!(He sits.)", "",
                                        "", "HAMLET", "Yes.", "", "!Turning away.", "", "", "!so there.", "",
                                        "", "", "[[check]]", "!Old Man: Here, sir.", "",
                                        "", "!Note: the house is dark.", ""}));
}

TEST(ImportParagraphs, ColonChecksOnlyAfterTheFirstCue)
{
    const std::vector<Paragraph> before = {para("Old Man: Here, sir."), para("JOHN: Hello."), para("JOHN: Bye.")};
    // The same "Old Man" paragraph that is flagged after a cue is a plain direction here, since
    // front matter before the first speech often contains colons.
    EXPECT_EQ(importLines(before), (Lines{"", "!Old Man: Here, sir.", "", "", "JOHN", "Hello.", "", "JOHN", "Bye."}));
}

TEST(ImportParagraphs, ColonNamesAreCorrectedAndUpperCasedInFull)
{
    std::vector<Paragraph> play;
    for (int i = 0; i < 20; ++i) play.push_back(para("Strau\xC3\x9F: Ja."));
    // The literal is split because a hex escape takes in all hex digits that follow it: without
    // the break, the "e" would become part of the escape.
    play.push_back(para("Strau\xC3\x9F" "e: Nein."));
    play.push_back(para("Strau\xC3\x9F" "e: Doch."));
    const Lines out = importLines(play);
    // Two rare "Strauße" cues against twenty "Strauß" are taken for misspellings of the frequent
    // name, so 20 + 2 = 22 cues carry it. Upper-casing turns the one letter ß into SS, which a
    // conversion letter by letter could not do.
    EXPECT_EQ(std::count(out.begin(), out.end(), "STRAUSS"), 22);
    EXPECT_EQ(std::count(out.begin(), out.end(), "STRAUSSE"), 0);
}

// A colon name outside the cue grammar would be written as a cue that the script reader drops,
// taking its speech with it: such a paragraph is flagged for the operator instead.
TEST(ImportParagraphs, ColonNameTheScriptCannotReadIsFlagged)
{
    const std::vector<Paragraph> play = {
        para("JAN: Dzie\xC5\x84 dobry."),     para("BOLES\xC5\x81" "AW: Witaj."), para("Soundman: Check."),
        para("Soundman: Check again."),       para("JAN: ."),                      para("JAN: Do widzenia.")};
    const std::u16string script = importParagraphs(play);
    // Soundman is flagged both times, so repetition alone does not make a colon name acceptable.
    // JAN is accepted, yet its paragraph holding nothing but a full stop is flagged as well, and
    // the next JAN paragraph is read normally again.
    EXPECT_EQ(lines(script), (Lines{"", "JAN", "Dzie\xC5\x84 dobry.",
                                    "", "[[check]]", "!BOLES\xC5\x81" "AW: Witaj.", "",
                                    "", "[[check]]", "!Soundman: Check.", "",
                                    "", "[[check]]", "!Soundman: Check again.", "",
                                    "", "[[check]]", "!JAN: .", "",
                                    "", "JAN", "Do widzenia."}));
    // Reading the script back gives the two JAN speeches alone: the flagged paragraphs are
    // directions to the reader and add no speech.
    EXPECT_EQ(parseScript(script).size(), 2u);
}

TEST(ImportParagraphs, EmptyInputs)
{
    EXPECT_EQ(importParagraphs({}), u"");
    // Three empty paragraphs are three empty lines joined by two newlines; no newline is added
    // after the last.
    EXPECT_EQ(importParagraphs({para(""), para(""), para("")}), u"\n\n");
}

TEST(SplitSpeechLines, Cases)
{
    struct Case {
        const char* text;
        Lines expected;
    };
    // One leading comma or semicolon is dropped with the space around it, so "; : two" keeps its
    // colon, while an ellipsis stays whole. With nested parentheses the innermost pair becomes the
    // parenthetical, and the outer brackets remain in the text on either side.
    const Case cases[] = {
        {", so it goes", {"so it goes"}},
        {"...and yet", {"...and yet"}},
        {"Hello (to Mary) there", {"Hello", "(to Mary)", "there"}},
        {"(aside) I will. (pause)", {"(aside)", "I will.", "(pause)"}},
        {"Yes (a (nested) one) no", {"Yes (a", "(nested)", "one) no"}},
        {"; : two", {": two"}},
        {"   ", {}},
    };
    for (const auto& c : cases) {
        Lines got;
        for (const auto& line : splitSpeechLines(utf16(c.text))) got.push_back(utf8(line));
        EXPECT_EQ(got, c.expected) << c.text;
    }
}

TEST(LooksLikeMissedSpeech, Cases)
{
    // The set holds first words in capitals, and the text is compared without regard to case. A
    // first word counts only when something follows it, so "LADY" alone is no missed speech but
    // "Lady Macbeth enters." is. "Old Man:" qualifies through its colon, without being in the set.
    const NameSet firstWords = {u"HAMLET", u"LADY"};
    struct Case {
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        {"Old Man: Here, sir.", true},  {"Note: the house is dark.", false}, {"HAMLET Whither?", true},
        {"Hamlet, come here.", true}, {"HAMLET", false},               {"LADY", false},
        {"Lady Macbeth enters.", true}, {"The end.", false},                 {"", false},
        {"   ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(looksLikeMissedSpeech(utf16(c.text), firstWords), c.expected) << c.text;
}

TEST(ImportPlainText, ScriptTextComesBackUnchanged)
{
    const std::u16string script =
        u"Title: The Storm\r\nAuthor: Someone\r\nCredit: Written by\r\nSource: A tale\r\n\r\n# Act 1\r\n\r\n"
        u"JOHN\r\nHello there.\r\n\r\n!He waits.\r\n\r\nMARY\r\nHi.\r\n";
    // Text that already is a script must come back exactly, with its title fields and CR LF
    // endings, so a second import cannot alter it.
    EXPECT_EQ(importPlainText(script), script);
}

TEST(ImportPlainText, ColonLinesBecomeCuesAndLineEndingsDoNotMatter)
{
    const Lines expected = {"", "JOHN", "Hello there.", "", "JOHN", "Again."};
    EXPECT_EQ(lines(importPlainText(u"JOHN: Hello there.\nJOHN: Again.")), expected);
    // A line of nothing but white space counts as an empty paragraph, and the tab and double space
    // inside a speech shrink to single spaces. The final line ending accounts for the last empty
    // string.
    EXPECT_EQ(lines(importPlainText(u"JOHN:  Hello\tthere.\r\n\t \r\nJOHN: Again.\r\n")),
              (Lines{"", "JOHN", "Hello there.", "", "", "JOHN", "Again.", ""}));
    // The byte order mark must go before names are looked for, or the first JOHN would differ from
    // the second.
    EXPECT_EQ(importPlainText(u"\uFEFFJOHN: Hello there.\r\nJOHN: Again."), importPlainText(u"JOHN: Hello there.\nJOHN: Again."));
}

// A capital title over a subtitle reads as one speech; the colon speeches below it must not be
// lost behind it.
TEST(ImportPlainText, TitleThatReadsAsOneSpeechDoesNotHideColonSpeeches)
{
    const std::u16string text = utf16(testing::readFile(testing::testData("import/colon-play-with-title.txt")));
    ASSERT_FALSE(parseScript(text).empty()); // the reader does find "speeches" in it
    const std::u16string script = importPlainText(text);
    // An unchanged result would mean that the speeches the reader found were enough to take the
    // text for a script, which is the case this test excludes.
    ASSERT_NE(script, text);

    std::vector<SpeechBlock> expected;
    auto add = [&expected](const char* who, const char* speech) {
        expected.push_back({u"ACT ONE", u"SCENE 1", utf16(who), utf16(speech)});
    };
    add("PROSPERA", "Be still, you waves.");
    add("MIRO", "She is mad.");
    add("PROSPERA", "Still, I say.");
    add("PROSPERA", "Still. and the sea obeys.");
    add("MIRO", "Mother?");
    add("STRASSE", "Ja.");
    add("STRASSE", "Nein.");
    EXPECT_EQ(parseScript(script), expected);

    const std::string out = utf8(script);
    EXPECT_TRUE(out.starts_with("\n!THE STORM\n\n\n!A play in one act\n\n\n\n#ACT ONE\n\n\n.SCENE 1\n\n\n!A beach. Wind.\n"));
    EXPECT_NE(out.find("\n[[check]]\n!BOLES\xC5\x81" "AW: Dzie\xC5\x84 dobry.\n"), std::string::npos);
    EXPECT_NE(out.find("\n[[check]]\n!Old Man: Here, sir.\n"), std::string::npos);
    EXPECT_NE(out.find("\n!The sea roars.\n"), std::string::npos);
    EXPECT_EQ(out.find("LX 4"), std::string::npos);
}

// Saved as text, a document has one line per paragraph and no blank lines: the reader takes the
// first name as one long speech, so the own-line names decide.
TEST(ImportPlainText, OwnLinePlayWithoutBlankLinesIsImported)
{
    const std::u16string text = u"HAMLET\nTo be.\nHORATIO\nMy lord.\nHAMLET\nWords.\nHORATIO\nMore words.\n";
    // This is the precondition of the case: the reader sees one speech where there are four, so a
    // test for "some speeches found" would not be enough to trigger the import.
    ASSERT_EQ(parseScript(text).size(), 1u);
    std::vector<std::u16string> who;
    for (const auto& block : parseScript(importPlainText(text))) who.push_back(block.who);
    EXPECT_EQ(who, (std::vector<std::u16string>{u"HAMLET", u"HORATIO", u"HAMLET", u"HORATIO"}));
}

TEST(ImportParagraphs, OwnLinePlayReadsBackAsItsSpeeches)
{
    const auto json = nlohmann::json::parse(testing::readFile(testing::testData("import/own-line-play.json")));
    // The paragraphs come with their direction flags and styles from JSON, so this case enters
    // below the plain-text step and never tests whether the text is already a script.
    const std::u16string script = importParagraphs(json.get<std::vector<Paragraph>>());

    std::vector<SpeechBlock> expected;
    auto add = [&expected](const char* scene, const char* who, const char* speech) {
        expected.push_back({u"Part One", utf16(scene), utf16(who), utf16(speech)});
    };
    // Scene names are expected in the spelling of the document, "SCENE 1" but "Scene 2", whereas
    // speaker names are in capitals throughout.
    add("SCENE 1", "MARTA", "The lamp is out again.");
    add("SCENE 1", "MARTA", "Third time this week.");
    add("SCENE 1", "TOMASZ", "Then we climb.");
    add("SCENE 1", "TOMASZ", "Again.");
    add("SCENE 1", "MARTA", "Wait.");
    add("Scene 2", "TOMASZ", "Morning.");
    add("Scene 2", "ALL", "Morning!");
    EXPECT_EQ(parseScript(script), expected);

    const std::string out = utf8(script);
    for (const char* direction : {"\n!THE LIGHTHOUSE\n", "\n!CHARACTERS\n", "\n!MARTA, the keeper\n",
                                  "\n!A room at the top of the tower. Night.\n", "\n!He lights a candle.\n",
                                  "\n![The wind rises]\n", "\n[[check]]\n!MARTA Hold the ladder.\n"})
        EXPECT_NE(out.find(direction), std::string::npos) << direction;
    // Technical lines must vanish entirely; finding them anywhere, even as directions, fails the
    // test.
    EXPECT_EQ(out.find("LX 1"), std::string::npos);
    EXPECT_EQ(out.find("SOUND 3"), std::string::npos);
}

} // namespace
} // namespace lumetra
