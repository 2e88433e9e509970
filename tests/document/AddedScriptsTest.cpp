/*
 * Exercises the two ways a further script enters a project, as the spoken script or as an added
 * language aligned with the existing titles, together with the choice of language codes and the
 * reading of a script from disk. The tests that need a project start from one short play and pass
 * it to functions that change it in place and report a refusal through their return value. A
 * script without speech is refused and must leave the project equal to a copy taken before.
 */
#include "app/document/AddedScripts.h"

#include "app/document/Languages.h"
#include "app/document/TitleMaking.h"
#include "engine/fonts/Fonts.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace {

// Making the titles and adding a language both measure text. Taking device and style from the
// project's own settings gives both the same basis.
MeasureContext measure(const Project& project)
{
    return deviceMeasureContext(project.settings.device, project.settings.style, 6.0);
}

// Two speeches, each a name in capitals followed by the spoken line. The text also serves as the
// translation, so both sides of the alignment have the same speeches.
const char16_t* play = u"ANNA\nGood morning. Did you sleep at all?\n\nBEN\nNot a wink. The wind kept me awake.\n";

Project projectOfPlay()
{
    Project project;
    project.scriptText = play;
    project.titles = makeTitles(PackedText::Utf16(project.scriptText), measure(project));
    return project;
}

// Marks the script as having speech; the tests of a refusal clear hasSpeech afterwards.
AddedScript scriptOf(std::u16string text, std::optional<std::u16string> language)
{
    return {std::move(text), std::move(language), true};
}

TEST(AddedScripts, ASpokenScriptIsSetAndRemovedWithItsLanguage)
{
    Project project = projectOfPlay();
    const Project before = project;
    // The script has a language and a text, which leaves the missing speech as the reason to
    // refuse it.
    AddedScript none = scriptOf(u"Just a line of prose.", u"en");
    none.hasSpeech = false;
    EXPECT_FALSE(applySpokenScript(project, none, u"prose.txt"));
    EXPECT_EQ(project, before);

    ASSERT_TRUE(applySpokenScript(project, scriptOf(play, u"it"), u"Visita.txt"));
    EXPECT_EQ(project.spokenScriptName, u"Visita.txt");
    EXPECT_EQ(project.spokenScriptText, play);
    EXPECT_EQ(project.spokenLanguage, u"it");
    removeSpokenScript(project);
    EXPECT_FALSE(project.spokenScriptName || project.spokenScriptText || project.spokenLanguage);
}

TEST(AddedScripts, AnAddedLanguageTakesAFreeCode)
{
    Project project = projectOfPlay();
    project.titlesLanguage = u"en";
    EXPECT_EQ(freeLanguageCode(project, u"fr"), u"fr");
    EXPECT_EQ(freeLanguageCode(project, std::nullopt), u"und");
    // The order of the list depends on the interface language, so the expected code is read from
    // it: the first entry, or the second if "en" happens to lead.
    EXPECT_EQ(freeLanguageCode(project, u"en"), allLanguages().front().code == u"en" ? allLanguages()[1].code
                                                                                     : allLanguages().front().code)
        << "the titles' language is taken: the first free one of the list";

    const auto code = addLanguageFromScript(project, scriptOf(play, u"fr"), u"Visite.txt", measure(project));
    ASSERT_EQ(code, u"fr");
    ASSERT_TRUE(project.languages);
    ASSERT_EQ(project.languages->size(), 1u);
    EXPECT_EQ((*project.languages)[0], (TitleLanguage{u"fr", u"Visite.txt", play, std::nullopt}));
    ASSERT_TRUE(project.titles[0].translations);
    EXPECT_TRUE(project.titles[0].translations->contains(u"fr")) << "the titles are aligned from the script";

    // The same language again gets the next free code.
    const auto second = addLanguageFromScript(project, scriptOf(play, u"fr"), u"Visite 2.txt", measure(project));
    ASSERT_TRUE(second);
    // Which code comes next depends on the list, so the test only requires one that differs.
    EXPECT_NE(*second, u"fr");
    EXPECT_EQ(project.languages->size(), 2u);

    AddedScript none = scriptOf(u"prose", u"de");
    none.hasSpeech = false;
    // The project holds two added languages by now, so the comparison also shows that a refusal
    // leaves those alone.
    const Project before = project;
    EXPECT_EQ(addLanguageFromScript(project, none, u"prose.txt", measure(project)), std::nullopt);
    EXPECT_EQ(project, before);
}

TEST(AddedScripts, TheTitlesLanguageNeverTakesAnAddedLanguagesCode)
{
    Project project = projectOfPlay();
    project.titlesLanguage = u"en";
    project.languages = {{{u"fr"}}};
    EXPECT_FALSE(setTitlesLanguage(project, u"fr"));
    EXPECT_EQ(project.titlesLanguage, u"en");
    EXPECT_TRUE(setTitlesLanguage(project, u"de"));
    EXPECT_EQ(project.titlesLanguage, u"de");
    // Having no language is a valid choice too and clears the earlier one.
    EXPECT_TRUE(setTitlesLanguage(project, std::nullopt));
    EXPECT_EQ(project.titlesLanguage, std::nullopt);
}

TEST(AddedScripts, AScriptIsReadWithItsLanguageAndErrorsNameTheChosenFile)
{
    const AddedScript script = readAddedScript(LUMETRA_TEST_DATA "/inspector/visit-fr.fountain", u"La Visite.fountain");
    EXPECT_TRUE(script.hasSpeech);
    EXPECT_EQ(script.language, u"fr");
    try {
        // The path and the given name differ on purpose: "Chosen.txt" in the message can only come
        // from the second argument.
        readAddedScript(LUMETRA_TEST_DATA "/inspector/missing.txt", u"Chosen.txt");
        FAIL() << "a missing file is an error";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("Chosen.txt"), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace lumetra
