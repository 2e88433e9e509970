/*
 * Checks how a script is cut into titles and how existing titles are cut again. makeTitles turns
 * each speech into titles of its own that carry speaker, act and speech number. remakeTitles
 * collects the titles of a speech, joins their text and cuts it anew, while titles that belong to
 * no speech or have no own text keep their place. The tests join the resulting lines again and
 * compare them with the source, so they show that no word is lost or repeated wherever the cuts
 * fall.
 */
#include "app/document/TitleMaking.h"

#include "app/document/TitleEditing.h"
#include "engine/Fitting.h"
#include "engine/Text.h"
#include "tests/document/TitleFixtures.h"

#include <set>

namespace lumetra::testing {
namespace {

// Long enough to need at least three titles, which the remake test below depends on.
const std::u16string longSpeech =
    u"Now is the winter of our discontent made glorious summer by this sun of York. And all the clouds "
    u"that loured upon our house in the deep bosom of the ocean buried. Now are our brows bound with "
    u"victorious wreaths, our bruised arms hung up for monuments.";

// Joins the own lines of the titles from from up to but not including to, so a test can compare
// the whole text without knowing where it was cut.
template <class List>
std::u16string ownText(const List& titles, size_t from, size_t to)
{
    Lines lines;
    for (size_t i = from; i < to; ++i) lines.insert(lines.end(), titles[i].lines.begin(), titles[i].lines.end());
    return joinedText(lines);
}

TEST_F(TitleOperations, MakeTitlesCutsEverySpeechOnItsOwn)
{
    // The heading gives the act, and each name opens a new speech. ANNA speaks twice but gets
    // numbers 0 and 2, so her speeches are never joined across BEN's.
    const auto titles = makeTitles(u"# Act One\n\nANNA\nYes.\n\nBEN\nNo.\n\nANNA\n" + longSpeech, measure());
    ASSERT_GE(titles.size(), 4u);
    EXPECT_EQ(titles[0].lines, (Lines{u"Yes."}));
    EXPECT_EQ(titles[0].speech, 0);
    EXPECT_EQ(titles[0].who, u"ANNA");
    EXPECT_EQ(titles[0].act, u"Act One");
    EXPECT_EQ(titles[1].lines, (Lines{u"No."}));
    EXPECT_EQ(titles[1].speech, 1);
    std::set<Uuid> ids;
    for (size_t i = 2; i < titles.size(); ++i) EXPECT_EQ(titles[i].speech, 2);
    for (const auto& t : titles) {
        EXPECT_FALSE(t.translations);
        ids.insert(t.id);
    }
    EXPECT_EQ(ids.size(), titles.size());
    EXPECT_EQ(ownText(titles, 2, titles.size()), longSpeech);
    // Text without a speaker's name holds no speech and makes no titles.
    EXPECT_TRUE(makeTitles(u"No speeches here.", measure()).empty());
}

TEST_F(TitleOperations, RemakeRecutsRunsAndKeepsTitlesOfNoSpeech)
{
    // One speech cut into one word per title, a hand-made title and a blackout inside it.
    const Lines words = {u"Now", u"is", u"the", u"winter", u"of", u"our", u"discontent."};
    // In the finished list the hand-made title stands at 3 and the blackout at 6, with runs of
    // three, two and two words around them.
    std::vector<TitleItem> titles;
    for (size_t i = 0; i < 3; ++i) titles.push_back(title({words[i]}, u"RICHARD", 0));
    titles.push_back(title({u"(He bows.)"}));
    for (size_t i = 3; i < 5; ++i) titles.push_back(title({words[i]}, u"RICHARD", 0));
    titles.push_back(title({}, u"RICHARD", 0)); // a blackout
    for (size_t i = 5; i < 7; ++i) titles.push_back(title({words[i]}, u"RICHARD", 0));

    const auto remade = remakeTitles(titles, u"RICHARD\nNow is the winter of our discontent.", measure());
    // Each run becomes one title and the two kept titles stay between them, making five. Words do
    // not cross a kept title, or "winter" could slip in front of the bow.
    ASSERT_EQ(remade.size(), 5u);
    EXPECT_EQ(remade[0].lines, (Lines{u"Now is the"}));
    EXPECT_EQ(remade[1], titles[3]);
    EXPECT_EQ(remade[2].lines, (Lines{u"winter of"}));
    EXPECT_EQ(remade[3], titles[6]);
    EXPECT_EQ(remade[4].lines, (Lines{u"our discontent."}));
    for (size_t i : {0, 2, 4}) {
        EXPECT_EQ(remade[i].speech, 0);
        EXPECT_EQ(remade[i].who, u"RICHARD");
        // Titles that were cut again get new ids; the kept ones above compare equal to the old
        // ones, id included.
        for (const auto& old : titles) EXPECT_NE(remade[i].id, old.id);
    }
}

TEST_F(TitleOperations, RemakeDividesATranslationOverTheNewTitlesOfItsSpeech)
{
    const std::u16string german = u"Nun ward der Winter unsers Missvergn\u00FCgens glorreicher Sommer durch die Sonne "
                                  u"Yorks. Und all die Wolken, die auf unser Haus gedr\u00FCckt, sind in des Weltmeers "
                                  u"tiefem Scho\u00DF begraben.";
    std::vector<TitleItem> titles = {title({longSpeech}, u"RICHARD", 0, Translations{{u"de", {german}}}),
                                     title({u"Hello."}, u"ANNA", 1, Translations{{u"fr", {u"Bonjour."}}})};
    // No script text is passed and both titles have a speech number, so those numbers alone decide
    // what belongs together.
    const auto remade = remakeTitles(titles, {}, measure());
    ASSERT_GE(remade.size(), 4u);
    // The last title is ANNA's, which leaves the others to RICHARD's speech.
    const size_t speechTitles = remade.size() - 1;
    std::vector<int64_t> weights;
    for (size_t i = 0; i < speechTitles; ++i) {
        ASSERT_EQ(remade[i].speech, 0);
        ASSERT_TRUE(remade[i].translations);
        EXPECT_EQ(remade[i].translations->size(), 1u);
        EXPECT_FALSE(remade[i].linesIn(u"de").empty()) << i;
        // Each German part is wrapped like a text of its own, so joining its lines and wrapping
        // them again must change nothing.
        EXPECT_EQ(remade[i].linesIn(u"de"), wrapTitle(joinedText(remade[i].linesIn(u"de")), measure()));
        weights.push_back(static_cast<int64_t>(text::graphemeCount(text::join(remade[i].lines, u" "))));
    }
    EXPECT_EQ(ownText(remade, 0, speechTitles), longSpeech);
    Lines germanLines;
    for (size_t i = 0; i < speechTitles; ++i) {
        const auto lines = remade[i].linesIn(u"de");
        germanLines.insert(germanLines.end(), lines.begin(), lines.end());
    }
    // Put back together in order, the parts give the German text complete, so the division only
    // chose where to cut.
    EXPECT_EQ(joinedText(germanLines), german);
    EXPECT_EQ(remade.back().translations, (Translations{{u"fr", {u"Bonjour."}}}));
}

TEST_F(TitleOperations, RemakePlacesEveryTitleByTextWhenOneSpeakerLacksASpeech)
{
    const std::u16string script = u"ANNA\nGood morning.\n\nBEN\nGood night.";
    // The stored indices are wrong; one title of a speaker has none, so all are placed by text.
    std::vector<TitleItem> titles = {title({u"Good"}, u"ANNA", 5), title({u"morning."}, u"ANNA"),
                                     title({u"Good night."}, u"BEN", 0)};
    // Both of ANNA's titles are found in the first speech and become one title, so three titles
    // shrink to two with the right numbers 0 and 1.
    const auto remade = remakeTitles(titles, script, measure());
    ASSERT_EQ(remade.size(), 2u);
    EXPECT_EQ(remade[0].lines, (Lines{u"Good morning."}));
    EXPECT_EQ(remade[0].speech, 0);
    EXPECT_EQ(remade[1].lines, (Lines{u"Good night."}));
    EXPECT_EQ(remade[1].speech, 1);

    // Nothing found for any title: every title is kept as it is.
    const auto kept = remakeTitles(titles, u"", measure());
    EXPECT_EQ(kept, titles);
    EXPECT_TRUE(remakeTitles({}, script, measure()).empty());
}

TEST_F(TitleOperations, RemakeKeepsTitlesWithTextOnlyInOtherLanguages)
{
    // The middle title has French text but no own text to cut, so it is kept whole. It also ends
    // the run before it, which is why "One" and "two" stay apart although they share a speech.
    std::vector<TitleItem> titles = {title({u"One"}, u"ANNA", 0), title({}, u"ANNA", 0, Translations{{u"fr", {u"Un"}}}),
                                     title({u"two"}, u"ANNA", 0)};
    const auto remade = remakeTitles(titles, {}, measure());
    ASSERT_EQ(remade.size(), 3u);
    EXPECT_EQ(remade[1], titles[1]);
    EXPECT_EQ(remade[0].lines, (Lines{u"One"}));
    EXPECT_EQ(remade[2].lines, (Lines{u"two"}));
}

} // namespace
} // namespace lumetra::testing
