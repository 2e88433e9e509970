/*
 * Exercises a project upgrade made of two functions: needsMigration says whether migrate would
 * change the project, and migrate does the work. The tests fill the fixture's shared project, run
 * migrate, and where something changed they ask needsMigration again and expect false, so one pass
 * must be enough. The repairs covered are shorter language codes, an old marker in a script's
 * name, and one-line translations too wide for the display.
 */
#include "app/document/Migration.h"

#include "engine/Fitting.h"
#include "tests/document/TitleFixtures.h"

namespace lumetra::testing {
namespace {

const std::u16string wideLine = u"Now is the winter of our discontent made glorious summer by this sun of York";

TEST_F(TitleOperations, MigrationShortensLanguageCodes)
{
    // The code sits in three places: the language list, the projected language and the keys of the
    // translations. All must change together, or the translation would be filed under a language
    // the project no longer lists.
    for (const std::u16string code : {u"fr_FR", u"fr-FR"}) {
        project = Project();
        project.languages = std::vector<TitleLanguage>{language(code)};
        project.projectedLanguage = code;
        project.titles = {title({u"Hello"}, {}, {}, Translations{{code, {u"Bonjour"}}})};
        ASSERT_TRUE(needsMigration(project, measure())) << utf8(code);
        migrate(project, measure());
        EXPECT_EQ(project.languageCodes(), Lines{u"fr"});
        EXPECT_EQ(project.projectedLanguage, u"fr");
        EXPECT_EQ(project.titles[0].translations, (Translations{{u"fr", {u"Bonjour"}}}));
        EXPECT_FALSE(needsMigration(project, measure()));
    }
}

TEST_F(TitleOperations, MigrationThatCannotChangeAnythingIsNotNeeded)
{
    // The short forms are taken: by the titles' language, and by another language.
    project.titlesLanguage = u"en";
    project.languages = std::vector<TitleLanguage>{language(u"en-GB"), language(u"de"), language(u"de-AT")};
    // A single word wider than the display wraps to itself.
    project.titles = {title({u"Hi"}, {}, {}, Translations{{u"de", {std::u16string(90, u'W')}}})};
    // Being too wide is not enough to need migration. Wrapping must also give different lines, or
    // needsMigration would stay true after every pass.
    EXPECT_TRUE(hasTooWideSingleLineTranslation(project, measure()));
    EXPECT_FALSE(needsMigration(project, measure()));
    const Project before = project;
    migrate(project, measure());
    EXPECT_EQ(project.languages, before.languages);
    EXPECT_EQ(project.titles, before.titles);

    EXPECT_FALSE(needsMigration(Project(), measure()));
}

TEST_F(TitleOperations, MigrationRecordsTheOldTranslatedByMarker)
{
    TitleLanguage marked = language(u"it");
    // The name after the marker wins over the DeepL already recorded. The other language's name
    // has the same form but ends in .txt, so it counts as a file name and stays.
    marked.scriptName = u"Tradotto da macOS";
    marked.translatedBy = u"DeepL";
    TitleLanguage file = language(u"fr");
    file.scriptName = u"Traduit par macOS.txt";
    project.languages = std::vector<TitleLanguage>{marked, file};
    ASSERT_TRUE(needsMigration(project, measure()));
    migrate(project, measure());
    EXPECT_FALSE(project.languages->at(0).scriptName);
    EXPECT_EQ(project.languages->at(0).translatedBy, u"macOS");
    EXPECT_EQ(project.languages->at(1), file);
    EXPECT_FALSE(needsMigration(project, measure()));
}

TEST_F(TitleOperations, MigrationWrapsOnlyTooWideOneLineTranslations)
{
    const Lines wrapped = wrapTitle(wideLine, measure());
    ASSERT_EQ(wrapped.size(), 2u);
    project.titles = {title({wideLine}, {}, {},
                            Translations{{u"de", {wideLine}}, {u"fr", {u"Oui"}}, {u"it", {wideLine, u"ancora"}}})};
    ASSERT_TRUE(needsMigration(project, measure()));
    migrate(project, measure());
    // The title's own line has the same wide text and is left alone. So is the Italian
    // translation, which already has two lines.
    EXPECT_EQ(project.titles[0].lines, Lines{wideLine});
    EXPECT_EQ(project.titles[0].translations,
              (Translations{{u"de", wrapped}, {u"fr", {u"Oui"}}, {u"it", {wideLine, u"ancora"}}}));
    EXPECT_FALSE(needsMigration(project, measure()));
}

} // namespace
} // namespace lumetra::testing
