/*
 * Runs the export and import commands of a WindowController against a real document, with hooks
 * answering in place of the file panels. A fixture test sets `chosen`, the path the panels return,
 * and sometimes `pick`, which changes the export choice. It then runs the command and looks at the
 * written file, the undo stack or the controller's state. The wording of the import report and the
 * export panel are tested without the fixture.
 */
#include "app/project/LumetraDocument.h"
#include "app/exchange/ExchangePanels.h"
#include "app/exchange/ExportChoice.h"
#include "app/exchange/ExportOptionsView.h"
#include "app/exchange/TitlesExchange.h"
#include "app/exchange/TitlesExport.h"
#include "app/output/OutputManager.h"
#include "app/services/ApplicationServices.h"
#include "app/window/WindowAlerts.h"
#include "app/window/ImportFlows.h"
#include "app/window/ModeSwitch.h"
#include "app/window/WindowController.h"
#include "engine/Text.h"

#include "ExchangeFixtures.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <fstream>

namespace lumetra {
namespace {

// Binary mode keeps line ends as written, so the comparison is byte for byte.
std::string slurp(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TitlesExchangeWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        document.setProject(testing::exchangeProject(), QStringLiteral("Set Up"));
        // Clearing the stack lets the tests count undo steps from 0, whatever setting the project
        // added.
        document.undoStack()->clear();
        // Read back from the document, so that it can be compared with the project after an undo.
        initial = document.project();
        view = std::make_unique<WindowController>(document, services.window());
        WindowController::Hooks hooks;
        hooks.endEditing = [this] { ++endedEdits; };
        // Notes the suggested name and the language the choice starts with before `pick` can
        // change the choice. The order matters: noted afterwards, startLanguage could be the
        // test's own pick.
        hooks.chooseExportFile = [this](ExportChoice& choice, const QString& name, const std::vector<ExportLanguage>&,
                                        const std::optional<std::u16string>&) -> std::optional<QString> {
            suggested = name;
            startLanguage = choice.language();
            if (pick) pick(choice);
            return chosen;
        };
        hooks.chooseTitlesFile = [this] { return chosen; };
        // The hooks are in place before appeared() and before any command runs.
        view->setHooks(hooks);
        view->appeared();
    }
    void TearDown() override
    {
        // The controller hears that its window closed while the document and services it was built
        // from still exist.
        view->windowClosed();
        view.reset();
    }

    QTemporaryDir dir;
    ApplicationServices services;
    LumetraDocument document;
    Project initial;
    std::unique_ptr<WindowController> view;
    int endedEdits = 0;
    // Answer of both file hooks; while it is unset they return no file.
    std::optional<QString> chosen;
    // May stay empty, in which case the export choice is left as offered.
    std::function<void(ExportChoice&)> pick;
    QString suggested;
    std::optional<std::u16string> startLanguage;
};

TEST_F(TitlesExchangeWindow, ExportWritesTheChosenFormatAndLanguageAfterEndingTheEdit)
{
    view->setState([](WindowController::State& s) { s.editLanguage = u"fr"; });
    chosen = dir.filePath(QStringLiteral("out.fountain"));
    // Only the format is changed, so the language is still the French the choice started with.
    pick = [](ExportChoice& choice) { choice.setFormat(ExportFormat::fountain); };
    view->imports().exportTitles();
    EXPECT_EQ(endedEdits, 1);
    EXPECT_EQ(suggested, "visit");
    EXPECT_EQ(startLanguage, u"fr") << "the export starts in the language being edited";
    // Title 2 has no French and adds nothing to the first speech. Titles 3 and 4 have none either
    // and leave no trace, so title 5 follows as a second ANNA block.
    EXPECT_EQ(slurp(*chosen), "ANNA\nBonjour. Tu as dormi ?\n\nANNA\nD'abord le café.\n");
    EXPECT_FALSE(document.isEdited());

    // CSV ignores the language; a write error becomes the window's error.
    pick = [](ExportChoice& choice) { choice.setFormat(ExportFormat::csv); };
    // The folder "missing" is never created, so the file cannot be opened for writing.
    chosen = dir.filePath(QStringLiteral("missing/out.csv"));
    view->imports().exportTitles();
    ASSERT_TRUE(view->state().importError);
    EXPECT_TRUE(view->state().importError->contains(QStringLiteral("out.csv")));
}

TEST_F(TitlesExchangeWindow, ImportIsOneUndoStepWithAReportAndSwitchesToItsLanguage)
{
    chosen = dir.filePath(QStringLiteral("back.csv"));
    // Spanish is not in the project yet and its column comes first. Row 1 sets Spanish and has an
    // empty French cell; row 2 has only French. That makes one Spanish change and two French ones.
    std::ofstream(chosen->toStdString(), std::ios::binary) << "#,es,fr\r\n1,Buenos días.,\r\n2,,Le vent\r\n";
    ASSERT_TRUE(view->focusedValues().titlesExchange);
    view->focusedValues().titlesExchange->importTitles();
    EXPECT_EQ(document.undoStack()->count(), 1);
    EXPECT_EQ(document.undoStack()->undoText(), "Import Titles");
    // The empty French cell removes title 1's translation. The report names each language.
    EXPECT_EQ(view->state().importReport, "1 title changed in Spanish. 2 titles changed in French.");
    EXPECT_EQ(view->state().editLanguage, u"es") << "the added language is edited next";
    // A language new to the project goes after the existing ones, whatever its column's place in
    // the file.
    EXPECT_EQ(view->project().languageCodes(), (std::vector<std::u16string>{u"fr", u"de", u"es"}));
    // One undo must bring back the texts, the removed translation and the language list together.
    document.undoStack()->undo();
    EXPECT_EQ(view->project(), initial);
}

TEST_F(TitlesExchangeWindow, ADocumentInNoRecognisedLanguageReplacesTheTitlesOwnTextNotALanguage)
{
    chosen = dir.filePath(QStringLiteral("dates.txt"));
    // Digits and punctuation give no hint of a language, so the texts go to the titles' own, which
    // is English in this project.
    std::ofstream(chosen->toStdString()) << "1\n1914 !\n2\n1918 ?\n";
    view->focusedValues().titlesExchange->importTitles();
    EXPECT_EQ(view->state().importReport, "2 titles changed in English.");
    EXPECT_EQ(view->project().titles[0].lines, std::vector<std::u16string>{u"1914 !"});
    EXPECT_EQ(view->project().titles[1].lines, std::vector<std::u16string>{u"1918 ?"});
    // The other texts of every title must stay, including the translations of the two titles that
    // were changed.
    for (size_t i = 0; i < initial.titles.size(); ++i)
        EXPECT_EQ(view->project().titles[i].translations, initial.titles[i].translations) << i;
    EXPECT_EQ(view->project().languages, initial.languages);
}

TEST_F(TitlesExchangeWindow, ControlCharactersOfTheFileAreDropped)
{
    chosen = dir.filePath(QStringLiteral("back.csv"));
    // The length is given because the string holds a zero byte: built from the literal alone it
    // would end after "vent". The header takes 6 bytes and the row 24, which makes 30; a change to
    // the text needs a new count.
    std::ofstream(chosen->toStdString(), std::ios::binary) << std::string("#,fr\r\n1,Le\x01 vent\0 se l\x1F\xC3\xA8ve.\r\n", 30);
    view->focusedValues().titlesExchange->importTitles();
    EXPECT_EQ(view->state().importReport, "1 title changed in French.");
    EXPECT_EQ(view->project().titles[0].linesIn(u"fr"), std::vector<std::u16string>{u"Le vent se lève."});
}

TEST(TitlesChangedReport, NamesEachLanguage)
{
    using Changed = TitlesImportOutcome::Changed;
    // One title takes the singular, while 0 takes the plural. The code "titles" is worded as the
    // titles' language, and a code without a known name is shown as it is.
    const struct {
        std::vector<Changed> changes;
        const char* report;
    } cases[] = {
        {{{u"en", 88}}, "88 titles changed in English."},
        {{{u"en", 1}}, "1 title changed in English."},
        {{{u"de", 0}, {u"it", 3}}, "0 titles changed in German. 3 titles changed in Italian."},
        {{{u"titles", 2}}, "2 titles changed in the titles’ language."},
        {{{u"qxx", 1}}, "1 title changed in qxx."},
    };
    for (const auto& c : cases) EXPECT_EQ(titlesChangedReport(c.changes), QString::fromUtf8(c.report));
}

TEST_F(TitlesExchangeWindow, AFileWithoutNumberedTitlesChangesNothingAndSaysSo)
{
    chosen = dir.filePath(QStringLiteral("notes.txt"));
    std::ofstream(chosen->toStdString()) << "Thanks for the play!\n";
    view->imports().importTitles();
    // An import that finds nothing must not leave an empty undo step behind.
    EXPECT_EQ(document.undoStack()->count(), 0);
    ASSERT_TRUE(currentAlert(view->state()));
    EXPECT_TRUE(currentAlert(view->state())->message.startsWith(QStringLiteral("No numbered titles were found.")));
}

TEST_F(TitlesExchangeWindow, TheMenuItemsNeedEditModeTitlesAndNoJob)
{
    EXPECT_TRUE(view->focusedValues().titlesExchange);
    // The value is asked for anew after each change, and it is empty while the commands are
    // unavailable.
    view->modes().setMode(Mode::show);
    EXPECT_FALSE(view->focusedValues().titlesExchange);
    view->modes().setMode(Mode::edit);
    // The mode is back to edit at this point, so the running job alone takes the commands away.
    view->setState([](WindowController::State& s) { s.working = QStringLiteral("Busy"); });
    EXPECT_FALSE(view->focusedValues().titlesExchange);
}

TEST(ExportPanel, TheFormatSwitchesTheFileTypeAndTheNamesExtension)
{
    ExportChoice choice;
    ExportPanel panel(nullptr, choice, QStringLiteral("visit"), exportLanguages(testing::exchangeProject()), u"en");
    EXPECT_EQ(panel.defaultSuffix(), "docx");
    // The suggested name has no extension; the panel adds that of the starting format, which is
    // Word.
    EXPECT_EQ(panel.typedName(), "visit.docx");
    // Entry 1 is CSV. The suffix, the filter and the typed name have to change together, and the
    // name's old extension is replaced: "visit.docx" becomes "visit.csv", not "visit.docx.csv".
    panel.options()->formatPicker()->setCurrentIndex(1);
    EXPECT_EQ(panel.defaultSuffix(), "csv");
    EXPECT_EQ(panel.nameFilters(), QStringList{contentType(ExportFormat::csv).nameFilter});
    EXPECT_EQ(panel.typedName(), "visit.csv");
}

} // namespace
} // namespace lumetra
