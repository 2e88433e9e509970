/*
 * Checks how the translations stored in titles follow a project's list of languages and the script
 * each language may carry. Every test starts from the same project, whose titles point to the
 * speeches of its script by number. A test sets languages or stored texts, calls a free function
 * that changes the project in place, then reads the titles back by language code. Some tests keep
 * a copy of the project to compare with, which works because changing one copy leaves the other as
 * it was.
 */
#include "app/document/ProjectLanguages.h"

#include "app/document/TitleMaking.h"
#include "engine/Fitting.h"
#include "tests/document/TitleFixtures.h"

namespace lumetra::testing {
namespace {

const std::u16string script = u"ANNA\nGood morning. How are you?\n\nBEN\nVery well.\n\nCARL\nAnd I?";
// Stops after BEN, so CARL, speech 2 of the script, has no counterpart to align with.
const std::u16string french = u"ANNA\nBonjour. Comment vas-tu?\n\nBEN\nTr\u00E8s bien.";

class ProjectLanguages : public TitleOperations {
protected:
    void SetUp() override
    {
        TitleOperations::SetUp();
        project.scriptText = script;
        // ANNA's speech 0 is spread over two titles, so its translation has to be divided between
        // them. The third title has no speech number and so stands outside any alignment.
        project.titles = {title({u"Good morning."}, u"ANNA", 0), title({u"How are you?"}, u"ANNA", 0),
                          title({u"(Music)"}), title({u"Very well."}, u"BEN", 1), title({u"And I?"}, u"CARL", 2)};
    }

    Lines linesIn(size_t i, const std::u16string& code) const { return project.titles[i].linesIn(code); }
};

TEST_F(ProjectLanguages, AligningFromAScriptFillsTheTitlesOfAlignedSpeeches)
{
    // The result has one entry per title, in title order; an empty string marks a title that gets
    // no text, here the third and fifth.
    EXPECT_EQ(translatedTexts(project, french),
              (Lines{u"Bonjour.", u"Comment vas-tu?", u"", u"Tr\u00E8s bien.", u""}));

    project.titles[2].setLines({u"(Musique)"}, u"fr");
    project.titles[4].setLines({u"Et moi?"}, u"fr");
    // This title does have a partner, so its old text must be replaced, unlike the two set above.
    project.titles[0].setLines({u"Salut"}, u"fr");
    alignTranslatedScript(project, u"fr", french, measure());
    EXPECT_EQ(linesIn(0, u"fr"), (Lines{u"Bonjour."}));
    EXPECT_EQ(linesIn(1, u"fr"), (Lines{u"Comment vas-tu?"}));
    EXPECT_EQ(linesIn(2, u"fr"), (Lines{u"(Musique)"})); // no speech: keeps its text
    EXPECT_EQ(linesIn(3, u"fr"), (Lines{u"Tr\u00E8s bien."}));
    EXPECT_EQ(linesIn(4, u"fr"), (Lines{u"Et moi?"})); // CARL finds no partner

    EXPECT_TRUE(translatedTexts(Project(), french).empty());
}

TEST_F(ProjectLanguages, RealigningStartsCleanAndNeedsAScript)
{
    // French has a script and German has none; Spanish, used below, is not in the list at all.
    project.languages = std::vector<TitleLanguage>{language(u"fr", french), language(u"de")};
    project.titles[4].setLines({u"Et moi?"}, u"fr");
    project.titles[4].setLines({u"Und ich?"}, u"de");

    Project unchanged = project;
    realignLanguage(unchanged, u"de", measure()); // no script: its translations stay
    realignLanguage(unchanged, u"es", measure());
    EXPECT_EQ(unchanged.titles, project.titles);

    Project one = project;
    realignLanguage(one, u"fr", measure());
    EXPECT_EQ(one.titles[0].linesIn(u"fr"), (Lines{u"Bonjour."}));
    // Realigning drops the language's old texts first, so a title without a partner ends up empty.
    // alignTranslatedScript alone would have kept this one.
    EXPECT_EQ(one.titles[4].linesIn(u"fr"), Lines{});
    EXPECT_EQ(one.titles[4].linesIn(u"de"), (Lines{u"Und ich?"}));

    realignAllLanguages(project, measure());
    for (size_t i = 0; i < project.titles.size(); ++i) {
        EXPECT_EQ(project.titles[i].linesIn(u"fr"), one.titles[i].linesIn(u"fr")) << i;
        // Realigning all languages also clears those without a script, whereas realignLanguage
        // left the German text alone.
        EXPECT_TRUE(linesIn(i, u"de").empty()) << i;
    }
    // Both of its codes are gone, so the map itself is gone too, not just emptied.
    EXPECT_FALSE(project.titles[4].translations);
}

TEST_F(ProjectLanguages, RealigningAfterTitlesAreMadeAgain)
{
    project.languages = std::vector<TitleLanguage>{language(u"fr", french)};
    // Titles made from the script come one per speech here, so ANNA's two sentences share a title
    // and the French for them is wrapped as one text.
    project.titles = makeTitles(PackedText::Utf16(project.scriptText), measure());
    realignAllLanguages(project, measure());
    ASSERT_EQ(project.titles.size(), 3u);
    EXPECT_EQ(linesIn(0, u"fr"), wrapTitle(u"Bonjour. Comment vas-tu?", measure()));
    EXPECT_EQ(linesIn(1, u"fr"), (Lines{u"Tr\u00E8s bien."}));
    EXPECT_TRUE(linesIn(2, u"fr").empty());
}

TEST_F(ProjectLanguages, WouldChangeTellsWhetherTheTitlesDifferFromTheScript)
{
    project.languages = std::vector<TitleLanguage>{language(u"fr", french)};
    // Aligning first makes the stored texts equal to what the script gives, so the single edit
    // below is the only difference.
    realignLanguage(project, u"fr", measure());
    EXPECT_FALSE(wouldChangeTranslations(project, u"fr", french, measure()));
    project.titles[3].setLines({u"Bien."}, u"fr");
    EXPECT_TRUE(wouldChangeTranslations(project, u"fr", french, measure()));
    EXPECT_EQ(project.languages->front().scriptText, french); // the project itself is not touched
    EXPECT_FALSE(wouldChangeTranslations(project, u"de", french, measure())); // no such language
}

TEST_F(ProjectLanguages, SettingAScriptNeedsTheLanguage)
{
    // With no language list the call does nothing; it does not create an entry for the code.
    setLanguageScript(project, french, u"fr");
    EXPECT_FALSE(project.languages);
    project.languages = std::vector<TitleLanguage>{language(u"de"), language(u"fr")};
    setLanguageScript(project, french, u"fr");
    EXPECT_EQ(project.languages->at(1).scriptText, french);
    EXPECT_FALSE(project.languages->at(0).scriptText);
    // Storing a script does not align it; the titles stay without French until a realign is asked
    // for.
    EXPECT_TRUE(linesIn(0, u"fr").empty());
}

TEST_F(ProjectLanguages, ApplyingTranslatedTextsPairsIdsWithTexts)
{
    // The third id belongs to no title, so its text "Perdu" is dropped without shifting the pairs
    // around it.
    const auto ids = std::vector<Uuid>{project.titles[0].id, project.titles[1].id, Uuid::generate(), project.titles[3].id};
    project.titles[1].setLines({u"Ancien"}, u"fr");
    applyTranslations(project, {u"  Bonjour.\n", u" \n", u"Perdu"}, ids, u"fr", measure());
    EXPECT_EQ(linesIn(0, u"fr"), (Lines{u"Bonjour."}));
    EXPECT_EQ(linesIn(1, u"fr"), (Lines{u"Ancien"})); // blank text: kept
    EXPECT_TRUE(linesIn(3, u"fr").empty());            // more ids than texts

    // With no code the text goes to the title's own lines, and its translations stay.
    applyTranslations(project, {u"Hello there."}, {project.titles[0].id}, std::nullopt, measure());
    EXPECT_EQ(project.titles[0].lines, (Lines{u"Hello there."}));
    EXPECT_EQ(linesIn(0, u"fr"), (Lines{u"Bonjour."}));
}

TEST_F(ProjectLanguages, RemovingALanguageClearsItEverywhere)
{
    project.languages = std::vector<TitleLanguage>{language(u"fr")};
    project.projectedLanguage = u"fr";
    project.titles[0].setLines({u"Bonjour."}, u"fr");
    project.titles[1].setLines({u"Comment?"}, u"fr");
    project.titles[1].setLines({u"Wie?"}, u"de");
    removeLanguage(project, u"fr");
    EXPECT_FALSE(project.languages);
    EXPECT_FALSE(project.projectedLanguage);
    EXPECT_FALSE(project.titles[0].translations);
    // German is not in the language list, yet its text survives: only the removed code is cleared.
    EXPECT_EQ(project.titles[1].translations, (Translations{{u"de", {u"Wie?"}}}));
}

TEST_F(ProjectLanguages, RenamingACodeMovesItsTextsUnlessRefused)
{
    project.titlesLanguage = u"en";
    project.projectedLanguage = u"fr";
    project.languages = std::vector<TitleLanguage>{language(u"fr", french), language(u"de")};
    project.titles[0].setLines({u"Bonjour."}, u"fr");
    project.titles[1].setLines({u"Stale"}, u"es");

    const Project before = project;
    // Refused in turn: the code it already has, the code of the titles' own language, a code
    // another language uses, and a code that is not in the list. The last pair aims at "es", so it
    // also shows that the stale text there is left alone on refusal.
    for (const auto& [from, to] : std::vector<std::pair<std::u16string, std::u16string>>{
             {u"fr", u"fr"}, {u"fr", u"en"}, {u"fr", u"de"}, {u"it", u"es"}}) {
        changeLanguageCode(project, from, to);
        EXPECT_EQ(project.languages, before.languages) << utf8(from) << " -> " << utf8(to);
        EXPECT_EQ(project.titles, before.titles);
    }

    changeLanguageCode(project, u"fr", u"es");
    // The renamed language keeps its place in the list as well as its script.
    EXPECT_EQ(project.languageCodes(), (Lines{u"es", u"de"}));
    EXPECT_EQ(project.languages->front().scriptText, french);
    EXPECT_EQ(project.projectedLanguage, u"es");
    EXPECT_EQ(project.titles[0].translations, (Translations{{u"es", {u"Bonjour."}}}));
    EXPECT_FALSE(project.titles[1].translations); // a stale text under the new code goes
}

} // namespace
} // namespace lumetra::testing
