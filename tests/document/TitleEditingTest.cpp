/*
 * Checks the operations behind typing, splitting and merging titles: how typed text becomes stored
 * lines and comes back to the editor, and how a split or merge shares out the own text and its
 * translations. Each test fills the fixture's project, runs the operations on it and compares the
 * resulting titles with those expected. measure() reads the project's settings, which these tests
 * leave alone, so an expectation built with wrapTitle wraps exactly as the operation does. Calls
 * with a bad index are compared with a copy of the titles taken beforehand.
 */
#include "app/document/TitleEditing.h"

#include "engine/Fitting.h"
#include "engine/Resplit.h"
#include "tests/document/TitleFixtures.h"

namespace lumetra::testing {
namespace {

const std::u16string longText = u"Now is the winter of our discontent made glorious summer by this sun of York";

TEST_F(TitleOperations, TypedLineBreaksAreKeptAndOtherTextIsWrapped)
{
    // Each typed line is trimmed and blank ones are dropped, so the empty line and the indentation
    // before "world" leave just two lines.
    EXPECT_EQ(linesFromText(u"Hello\n\n   world  \n", measure()), (Lines{u"Hello", u"world"}));
    // Without a typed break the text flows: runs of spaces shrink to one before wrapping, which is
    // why the expected text holds a single space.
    EXPECT_EQ(linesFromText(u"Hello   world", measure()), wrapTitle(u"Hello world", measure()));
    EXPECT_EQ(linesFromText(u"Hello\r\nworld", measure()), (Lines{u"Hello", u"world"}));
    // Text of nothing but white space, the line separator U+2028 included, gives no lines at all
    // rather than one empty line.
    EXPECT_EQ(linesFromText(u" \t\u2028 ", measure()), Lines{});
    EXPECT_EQ(linesFromText(u"\n\n", measure()), Lines{});

    const Lines wrapped = linesFromText(longText, measure());
    EXPECT_EQ(wrapped.size(), 2u);
    EXPECT_EQ(wrapped, wrapTitle(longText, measure()));
    // A typed line is never wrapped, however wide.
    EXPECT_EQ(linesFromText(longText + u"\nEnd", measure()), (Lines{longText, u"End"}));
}

TEST_F(TitleOperations, EditorShowsFlowingTextOrTheOperatorsLineBreaks)
{
    // The first title holds exactly what wrapping produces, so its breaks are not the operator's
    // and the editor shows one flowing line. The second would fit on one line, so its break must
    // have been typed and comes back as a newline.
    const Lines wrapped = wrapTitle(longText, measure());
    project.titles = {title(wrapped), title({u"To be,", u"or not"}), title({}, {}, {}, Translations{{u"fr", {u"Oui"}}})};
    EXPECT_EQ(editableText(project, 0, std::nullopt, measure()), longText);
    EXPECT_EQ(editableText(project, 1, std::nullopt, measure()), u"To be,\nor not");
    EXPECT_EQ(editableText(project, 2, u"fr", measure()), u"Oui");
    // A language without text and an index outside the three titles both read as empty text.
    EXPECT_EQ(editableText(project, 2, u"de", measure()), u"");
    EXPECT_EQ(editableText(project, 3, std::nullopt, measure()), u"");
    EXPECT_EQ(editableText(project, -1, std::nullopt, measure()), u"");

    // Writing back the text the editor showed must change nothing, otherwise opening and closing a
    // title would count as an edit. Indices 3 and -1 name no title and are ignored.
    const auto before = project.titles;
    setText(project, longText, 0, std::nullopt, measure());
    setText(project, u"To be,\nor not", 1, std::nullopt, measure());
    setText(project, u"x", 3, std::nullopt, measure());
    setText(project, u"x", -1, std::nullopt, measure());
    EXPECT_EQ(project.titles, before);

    // With the typed break replaced by a space the text flows again, and it is short enough for
    // one line.
    setText(project, u"To be, or not", 1, std::nullopt, measure());
    EXPECT_EQ(project.titles[1].lines, (Lines{u"To be, or not"}));
}

TEST_F(TitleOperations, ClearingATranslationRemovesItAndClearingOwnTextEmptiesIt)
{
    project.titles = {title({u"Hello"}, {}, {}, Translations{{u"fr", {u"Bonjour"}}, {u"de", {u"Hallo"}}})};
    // White space with a typed break in it still counts as cleared, so the French entry goes and
    // the German one stays.
    setText(project, u"  \n ", 0, u"fr", measure());
    EXPECT_EQ(project.titles[0].translations, (Translations{{u"de", {u"Hallo"}}}));
    setText(project, u"", 0, u"de", measure());
    // Removing the last entry resets the optional itself; an empty map left behind would compare
    // unequal to a title that never had translations.
    EXPECT_FALSE(project.titles[0].translations);
    setText(project, u"", 0, std::nullopt, measure());
    EXPECT_TRUE(project.titles[0].lines.empty());
}

TEST_F(TitleOperations, SplitAtCursorDividesTheOtherLanguages)
{
    project.languages = std::vector<TitleLanguage>{language(u"fr"), language(u"de")};
    const TitleItem original = title({u"Good morning.", u"How are you?"}, u"ANNA", 3,
                                     Translations{{u"fr", {u"Bonjour.", u"\u00C7a va?"}}, {u"it", {u"Ciao"}}});
    project.titles = {title({u"Before"}), original, title({u"After"})};
    // The act is set after the copy was made, so original lacks it; original serves here for its
    // id alone.
    project.titles[1].act = u"One";

    const std::u16string text = u"Good morning. How are you?";
    // Offset 14 lies just after the space that follows "morning.". The space is trimmed from the
    // first half, which leaves 13 characters before the cut and 12 after it.
    const auto id = splitTitleAtCursor(project, 1, text, 14, std::nullopt, measure());
    ASSERT_TRUE(id);
    ASSERT_EQ(project.titles.size(), 4u);
    const TitleItem& first = project.titles[1];
    const TitleItem& second = project.titles[2];
    EXPECT_EQ(first.id, original.id);
    EXPECT_EQ(second.id, *id);
    // The new title goes in directly behind the one that was split, and the returned id leads to
    // it.
    EXPECT_EQ(indexOf(project, id), 2);
    EXPECT_EQ(first.lines, (Lines{u"Good morning."}));
    EXPECT_EQ(second.lines, (Lines{u"How are you?"}));
    // French follows the characters of head (13) and tail (12); Italian is no language of the
    // project and stays with the first title; German has no text and stays empty.
    EXPECT_EQ(first.translations, (Translations{{u"fr", {u"Bonjour."}}, {u"it", {u"Ciao"}}}));
    EXPECT_EQ(second.translations, (Translations{{u"fr", {u"\u00C7a va?"}}}));
    EXPECT_EQ(second.who, u"ANNA");
    EXPECT_EQ(second.act, u"One");
    EXPECT_EQ(second.speech, 3);
    EXPECT_EQ(project.titles[3].lines, (Lines{u"After"}));
}

TEST_F(TitleOperations, SplitAtCursorClampsTheOffsetAndRefusesABadIndex)
{
    project.titles = {title({u"a\U0001F600b"})};
    const auto before = project.titles;
    // With one title, index 1 is already past the end. A refused split returns nothing and leaves
    // the list as it was.
    EXPECT_FALSE(splitTitleAtCursor(project, 1, u"a b", 1, std::nullopt, measure()));
    EXPECT_FALSE(splitTitleAtCursor(project, -1, u"a b", 1, std::nullopt, measure()));
    EXPECT_EQ(project.titles, before);

    // Between the two halves of a surrogate pair: the character is not cut.
    ASSERT_TRUE(splitTitleAtCursor(project, 0, u"a\U0001F600b", 2, std::nullopt, measure()));
    EXPECT_EQ(project.titles[0].lines, (Lines{u"a"}));
    EXPECT_EQ(project.titles[1].lines, (Lines{u"\U0001F600b"}));

    project.titles = {title({u"Hello"})};
    // Offset 99 is clamped to the end and -4 to the start. Both still make a second title, with
    // one side left empty.
    ASSERT_TRUE(splitTitleAtCursor(project, 0, u"Hello", 99, std::nullopt, measure()));
    EXPECT_EQ(project.titles[0].lines, (Lines{u"Hello"}));
    EXPECT_TRUE(project.titles[1].lines.empty());
    ASSERT_TRUE(splitTitleAtCursor(project, 0, u"Hello", -4, std::nullopt, measure()));
    EXPECT_TRUE(project.titles[0].lines.empty());
    EXPECT_EQ(project.titles[1].lines, (Lines{u"Hello"}));
}

TEST_F(TitleOperations, SplitInTheEditedTranslationDividesTheOwnText)
{
    project.languages = std::vector<TitleLanguage>{language(u"fr")};
    project.titles = {title({u"Good morning. How are you?"}, {}, {}, Translations{{u"fr", {u"Bonjour. \u00C7a va?"}}})};
    // The offset counts in the French text passed in: 9 is just behind "Bonjour. ". The title's
    // own text is then the one divided in proportion, and its cut lands between the two sentences.
    ASSERT_TRUE(splitTitleAtCursor(project, 0, u"Bonjour. \u00C7a va?", 9, u"fr", measure()));
    EXPECT_EQ(project.titles[0].linesIn(u"fr"), (Lines{u"Bonjour."}));
    EXPECT_EQ(project.titles[1].linesIn(u"fr"), (Lines{u"\u00C7a va?"}));
    EXPECT_EQ(project.titles[0].lines, (Lines{u"Good morning."}));
    EXPECT_EQ(project.titles[1].lines, (Lines{u"How are you?"}));
}

TEST_F(TitleOperations, SplitIntoPiecesKeepsTheFirstIdAndDividesTranslations)
{
    project.languages = std::vector<TitleLanguage>{language(u"fr")};
    const std::u16string french = u"Un. Deux. Trois.";
    project.titles = {title({u"One. Two. Three."}, u"BEN", 0, Translations{{u"fr", {french}}}), title({u"Next"})};
    const Uuid firstId = project.titles[0].id;

    // Three pieces give two new ids, because the first piece stays in the existing title. The
    // spaces around "Three." are trimmed.
    const auto ids = splitTitle(project, 0, {u"One.", u"Two.", u" Three. "}, std::nullopt, measure());
    ASSERT_EQ(ids.size(), 2u);
    ASSERT_EQ(project.titles.size(), 4u);
    EXPECT_EQ(project.titles[0].id, firstId);
    EXPECT_EQ(project.titles[1].id, ids[0]);
    EXPECT_EQ(project.titles[2].id, ids[1]);
    EXPECT_NE(ids[0], ids[1]);
    // The weights are the lengths of the trimmed pieces, 4, 4 and 6, so the expected French parts
    // come from the same division that the split has to make.
    const auto frenchParts = resplitText(french, {4, 4, 6});
    for (size_t j = 0; j < 3; ++j) {
        EXPECT_EQ(project.titles[j].speech, 0);
        EXPECT_EQ(project.titles[j].who, u"BEN");
        EXPECT_EQ(project.titles[j].linesIn(u"fr"), Lines{frenchParts[j]});
    }
    EXPECT_EQ(project.titles[2].lines, (Lines{u"Three."}));
    EXPECT_EQ(frenchParts, (Lines{u"Un.", u"Deux.", u"Trois."}));
    EXPECT_EQ(project.titles[3].lines, (Lines{u"Next"}));

    const auto before = project.titles;
    // A single piece is no split, and index 4 is one past the last of the four titles; both return
    // no ids.
    EXPECT_TRUE(splitTitle(project, 0, {u"One."}, std::nullopt, measure()).empty());
    EXPECT_TRUE(splitTitle(project, 4, {u"a", u"b"}, std::nullopt, measure()).empty());
    EXPECT_EQ(project.titles, before);
}

TEST_F(TitleOperations, MergeJoinsEveryLanguageAndKeepsTheFirstTitle)
{
    project.languages = std::vector<TitleLanguage>{language(u"fr")};
    project.titles = {title({}), title({}), title({}, u"ANNA", 2, Translations{{u"fr", {u"Bonjour"}}, {u"it", {u"Ciao"}}}),
                      title({u"Hello"}, u"BEN", 3, Translations{{u"es", {u"Hola"}}})};
    const Uuid blankId = project.titles[0].id, thirdId = project.titles[2].id;

    // Two blank titles merge into one blank title that keeps the first id. The list is now one
    // shorter, so index 1 below is the title that was third.
    mergeWithNext(project, 0, measure());
    ASSERT_EQ(project.titles.size(), 3u);
    EXPECT_EQ(project.titles[0].id, blankId);
    EXPECT_FALSE(project.titles[0].hasText());

    mergeWithNext(project, 1, measure());
    ASSERT_EQ(project.titles.size(), 2u);
    const TitleItem& merged = project.titles[1];
    EXPECT_EQ(merged.id, thirdId);
    EXPECT_EQ(merged.who, u"ANNA");
    EXPECT_EQ(merged.speech, 2);
    // The first title has no own text, so the joined text is just "Hello", without a blank line or
    // leading space.
    EXPECT_EQ(merged.lines, (Lines{u"Hello"}));
    // The second title's text under a code that is no language of the project is dropped.
    EXPECT_EQ(merged.translations, (Translations{{u"fr", {u"Bonjour"}}, {u"it", {u"Ciao"}}}));

    const auto before = project.titles;
    // Index 1 is now the last title and has no next one to merge with; -1 and 7 lie outside the
    // list.
    mergeWithNext(project, 1, measure());
    mergeWithNext(project, -1, measure());
    mergeWithNext(project, 7, measure());
    EXPECT_EQ(project.titles, before);
}

TEST_F(TitleOperations, MergeWrapsTheJoinedText)
{
    const Lines wrapped = wrapTitle(longText, measure());
    ASSERT_EQ(wrapped.size(), 2u);
    // Each title holds one line of the wrapped text. Joining must wrap the whole text afresh,
    // which gives the same two lines again.
    project.titles = {title({wrapped[0]}), title({wrapped[1]})};
    mergeWithNext(project, 0, measure());
    ASSERT_EQ(project.titles.size(), 1u);
    EXPECT_EQ(project.titles[0].lines, wrapped);
}

TEST_F(TitleOperations, IndexOfFindsTheFirstTitleWithTheId)
{
    project.titles = {title({u"a"}), title({u"b"})};
    // The copy shares its id with the title at 1, so a search that took the last match would
    // answer 2.
    project.titles.push_back(project.titles[1]);
    EXPECT_EQ(indexOf(project, project.titles[1].id), 1);
    EXPECT_EQ(indexOf(project, std::nullopt), std::nullopt);
    EXPECT_EQ(indexOf(project, Uuid::generate()), std::nullopt);
}

} // namespace
} // namespace lumetra::testing
