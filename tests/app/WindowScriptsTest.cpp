#include "app/document/LanguageDetection.h"
#include "app/document/Languages.h"
#include "app/document/LumetraDocument.h"
#include "app/document/ScriptDocument.h"
#include "app/output/OutputManager.h"
#include "app/window/WindowModel.h"

#include "AppFixture.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QUndoStack>

namespace lumetra {
namespace {

QString fixture(const char* name) { return QStringLiteral(LUMETRA_TEST_DATA "/window/") + QString::fromLatin1(name); }

std::u16string fileText(const char* name) { return readScriptDocument(fixture(name).toStdString()); }

using testing::waitUntil;

// A window over the English visit with its titles made.
class WindowScriptsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OutputManager::shared().setOwner(nullptr);
        model = std::make_unique<WindowModel>(document, WindowServices::application());
        model->appeared();
        model->importScriptFile(fixture("visit.fountain"), QStringLiteral("visit.fountain"));
        ASSERT_TRUE(waitUntil([&] { return !model->state().working; }));
        ASSERT_FALSE(document.project().titles.empty());
        // The fixtures must be recognised for the language rules to be seen.
        ASSERT_EQ(dominantLanguage(fileText("visit-en.fountain")), u"en");
        ASSERT_EQ(dominantLanguage(fileText("visit-fr.fountain")), u"fr");
        document.undoStack()->clear();
    }
    void TearDown() override
    {
        model->windowClosed();
        model.reset();
    }
    void wait() { ASSERT_TRUE(waitUntil([&] { return !model->state().working; })); }
    const Project& project() const { return document.project(); }
    QString undoText() { return document.undoStack()->undoText(); }

    LumetraDocument document;
    std::unique_ptr<WindowModel> model;
};

TEST_F(WindowScriptsTest, SpokenScriptIsImportedRefusedAndRemovedAsOneStepEach)
{
    EXPECT_EQ(model->scriptTabState(), ScriptTabState::titlesScript) << "the titles' own script stands in";
    const std::optional<std::u16string> titlesLanguage = project().titlesLanguage;

    // A file without speech is refused and changes nothing.
    const Project before = project();
    model->importSpokenScriptFile(fixture("no-dialogue.txt"), QStringLiteral("no-dialogue.txt"));
    wait();
    EXPECT_EQ(project(), before);
    ASSERT_TRUE(model->state().importError);
    EXPECT_TRUE(model->state().importError->startsWith(QStringLiteral("No dialogue found.")));
    model->setState([](WindowState& s) { s.importError.reset(); });

    model->importSpokenScriptFile(fixture("visit-fr.fountain"), QStringLiteral("visit-fr.fountain"));
    wait();
    EXPECT_EQ(project().spokenScriptName, u"visit-fr.fountain");
    EXPECT_EQ(project().spokenLanguage, u"fr");
    EXPECT_EQ(project().titlesLanguage, titlesLanguage.value_or(u"en")) << "recorded when missing, else kept";
    EXPECT_EQ(undoText(), QStringLiteral("Import Spoken Script"));
    EXPECT_EQ(model->scriptTabState(), ScriptTabState::spoken);
    EXPECT_FALSE(model->spoken().page.empty());

    model->removeSpokenScript();
    EXPECT_FALSE(project().spokenScriptText);
    EXPECT_FALSE(project().spokenScriptName);
    EXPECT_FALSE(project().spokenLanguage);
    EXPECT_EQ(undoText(), QStringLiteral("Remove Spoken Script"));
}

TEST_F(WindowScriptsTest, AnImportedSpokenScriptKeepsARecordedTitlesLanguage)
{
    Project p = project();
    p.titlesLanguage = u"de";
    document.setProject(p, QStringLiteral("set"));
    model->importSpokenScriptFile(fixture("visit-fr.fountain"), QStringLiteral("visit-fr.fountain"));
    wait();
    EXPECT_EQ(project().titlesLanguage, u"de");
    EXPECT_EQ(project().spokenLanguage, u"fr");
}

TEST_F(WindowScriptsTest, AddedLanguagesTakeAFreeCodeAndAreShown)
{
    model->addLanguageFromScriptFile(fixture("visit-fr.fountain"), QStringLiteral("visit-fr.fountain"));
    wait();
    EXPECT_EQ(project().titlesLanguage, u"en") << "recorded on the way";
    ASSERT_EQ(project().languageCodes(), std::vector<std::u16string>{u"fr"});
    EXPECT_EQ(model->state().editLanguage, u"fr") << "the titles list shows the new language";
    EXPECT_EQ(undoText(), QStringLiteral("Add Language"));
    EXPECT_FALSE(project().titles.front().linesIn(u"fr").empty()) << "its speeches are divided over the titles";

    // English again: the titles' language is taken, so the first free code of the list.
    std::u16string expected = u"und";
    for (const LanguageEntry& entry : allLanguages()) {
        if (entry.code != u"en" && entry.code != u"fr") {
            expected = entry.code;
            break;
        }
    }
    model->addLanguageFromScriptFile(fixture("visit-en.fountain"), QStringLiteral("visit-en.fountain"));
    wait();
    EXPECT_EQ(project().languageCodes(), (std::vector<std::u16string>{u"fr", expected}));
    EXPECT_EQ(model->state().editLanguage, expected);

    // Renaming the edited language keeps it edited; a refused rename (to the titles' language)
    // leaves the project and the edited language alone.
    model->changeLanguage(expected, u"de");
    EXPECT_EQ(project().languageCodes(), (std::vector<std::u16string>{u"fr", u"de"}));
    EXPECT_EQ(model->state().editLanguage, u"de");
    EXPECT_EQ(undoText(), QStringLiteral("Change Language"));
    const int steps = document.undoStack()->count();
    model->changeLanguage(u"de", u"en");
    EXPECT_EQ(project().languageCodes(), (std::vector<std::u16string>{u"fr", u"de"}));
    EXPECT_EQ(model->state().editLanguage, u"de");
    EXPECT_EQ(document.undoStack()->count(), steps);

    // Removing the edited language goes back to the titles' own text.
    model->removeLanguage(u"de");
    EXPECT_EQ(project().languageCodes(), std::vector<std::u16string>{u"fr"});
    EXPECT_EQ(model->state().editLanguage, std::nullopt);
    EXPECT_EQ(undoText(), QStringLiteral("Remove Language"));

    model->addLanguageFromScriptFile(fixture("no-dialogue.txt"), QStringLiteral("no-dialogue.txt"));
    wait();
    EXPECT_EQ(project().languageCodes(), std::vector<std::u16string>{u"fr"});
    EXPECT_TRUE(model->state().importError);
}

TEST_F(WindowScriptsTest, AnAddedLanguageKeepsEditsMadeWhileItWasRead)
{
    // Each edit lands before the job's result, which is applied on a later turn.
    struct Case {
        const char* name;
        std::function<void(Project&)> edit;
        std::function<void(const Project&)> check;
    } cases[] = {
        {"a title edited", [](Project& p) { p.titles.back().lines = {u"Edited meanwhile."}; },
         [](const Project& p) { EXPECT_EQ(p.titles.back().lines, std::vector<std::u16string>{u"Edited meanwhile."}); }},
        {"the projected language", [](Project& p) { p.projectedLanguage = u"fr"; },
         [](const Project& p) { EXPECT_EQ(p.projectedLanguage, u"fr"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Project start = project();
        model->addLanguageFromScriptFile(fixture("visit-fr.fountain"), QStringLiteral("visit-fr.fountain"));
        Project edited = project();
        c.edit(edited);
        document.setProject(edited, QStringLiteral("Edit"));
        wait();
        EXPECT_EQ(project().languageCodes(), std::vector<std::u16string>{u"fr"});
        EXPECT_FALSE(project().titles.front().linesIn(u"fr").empty());
        c.check(project());
        document.setProject(start, QStringLiteral("Back"));
    }
}

TEST_F(WindowScriptsTest, PreviewLinesAndTheInspectorsRecords)
{
    const auto& titles = project().titles;
    model->setState([&](WindowState& s) { s.selection = titles[1].id; });
    EXPECT_EQ(model->previewLines(), titles[1].lines);
    model->setState([&](WindowState& s) { s.selection.reset(); });
    EXPECT_EQ(model->previewLines(), titles[0].lines);
    // No title has text in the edited language: the sample.
    Project p = project();
    p.languages = std::vector<TitleLanguage>{{u"de", std::nullopt, std::nullopt, std::nullopt}};
    p.projectedLanguage = u"de";
    p.titles[2].setLines({u"Guten Morgen."}, u"de");
    document.setProject(p, QStringLiteral("set"));
    model->setState([](WindowState& s) { s.editLanguage = u"de"; });
    EXPECT_EQ(model->previewLines(), std::vector<std::u16string>{u"Guten Morgen."});
    model->setState([&](WindowState& s) { s.selection = project().titles[0].id; });
    EXPECT_EQ(model->previewLines(), std::vector<std::u16string>{u"Guten Morgen."}) << "the selection has none";
    Project none = project();
    none.titles[2].setLines({}, u"de");
    document.setProject(none, QStringLiteral("set"));
    EXPECT_EQ(model->previewLines(),
              (std::vector<std::u16string>{u"The quick brown fox jumps over", u"the lazy dog."}));

    const TranslationsInfo info = model->translationsInfo();
    EXPECT_EQ(info.untranslatedProjected, int64_t(project().titles.size()));
    EXPECT_EQ(info.taken, (std::set<std::u16string>{u"de", *project().titlesLanguage}));
    info.setProjected(std::nullopt);
    EXPECT_EQ(project().projectedLanguage, std::nullopt);
    EXPECT_EQ(model->translationsInfo().untranslatedProjected, 0);
    const ScriptsInfo scripts = model->scriptsInfo();
    EXPECT_EQ(scripts.titlesName, u"visit.fountain");
    EXPECT_EQ(scripts.spoken, &model->spoken());
}

} // namespace
} // namespace lumetra
