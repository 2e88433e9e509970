/*
 * Checks what is derived from a project for the inspector: the lines of the preview and the
 * summary of its languages, both computed anew from the project passed in.
 */
#include "app/document/InspectorInfo.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace {

// Without translations the optional stays unset instead of holding an empty map. The fresh id lets
// a test select this title.
TitleItem titleWith(std::vector<std::u16string> lines, Translations translations = {})
{
    TitleItem title;
    title.id = Uuid::generate();
    title.lines = std::move(lines);
    if (!translations.empty()) title.translations = std::move(translations);
    return title;
}

TEST(InspectorInfo, PreviewLinesFollowTheSelectionAndTheEditLanguage)
{
    Project project;
    // The fallback when no title has text in the language asked for.
    const std::vector<std::u16string> sample{u"The quick brown fox jumps over", u"the lazy dog."};
    EXPECT_EQ(previewLines(project, std::nullopt, std::nullopt), sample);

    project.titles = {titleWith({}), titleWith({u"First"}, {{u"fr", {u"Premier"}}}), titleWith({u"Second"})};
    const Uuid blank = project.titles[0].id;
    const Uuid second = project.titles[2].id;
    EXPECT_EQ(previewLines(project, second, std::nullopt), std::vector<std::u16string>{u"Second"});
    EXPECT_EQ(previewLines(project, blank, std::nullopt), std::vector<std::u16string>{u"First"})
        << "a selected title without text gives way to the first with some";
    // The selected title has no French, so the first title that has some is shown. With German,
    // which no title has, the next check gets the sample and not the original text.
    EXPECT_EQ(previewLines(project, second, u"fr"), std::vector<std::u16string>{u"Premier"});
    EXPECT_EQ(previewLines(project, std::nullopt, u"de"), sample);
}

TEST(InspectorInfo, LanguagesTakenAndTitlesWithoutProjectedText)
{
    Project project;
    project.titlesLanguage = u"en";
    project.languages = {{{u"fr"}, {u"de"}}};
    project.titles = {titleWith({u"One"}, {{u"fr", {u"Un"}}}), titleWith({u"Two"}), titleWith({}, {{u"de", {u"Drei"}}}),
                      titleWith({}) /* a blackout: never counted */, titleWith({u"Four"}, {{u"fr", {u""}}})};
    LanguagesInfo info = languagesInfo(project);
    EXPECT_EQ(info.taken, (std::set<std::u16string>{u"en", u"fr", u"de"}));
    EXPECT_EQ(info.untranslatedProjected, 0) << "nothing projected";
    project.projectedLanguage = u"fr";
    info = languagesInfo(project);
    // "Two" has no translation, the third title has only German and "Four" has an empty French
    // line, which makes 3. The third counts although its own lines are empty, and "One" is covered
    // by "Un".
    EXPECT_EQ(info.untranslatedProjected, 3);
    EXPECT_EQ(info.projected, u"fr");
    EXPECT_EQ(info.languages.size(), 2u);
}

} // namespace
} // namespace lumetra
