/*
 * Checks the window's logic, first without a window and then through a real one.
 * WindowControllerTest runs imports, alerts, modes and the display on a WindowController over an
 * empty document, while the DocumentWindow tests start the application and press its buttons,
 * menus and dialogs. Work runs in jobs: a call sets the working state, a thread reads the file,
 * and the event loop brings the result back as a change of the project, so the tests wait for
 * working to clear before they look. A failure ends in the state as an error, and currentAlert()
 * turns the state into the one alert to show.
 */
#include "app/document/ProjectFile.h"
#include "app/document/ReaderModules.h"
#include "app/output/OutputManager.h"
#include "app/project/LumetraDocument.h"
#include "app/services/ApplicationServices.h"
#include "app/window/ImportFlows.h"
#include "app/window/AddedScriptFlows.h"
#include "app/window/StructureFlows.h"
#include "app/window/ModeSwitch.h"
#include "app/window/WindowController.h"
#include "app/editor/EditView.h"
#include "app/editor/SpellChecker.h"
#include "app/exchange/ExportChoice.h"
#include "app/editor/TitlesModel.h"
#include "app/window/DocumentWindow.h"
#include "app/window/LumetraApp.h"

#include "tests/support/AppFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <nlohmann/json.hpp>

namespace lumetra {
namespace {

// The test data folder is joined to its subfolder as adjacent string literals, so
// LUMETRA_TEST_DATA has to be a literal itself, not a variable.
QString fixture(const char* name) { return QStringLiteral(LUMETRA_TEST_DATA "/window/") + QString::fromLatin1(name); }

using testing::waitUntil;

// Who speaks each title and its lines joined by a space.
std::vector<std::pair<std::u16string, std::u16string>> spoken(const Project& project)
{
    std::vector<std::pair<std::u16string, std::u16string>> out;
    for (const TitleItem& title : project.titles) {
        std::u16string text;
        for (const auto line : title.lines) {
            // The space goes in front of a line and only when there is text already, so a title of
            // one line gets none and no title ends in one.
            if (!text.empty()) text += u' ';
            text += line;
        }
        out.emplace_back(title.who, text);
    }
    return out;
}

// The smallest project that counts as having titles: a script with one speech and the title cut
// from it. Each call generates a new id, so titles of two such projects never match by id.
Project projectWithTitles()
{
    Project p;
    p.scriptText = u"ANNA\nHello.\n";
    TitleItem title;
    title.id = Uuid::generate();
    title.who = u"ANNA";
    title.lines = {u"Hello."};
    // Ties the title to the first speech of the script by number. HandlersRunOnlyForRealChanges
    // depends on this tie when it changes the text.
    title.speech = 0;
    p.titles = {title};
    return p;
}

class WindowControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model = std::make_unique<WindowController>(document, services.window());
        model->appeared();
    }
    // Closing first tells the controller to ignore results of jobs that may still be running; only
    // then is it destroyed.
    void TearDown() override
    {
        model->windowClosed();
        model.reset();
    }
    // Returns when the job has ended, whether it succeeded or failed, so the caller checks which.
    // A timeout fails the test, but the assertion leaves only this helper and the caller goes on.
    void importAndWait(const QString& path)
    {
        model->imports().importScriptFile(path, QFileInfo(path).fileName());
        ASSERT_TRUE(waitUntil([&] { return !model->state().working; }));
    }

    ApplicationServices services;
    LumetraDocument document;
    std::unique_ptr<WindowController> model;
};

TEST(WindowAlerts, TheFirstLayerThatAsksHidesTheOnesAfterIt)
{
    // The rows stand in order of rank, the alert that wins over all others first. An empty Action
    // counts as a question too: what matters is that the field is set, not what it holds.
    const std::vector<std::pair<std::function<void(WindowState&)>, AlertKind>> layers = {
        {[](WindowState& s) { s.confirmResplit = true; }, AlertKind::confirmResplit},
        {[](WindowState& s) { s.importReport = QString("3 titles"); }, AlertKind::titlesImported},
        {[](WindowState& s) { s.importError = QString("broken"); }, AlertKind::importError},
        {[](WindowState& s) { s.toCheckAfterImport = 2; }, AlertKind::toCheck},
        {[](WindowState& s) { s.pendingLanguages = PendingLanguages{{u"de", u"fr"}, {}}; }, AlertKind::remakeLanguages},
        {[](WindowState& s) { s.afterRemake = Action(); }, AlertKind::remakeTitles},
    };
    WindowState state;
    EXPECT_FALSE(currentAlert(state).has_value());
    // Goes from the lowest rank up and never clears the state, so each new alert has to hide all
    // those set before it. The first round has afterRemake alone, the second adds pendingLanguages
    // and must show that question, and the last has all six set.
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
        layer->first(state);
        const auto alert = currentAlert(state);
        ASSERT_TRUE(alert.has_value());
        EXPECT_EQ(alert->kind, layer->second);
        EXPECT_FALSE(alert->buttons.empty());
    }
}

// The window redraws a part only for the groups it shows: each field must count in its group.
TEST(WindowChanges, AWriteIsToldByTheGroupsOfTheFieldsItChanged)
{
    // Each row writes to a fresh state and names the groups expected as bits. A write that changes
    // nothing gives 0, and one that touches two groups gives both bits joined.
    const struct {
        std::function<void(WindowState&)> write;
        WindowChanges told;
    } cases[] = {
        {[](WindowState&) {}, 0u},
        {[](WindowState& s) { s.pane = EditPane::structure; }, layoutChange},
        {[](WindowState& s) { s.scriptInShow = false; }, layoutChange},
        {[](WindowState& s) { s.activeProgress = std::make_shared<TranslationProgress>(); }, jobChange},
        {[](WindowState& s) { ++s.revealToken; }, selectionChange},
        {[](WindowState& s) { s.editLanguage = u"fr"; }, languageChange},
        {[](WindowState& s) { s.searchPresented = true; }, searchChange},
        {[](WindowState& s) { s.filterStale = true; }, filterChange},
        {[](WindowState& s) { s.languageBases[u"fr"] = u"ANNA"; }, structureChange},
        {[](WindowState& s) { s.pendingLanguages = PendingLanguages{{u"de"}, {}}; }, alertChange},
        {[](WindowState& s) { s.afterRemake = Action([] {}); }, alertChange},
        {[](WindowState& s) {
             // The search text and the running job lie in different groups, so one write has to
             // report both.
             s.searchText = "anna";
             s.working = QString("Busy");
         },
         searchChange | jobChange},
    };
    for (const auto& c : cases) {
        WindowState old;
        WindowState now = old;
        c.write(now);
        EXPECT_EQ(changedFields(old, now), c.told);
    }
}

// The three files hold the same scene in different formats, so one list of expected titles serves
// them all.
TEST_F(WindowControllerTest, ImportsPlainTextFountainAndWordAsOneUndoStep)
{
    const std::vector<std::pair<std::u16string, std::u16string>> expected = {
        {u"ANNA", u"Good morning. Did you sleep at all?"},
        {u"BEN", u"Not a wink. The wind kept me awake all night."},
        {u"ANNA", u"Then we shall have coffee first."},
        {u"BEN", u"And then we talk."},
    };
    for (const char* name : {"visit.txt", "visit.fountain", "visit.docx"}) {
        SCOPED_TRACE(name);
        // A document and a controller for each format, apart from those of the fixture: the undo
        // count starts at 0 every time, and undoing the import leads back to an empty project.
        LumetraDocument doc;
        WindowController content(doc, services.window());
        content.appeared();
        content.imports().importScriptFile(fixture(name), QString::fromLatin1(name));
        ASSERT_TRUE(waitUntil([&] { return !content.state().working; }));
        const Project& p = content.project();
        EXPECT_EQ(spoken(p), expected);
        // The scene has four speeches and each fits one title, so the titles are tied to speeches
        // 0 to 3 in order.
        for (size_t i = 0; i < p.titles.size(); ++i) EXPECT_EQ(p.titles[i].speech, static_cast<int64_t>(i));
        EXPECT_EQ(p.scriptName, QString::fromLatin1(name).toStdU16String());
        EXPECT_EQ(p.titlesLanguage, u"en");
        EXPECT_TRUE(p.geometry.has_value()) << "the geometry in force is recorded";
        // The import leaves the script as the base for later corrections, so the Structure pane
        // can tell edited titles from untouched ones right after it.
        EXPECT_EQ(content.state().structureBase, p.scriptText);
        EXPECT_FALSE(currentAlert(content.state()).has_value());
        EXPECT_EQ(content.mainContent(), MainContent::titles);
        ASSERT_EQ(doc.undoStack()->count(), 1);
        EXPECT_EQ(doc.undoStack()->undoText(), "Import Script");
        doc.undoStack()->undo();
        EXPECT_TRUE(content.project().titles.empty());
        EXPECT_EQ(content.mainContent(), MainContent::placeholder);
        // This controller is not the fixture's, so TearDown does not close it. It has to be closed
        // here, before it and its document leave the scope.
        content.windowClosed();
    }
}

TEST_F(WindowControllerTest, ImportKeepsLanguagesGeometryAndSettingsAndDropsAnUnrecognisedLanguage)
{
    Project p;
    p.titlesLanguage = u"it";
    p.geometry = OutputGeometry{};
    p.geometry->maskTop = 0.25;
    p.settings.venue.name = u"Hall";
    // French has a script with the same four speeches as visit.txt, so it can be paired with the
    // new titles. German is only a code without a script, and its titles must stay empty.
    p.languages = std::vector<TitleLanguage>{
        {u"fr", u"visite.txt",
         u"ANNA\nBonjour. As-tu dormi ?\n\nBEN\nPas du tout. Le vent m'a tenu éveillé toute la nuit.\n\nANNA\n"
         u"Alors prenons d'abord un café.\n\nBEN\nEt puis nous parlerons.\n",
         {}},
        {u"de", {}, {}, {}}};
    document.setProject(p, "Typing");
    importAndWait(fixture("visit.txt"));
    const Project& now = model->project();
    EXPECT_EQ(now.languageCodes(), (std::vector<std::u16string>{u"fr", u"de"}));
    EXPECT_EQ(now.geometry, p.geometry) << "a project with a geometry keeps it";
    EXPECT_EQ(now.settings, p.settings);
    ASSERT_EQ(now.titles.size(), 4u);
    // The fourth title gets the fourth French speech: the pairing follows the order of the
    // speeches in both scripts.
    EXPECT_EQ(now.titles[3].linesIn(u"fr"), (std::vector<std::u16string>{u"Et puis nous parlerons."}));
    for (const TitleItem& title : now.titles) EXPECT_TRUE(title.linesIn(u"de").empty());

    // Nothing to recognise: the language recorded before is dropped.
    QTemporaryDir dir;
    // Digits alone give no language to detect and no speaker, so this import drops the recorded
    // language and also ends in an alert.
    const QString digits = dir.filePath("numbers.txt");
    {
        QFile out(digits);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("1 2 3\n\n4 5 6\n");
    }
    importAndWait(digits);
    EXPECT_FALSE(model->project().titlesLanguage.has_value());
    EXPECT_EQ(model->state().importError.value_or(""), currentAlert(model->state())->message);
}

TEST_F(WindowControllerTest, WhileImportingTheWindowIsBusyAndStartsNoOtherJob)
{
    // Edits made meanwhile are kept: the project is read again when the job ends.
    model->imports().importScriptFile(fixture("visit.docx"), "Hamlet.docx");
    // The busy text takes the name passed along with the path, without its ending: "Hamlet.docx"
    // becomes "Hamlet", although the file read is visit.docx.
    EXPECT_EQ(model->state().working, QString("Analysing Hamlet…"));
    EXPECT_EQ(model->mainContent(), MainContent::busy);
    EXPECT_FALSE(model->canChangeProject());
    // The menu command is taken away altogether while a job runs; it is back once the job has
    // ended, as checked below.
    EXPECT_FALSE(model->focusedValues().importScript.has_value());

    int chosen = 0;
    // Counts how often the panel would have opened. It stays at 0 during the job and becomes 1
    // when the same call is made with the window free.
    model->setHooks({.chooseScriptFile = [&]() -> std::optional<QString> {
                        ++chosen;
                        return fixture("visit.txt");
                    }});
    model->imports().importScript();
    // A direct import is refused as well, not queued: afterwards the script is still "Hamlet.docx"
    // and there is one undo step.
    model->imports().importScriptFile(fixture("no-dialogue.txt"), "no-dialogue.txt");
    EXPECT_EQ(chosen, 0) << "the open panel is not offered while a job runs";

    ASSERT_TRUE(waitUntil([&] { return !model->state().working; }));
    EXPECT_EQ(model->project().scriptName, u"Hamlet.docx");
    EXPECT_EQ(model->project().titles.size(), 4u);
    EXPECT_EQ(document.undoStack()->count(), 1);
    EXPECT_TRUE(model->focusedValues().importScript.has_value());

    model->imports().importScript();
    EXPECT_EQ(chosen, 1);
    ASSERT_TRUE(waitUntil([&] { return !model->state().working; }));
    EXPECT_EQ(model->project().scriptName, u"visit.txt");
}

TEST_F(WindowControllerTest, AScriptWithoutDialogueIsStoredAndReported)
{
    importAndWait(fixture("no-dialogue.txt"));
    EXPECT_TRUE(model->project().titles.empty());
    // The script text is kept even though no title could be cut from it, as an undo step of its
    // own, so it can still be corrected on the Structure pane.
    EXPECT_NE(model->project().scriptText.str().find(u"The sun rises"), std::u16string::npos);
    EXPECT_EQ(document.undoStack()->count(), 1);
    const auto alert = currentAlert(model->state());
    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(alert->title, "The script could not be imported.");
    EXPECT_EQ(alert->message, "No dialogue found. Speaker names must be in capitals on their own line, or written as "
                              "“Name: speech”.");
    ASSERT_EQ(alert->buttons.size(), 1u);
    EXPECT_EQ(alert->buttons[0].text, "OK");
    EXPECT_EQ(model->mainContent(), MainContent::placeholder);

    model->answerAlert(alert->kind, 0);
    EXPECT_FALSE(model->state().importError.has_value());
    EXPECT_FALSE(currentAlert(model->state()).has_value());

    // The field is set but its text is empty. The alert depends on the field being set, so an
    // error without words is not swallowed.
    model->setState([](WindowController::State& s) { s.importError = QString(); });
    ASSERT_TRUE(currentAlert(model->state()).has_value()) << "an empty message still shows the alert";
    EXPECT_EQ(currentAlert(model->state())->message, "");
}

TEST_F(WindowControllerTest, UnrecognisedSpeakersAreCountedAndOfferTheStructure)
{
    importAndWait(fixture("unrecognised.txt"));
    EXPECT_EQ(model->state().toCheckAfterImport, 1);
    EXPECT_FALSE(model->state().importError.has_value()) << "paragraphs to check take precedence";
    const auto alert = currentAlert(model->state());
    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(alert->title, "Some of the script was not recognised");
    EXPECT_EQ(alert->message, "1 paragraphs may be speeches whose character was not recognised: they have no titles. "
                              "You can check them now, or later with Structure… in the inspector.");
    ASSERT_EQ(alert->buttons.size(), 2u);
    EXPECT_EQ(alert->buttons[0].text, "Show Structure");
    EXPECT_EQ(alert->buttons[1].text, "Later");
    EXPECT_EQ(alert->buttons[1].role, AlertButton::Role::cancel);

    // Button 0 clears the count and opens the Structure pane in one go. "Later" would only clear
    // it.
    model->answerAlert(alert->kind, 0);
    EXPECT_FALSE(model->state().toCheckAfterImport.has_value());
    EXPECT_EQ(model->state().pane, EditPane::structure);
    EXPECT_EQ(model->mainContent(), MainContent::structure);
}

TEST_F(WindowControllerTest, AReadErrorChangesNothing)
{
    importAndWait(fixture("visit.txt"));
    // The encoded project stands for the whole of it, so comparing the two strings notices a
    // change in any stored part, not just in the titles.
    const std::string before = encodeProject(model->project());
    QTemporaryDir dir;
    const QString broken = dir.filePath("broken.docx");
    {
        QFile out(broken);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("not a zip");
    }
    // Two ways to fail: a file that is there but is no Word document, and a path where there is no
    // file at all. Both must leave the single undo step of the first import.
    for (const QString& path : {broken, dir.filePath("missing.txt")}) {
        importAndWait(path);
        EXPECT_EQ(encodeProject(model->project()), before);
        EXPECT_EQ(document.undoStack()->count(), 1);
        ASSERT_TRUE(model->state().importError.has_value());
        EXPECT_FALSE(model->state().importError->isEmpty());
        EXPECT_EQ(currentAlert(model->state())->title, "The script could not be imported.");
        // Clears the error so that the second round cannot pass on the one left by the first.
        model->answerAlert(AlertKind::importError, std::nullopt);
    }
}

// The PDF reader is a module: an installation without it refuses a PDF with a message, keeps the
// project as it was, and reads the PDF once the module is back.
TEST_F(WindowControllerTest, APDFWithoutItsReaderModuleChangesNothing)
{
    importAndWait(fixture("visit.txt"));
    const std::string before = encodeProject(model->project());
    const QString pdf = QStringLiteral(LUMETRA_TEST_DATA "/documents/play.pdf");
    QTemporaryDir empty;
    // Puts the usual module lookup back at every exit, also when an assertion ends the test early;
    // later tests in the same process would otherwise look in the emptied folder. It is declared
    // after that folder, so it runs before the folder is removed.
    struct LookBesideTheBinaryAgain {
        ~LookBesideTheBinaryAgain() { readerModules::lookInFolderForTesting({}); }
    } restore;
    readerModules::lookInFolderForTesting(empty.path().toStdString());
    importAndWait(pdf);
    EXPECT_EQ(encodeProject(model->project()), before);
    EXPECT_EQ(document.undoStack()->count(), 1);
    const auto alert = currentAlert(model->state());
    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(alert->title, "The script could not be imported.");
    EXPECT_EQ(alert->message, "The file “play.pdf” couldn’t be read because Lumetra’s PDF reader is missing or belongs "
                              "to another version. Restart Lumetra; if the file still can’t be read, reinstall Lumetra.");
    model->answerAlert(AlertKind::importError, std::nullopt);

    readerModules::lookInFolderForTesting({});
    // The same file in the same process: the earlier refusal must not be remembered once the
    // module can be found again.
    importAndWait(pdf);
    EXPECT_EQ(model->project().scriptName, u"play.pdf") << model->state().importError.value_or("").toStdString();
    EXPECT_NE(model->project().scriptText.str().find(u"Where have you been?"), std::u16string::npos);
    EXPECT_EQ(document.undoStack()->count(), 2);
}

// Every failing flow of the window says which one failed; the message under it says why.
TEST_F(WindowControllerTest, EachErrorAlertNamesWhatFailed)
{
    importAndWait(fixture("visit.txt"));
    QTemporaryDir dir;
    // The folder itself does not exist, so opening a file in it for reading fails, and so does
    // creating one, which covers the imports and the export alike.
    const QString missing = dir.filePath("missing/file.txt");
    WindowController::Hooks hooks;
    hooks.chooseScriptFile = [&]() -> std::optional<QString> { return missing; };
    hooks.chooseAddedScript = [&](const QString&) -> std::optional<QString> { return missing; };
    hooks.chooseTitlesFile = [&]() -> std::optional<QString> { return missing; };
    hooks.chooseExportFile = [&](ExportChoice&, const QString&, const std::vector<ExportLanguage>&,
                                 const std::optional<std::u16string>&) -> std::optional<QString> {
        return dir.filePath("missing/titles.csv");
    };
    model->setHooks(hooks);
    // Each flow fetches its command when it runs, not when the list is built, because commands
    // come and go with jobs. The window is idle at that point, which the direct use of the
    // optional values relies on.
    const std::vector<std::pair<Action, QString>> flows = {
        {[&] { (*model->focusedValues().importScript)(); }, "The script could not be imported."},
        {[&] { (*model->focusedValues().importSpokenScript)(); }, "The spoken script could not be imported."},
        {[&] { model->addedScripts().addLanguageFromScript(); }, "The language could not be added."},
        {[&] { model->focusedValues().titlesExchange->importTitles(); }, "The titles could not be imported."},
        {[&] { model->focusedValues().titlesExchange->exportTitles(); }, "The titles could not be exported."},
    };
    for (const auto& [flow, title] : flows) {
        SCOPED_TRACE(title.toStdString());
        flow();
        // A flow that fails before any job starts passes this wait at once; the others run through
        // their job first.
        ASSERT_TRUE(waitUntil([&] { return !model->state().working; }));
        const auto alert = currentAlert(model->state());
        ASSERT_TRUE(alert.has_value());
        EXPECT_EQ(alert->title, title);
        EXPECT_FALSE(alert->message.isEmpty());
        // Answered in every round, since an alert left standing could hide the next one or be
        // taken for it.
        model->answerAlert(alert->kind, 0);
        EXPECT_FALSE(currentAlert(model->state()).has_value());
    }
}

TEST_F(WindowControllerTest, AResultArrivingAfterTheWindowClosedDoesNothing)
{
    model->imports().importScriptFile(fixture("visit.txt"), "visit.txt");
    model->windowClosed();
    // The thread finishes first, and only then is the event loop run, so the result is surely
    // waiting to be delivered. The second pass takes up whatever the first one queued.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(model->project().titles.empty());
    EXPECT_EQ(document.undoStack()->count(), 0);
}

// Each step adds one condition to the state left by the steps before, so it also shows which rule
// wins when several apply.
TEST_F(WindowControllerTest, MainContentFollowsItsRulesInOrder)
{
    EXPECT_EQ(model->mainContent(), MainContent::placeholder);
    model->modes().setMode(Mode::show);
    EXPECT_EQ(model->mainContent(), MainContent::placeholder) << "an empty project in Show";
    model->modes().setMode(Mode::edit);

    model->document().setProject(projectWithTitles(), "Typing");
    EXPECT_EQ(model->mainContent(), MainContent::titles);
    model->structure().setPane(EditPane::structure);
    EXPECT_EQ(model->mainContent(), MainContent::structure);
    // The pane is still the structure here: Show mode comes before the pane.
    model->modes().setMode(Mode::show);
    EXPECT_EQ(model->mainContent(), MainContent::show);
    model->modes().setMode(Mode::edit);

    Project noScript = projectWithTitles();
    noScript.scriptText = u"";
    // The mode is Edit again. Without a script text there is nothing to edit against, so titles
    // alone are shown as in Show.
    model->document().setProject(noScript, "Typing");
    EXPECT_EQ(model->mainContent(), MainContent::show) << "titles without a script text";

    model->setState([](WindowController::State& s) { s.working = QString("Translating…"); });
    EXPECT_EQ(model->mainContent(), MainContent::busy);
    // The working text set above is still there, so this shows that the progress of a translation
    // comes before the plain busy page.
    model->setState([](WindowController::State& s) { s.activeProgress = std::make_shared<TranslationProgress>(); });
    EXPECT_EQ(model->mainContent(), MainContent::translationProgress);
}

// The window counts the speakers as titles come, go and change, so an edit reads only its own
// titles: the names are those of every title after each kind of change, undo included.
TEST_F(WindowControllerTest, TheNamesOfThePlayFollowEveryChange)
{
    Project p = projectWithTitles();
    // Together with the first title the speakers are now ANNA, BEN, ANNA, CARL, an empty name and
    // BEN. Two names occur twice, so deleting one title must not drop a name that another still
    // carries.
    for (const char16_t* who : {u"BEN", u"ANNA", u"CARL", u"", u"BEN"}) {
        p.titles.push_back(p.titles.front());
        // The copy brings the id of the first title along, and titles are told apart by id.
        p.titles.back().id = Uuid::generate();
        p.titles.back().who = who;
    }
    model->document().setProject(p, "Import");
    // Compares the names the window keeps up to date with a fresh count over all titles, so the
    // expected list is not written out by hand.
    const auto check = [&](const char* step) {
        EXPECT_EQ(model->namesOfThePlay(), namesOfThePlay(model->project())) << step;
    };
    check("read");
    p.titles[3].who = u"DORA";
    model->document().setProject(p, "Edit");
    check("a speaker renamed: CARL goes, DORA comes");
    // Removes the BEN at position 1. The other BEN is still at the end, so the name has to stay
    // until the next deletion takes that one too.
    p.titles.erase(p.titles.begin() + 1);
    model->document().setProject(p, "Delete");
    check("one of BEN's titles deleted");
    p.titles.erase(p.titles.end() - 1);
    model->document().setProject(p, "Delete");
    check("BEN's last title deleted");
    // Undo is the harder direction: a name whose last title was gone has to come back.
    model->document().undoStack()->undo();
    check("undone");
    model->document().undoStack()->undo();
    check("undone twice");
}

TEST_F(WindowControllerTest, HandlersRunOnlyForRealChanges)
{
    Project p = projectWithTitles();
    p.languages = std::vector<TitleLanguage>{{u"fr", {}, {}, {}}, {u"de", {}, {}, {}}};
    model->document().setProject(p, "Typing");
    EXPECT_EQ(model->show().titles(), p.titles);
    // The empty entry in front stands for the titles' own language; the added languages follow in
    // the project's order.
    EXPECT_EQ(model->show().languages(),
              (std::vector<std::optional<std::u16string>>{std::nullopt, u"fr", u"de"}));
    // Taken as the starting point, as only the growth matters. From here a new script name adds 0,
    // a new title 1, new text in a title tied to its speech 0, removing that tie 1, and new text
    // without the tie 1 more, which makes 3.
    const int builds = model->spokenBuilds();

    p.scriptName = u"renamed";
    model->document().setProject(p, "Typing");
    EXPECT_EQ(model->spokenBuilds(), builds) << "the titles did not change";

    // The language being edited is the one removed next. The state must not go on naming a
    // language the project no longer has.
    model->setState([](WindowController::State& s) { s.editLanguage = u"de"; });
    p.languages->pop_back();
    model->document().setProject(p, "Typing");
    EXPECT_FALSE(model->state().editLanguage.has_value()) << "the edited language was removed";
    EXPECT_EQ(model->show().languages(), (std::vector<std::optional<std::u16string>>{std::nullopt, u"fr"}));

    p.titles.push_back(p.titles.front());
    p.titles.back().id = Uuid::generate();
    model->document().setProject(p, "Typing");
    EXPECT_EQ(model->spokenBuilds(), builds + 1);
    EXPECT_EQ(model->show().titles().size(), 2u);

    // Text typed into a title tied to its speech pairs it with the script as before; the show
    // has the new text all the same.
    p.titles.back().lines = {u"Hello again."};
    model->document().setProject(p, "Typing");
    EXPECT_EQ(model->spokenBuilds(), builds + 1);
    EXPECT_EQ(model->show().titles().back().lines, p.titles.back().lines);
    // A title found in the script by its text is paired anew when its text changes.
    p.titles.back().speech.reset();
    model->document().setProject(p, "Typing");
    EXPECT_EQ(model->spokenBuilds(), builds + 2);
    p.titles.back().lines = {u"Hello."};
    model->document().setProject(p, "Typing");
    EXPECT_EQ(model->spokenBuilds(), builds + 3);
}

TEST_F(WindowControllerTest, SetUpOpensOnTheStructureAndTakesTheDisplayOnlyWhenFree)
{
    // The fixture's controller appeared first, so it holds the display before the second one is
    // made.
    EXPECT_EQ(services.output().owner(), &model->show()) << "the first window takes the free display";

    LumetraDocument doc;
    Project p = projectWithTitles();
    p.titlesNeedRemake = true;
    doc.setProject(p, "Typing");
    // Appearing alone takes nothing from an owner, so the display still belongs to the first
    // window in the check that follows.
    WindowController second(doc, services.window());
    second.appeared();
    EXPECT_EQ(second.state().pane, EditPane::structure);
    EXPECT_EQ(services.output().owner(), &model->show());

    second.setState([&](WindowController::State& s) { s.selection = p.titles.front().id; });
    EXPECT_EQ(services.output().owner(), &second.show()) << "a selection in Edit takes it over";
    EXPECT_EQ(second.show().playheadID(), p.titles.front().id);

    // The display is not handed back to the first window, although that one is still open; it
    // stays free until a window takes it.
    second.windowClosed();
    EXPECT_EQ(services.output().owner(), nullptr) << "closing the owner leaves the display dark";
}

TEST_F(WindowControllerTest, TheInspectorColumnShowsOnlyInEditOnTheTitlesPane)
{
    // Stays set for the whole test: the column is hidden by pane and mode while the wish to see it
    // is remembered, so it returns by itself at the end.
    model->setState([](WindowController::State& s) { s.inspectorShown = true; });
    EXPECT_TRUE(model->inspectorColumnShown());
    model->structure().setPane(EditPane::structure);
    EXPECT_FALSE(model->inspectorColumnShown());
    // Back to the titles pane first, so that the next check fails for the mode alone.
    model->structure().setPane(EditPane::titles);
    model->modes().setMode(Mode::show);
    EXPECT_FALSE(model->inspectorColumnShown());
    model->modes().setMode(Mode::edit);
    EXPECT_TRUE(model->inspectorColumnShown());
}

TEST_F(WindowControllerTest, StatusRowsFollowTheOutputManager)
{
    OutputManager& output = services.output();
    output.setLostName(QString("Beamer"));
    output.setWarnings({"Two displays share a name."});
    // In Edit without "output.inEdit" the display shows no titles: its loss is not reported.
    EXPECT_EQ(model->outputStatus(), (std::vector<StatusRow>{{StatusRow::Kind::warning, "Two displays share a name."}}));
    model->modes().setMode(Mode::show);
    // In Show the loss is reported, and it comes before the warnings.
    EXPECT_EQ(model->outputStatus(),
              (std::vector<StatusRow>{
                  {StatusRow::Kind::lostDisplay,
                   "Titles display “Beamer” disconnected. The titles return when it is connected again."},
                  {StatusRow::Kind::warning, "Two displays share a name."}}));
    model->modes().setMode(Mode::edit);
    output.setLostName(std::nullopt);
    output.setWarnings({});
}

// The window as the operator meets it: alerts one at a time, window-modal and in plain text.
class DocumentWindowTest : public testing::AppFixture {};

TEST_F(DocumentWindowTest, AlertsComeOneAtATimeAsPlainTextSheets)
{
    auto app = makeApp();
    ASSERT_TRUE(app->start({}));
    DocumentWindow* window = app->windowOf(app->controller().documents()[0]);
    WindowController& model = window->model();
    // Both alerts are set in one write. The error ranks first, so the window shows it alone and
    // the other waits for its answer.
    model.setState([](WindowController::State& s) {
        s.importError = QString("<b>bold</b>");
        s.toCheckAfterImport = 3;
    });
    QMessageBox* box = window->alertBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), "The script could not be imported.");
    EXPECT_EQ(box->informativeText(), "<b>bold</b>");
    // The message box shows its text through labels of its own. The label with the message is
    // checked as well, since that is where markup would turn into bold letters.
    for (QLabel* label : box->findChildren<QLabel*>()) {
        if (label->text() == "<b>bold</b>") {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    box->buttons().front()->click();
    // The next alert is put up from the event loop, so the box is asked for again afterwards; the
    // old pointer belongs to the answered one.
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.state().importError.has_value());

    box = window->alertBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Some of the script was not recognised");
    EXPECT_TRUE(box->informativeText().startsWith("3 paragraphs"));
    box->reject(); // Escape: "Later"
    QCoreApplication::processEvents();
    EXPECT_EQ(window->alertBox(), nullptr);
    EXPECT_FALSE(model.state().toCheckAfterImport.has_value());
    EXPECT_EQ(model.state().pane, EditPane::titles);
}

TEST_F(DocumentWindowTest, TheEmptyWindowOffersTheImportAndTheInspectorColumnKeepsItsWidths)
{
    auto app = makeApp();
    ASSERT_TRUE(app->start({}));
    DocumentWindow* window = app->windowOf(app->controller().documents()[0]);
    WindowController& model = window->model();
    QWidget* placeholder = window->page(MainContent::placeholder);
    ASSERT_TRUE(placeholder->isVisible());
    // The button is looked up once and watched: hidden while there is no script text, shown as
    // soon as an import leaves a text without titles.
    auto* structure = placeholder->findChild<QPushButton*>("showStructure");
    EXPECT_FALSE(structure->isVisible()) << "no script text yet";
    EXPECT_TRUE(window->commandAction(Command::importScript)->isEnabled());

    model.setHooks({.chooseScriptFile = [&]() -> std::optional<QString> { return fixture("no-dialogue.txt"); }});
    placeholder->findChild<QPushButton*>("importScript")->click();
    // The click returns with the job still running, so the command is checked before any event
    // could end it.
    EXPECT_FALSE(window->commandAction(Command::importScript)->isEnabled()) << "no second job while one runs";
    ASSERT_TRUE(waitUntil([&] { return !model.state().working; }));
    EXPECT_TRUE(window->commandAction(Command::importScript)->isEnabled());
    ASSERT_NE(window->alertBox(), nullptr);
    window->alertBox()->buttons().front()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(structure->isVisible()) << "the script text is there, without titles";

    // Undo would change the project under a running job: it waits with every other change.
    QAction* undo = nullptr;
    // Undo is found by its standard key combination. The first import has left a step to undo, so
    // it is enabled here and goes dark only because of the job below.
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->shortcut() == QKeySequence(QKeySequence::Undo)) undo = action;
    }
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(undo->isEnabled());
    model.setHooks({.chooseScriptFile = [&]() -> std::optional<QString> { return fixture("visit.txt"); }});
    model.imports().importScript();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(window->inspectorColumn()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !model.state().working; }));
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(window->page(MainContent::titles)->isVisible(), true);

    EXPECT_FALSE(window->inspectorColumn()->isVisible());
    model.setState([](WindowController::State& s) { s.inspectorShown = true; });
    EXPECT_TRUE(window->inspectorColumn()->isEnabled());
    EXPECT_TRUE(window->inspectorColumn()->isVisible());
    // The column can be drawn between 280 and 420 wide and opens at 320.
    EXPECT_EQ(window->inspectorColumn()->minimumWidth(), 280);
    EXPECT_EQ(window->inspectorColumn()->maximumWidth(), 420);
    EXPECT_EQ(window->inspectorColumn()->width(), 320);
}

TEST_F(DocumentWindowTest, AScriptOpenedFromTheCommandLineBecomesAnUntitledProject)
{
    const QString script = dir.filePath("The Visit.fountain");
    // Copied into the test's own folder under a new name, because the script name and the
    // project's display name are both checked against it.
    ASSERT_TRUE(QFile::copy(fixture("visit.fountain"), script));
    auto app = makeApp();
    ASSERT_TRUE(app->start({script}));
    ASSERT_EQ(app->controller().documents().size(), 1u);
    auto* document = static_cast<LumetraDocument*>(app->controller().documents()[0]);
    ASSERT_TRUE(document->pendingScript().has_value());
    // The path is noted now: the pending script is cleared once it has been imported, and the
    // check that the copy is gone needs to know where it was.
    const std::filesystem::path copy = document->pendingScript()->url;
    DocumentWindow* window = app->windowOf(document);
    WindowController& model = window->model();

    // Both conditions are needed. Before the import begins working is empty as well, and only the
    // cleared pending script tells that state from the finished one.
    ASSERT_TRUE(waitUntil([&] { return !document->pendingScript() && !model.state().working; }));
    EXPECT_EQ(model.project().titles.size(), 4u);
    EXPECT_EQ(model.project().scriptName, u"The Visit.fountain");
    EXPECT_TRUE(document->filePath().isEmpty());
    EXPECT_EQ(document->displayName(), "The Visit");
    // The project counts as edited although the undo stack is empty: it exists nowhere as a file
    // yet, but there is no earlier state worth going back to.
    EXPECT_TRUE(document->isEdited());
    EXPECT_EQ(document->undoStack()->count(), 0) << "nothing to undo";
    EXPECT_FALSE(std::filesystem::exists(copy)) << "the temporary copy is gone";
    EXPECT_EQ(model.mainContent(), MainContent::titles);
}

TEST_F(DocumentWindowTest, ImportedTitlesShowInTheListAndItsSelectionIsTheWindows)
{
    const QString script = dir.filePath("The Visit.fountain");
    ASSERT_TRUE(QFile::copy(fixture("visit.fountain"), script));
    auto app = makeApp();
    ASSERT_TRUE(app->start({script}));
    auto* document = static_cast<LumetraDocument*>(app->controller().documents()[0]);
    DocumentWindow* window = app->windowOf(document);
    WindowController& model = window->model();
    ASSERT_TRUE(waitUntil([&] { return !document->pendingScript() && !model.state().working; }));

    EditView* list = window->editView();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->parentWidget(), window->page(MainContent::titles));
    ASSERT_TRUE(waitUntil([&] { return list->model()->rowCount() == 4; }));

    const Uuid second = model.project().titles[1].id;
    // Goes the way of a choice made in the list: the callback writes the selection to the window's
    // state, and the list takes it back from there, so both must agree.
    list->callbacks().select(second);
    EXPECT_EQ(model.state().selection, second);
    EXPECT_EQ(list->selection(), second);
}

TEST_F(DocumentWindowTest, ABrokenScriptIsReportedUnderTheNameTheOperatorChose)
{
    const QString script = dir.filePath("Broken Play.docx");
    {
        QFile out(script);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("not a zip");
    }
    auto app = makeApp();
    ASSERT_TRUE(app->start({script}));
    auto* document = static_cast<LumetraDocument*>(app->controller().documents()[0]);
    DocumentWindow* window = app->windowOf(document);
    ASSERT_TRUE(waitUntil([&] { return !document->pendingScript() && !window->model().state().working; }));
    ASSERT_NE(window->alertBox(), nullptr);
    // The script is read from a temporary copy, so the message has to name the file that was
    // opened and not the copy.
    EXPECT_EQ(window->alertBox()->informativeText(),
              "The file “Broken Play.docx” couldn’t be opened because it isn’t in the correct format.");
}

// "Show Structure", from the alert after an import or from the empty window, leads to the
// Structure pane; the View menu's pane items lead back.
TEST_F(DocumentWindowTest, TheViewMenuLeadsBackFromTheStructurePane)
{
    auto app = makeApp();
    ASSERT_TRUE(app->start({}));
    DocumentWindow* window = app->windowOf(app->controller().documents()[0]);
    WindowController& model = window->model();
    QAction* titles = window->commandAction(Command::titlesPane);
    QAction* structure = window->commandAction(Command::structurePane);
    EXPECT_FALSE(titles->isEnabled()) << "no script text yet";

    // Presses the button by its text, then lets the event loop close the box. The assertion leaves
    // only this helper when there is no alert.
    const auto pressAlertButton = [&](const QString& text) {
        ASSERT_NE(window->alertBox(), nullptr);
        for (QAbstractButton* button : window->alertBox()->buttons())
            if (button->text() == text) button->click();
        QCoreApplication::processEvents();
    };
    model.setHooks({.chooseScriptFile = [&]() -> std::optional<QString> { return fixture("unrecognised.txt"); }});
    model.imports().importScript();
    ASSERT_TRUE(waitUntil([&] { return !model.state().working; }));
    pressAlertButton("Show Structure");
    EXPECT_TRUE(window->page(MainContent::structure)->isVisible());
    EXPECT_TRUE(structure->isChecked());
    ASSERT_TRUE(titles->isEnabled());
    // Nothing was corrected on the Structure pane, so the way back needs no remake and the pane
    // can be checked directly.
    titles->trigger();
    EXPECT_EQ(model.state().pane, EditPane::titles);
    EXPECT_TRUE(window->page(MainContent::titles)->isVisible());

    model.setHooks({.chooseScriptFile = [&]() -> std::optional<QString> { return fixture("no-dialogue.txt"); }});
    // This import replaces the titles by none, so the titles pane has only the empty page to show,
    // and that page has its own button to the structure.
    model.imports().importScript();
    ASSERT_TRUE(waitUntil([&] { return !model.state().working; }));
    pressAlertButton("OK");
    window->page(MainContent::placeholder)->findChild<QPushButton*>("showStructure")->click();
    EXPECT_TRUE(window->page(MainContent::structure)->isVisible());
    titles->trigger();
    EXPECT_TRUE(window->page(MainContent::placeholder)->isVisible());

    // Show mode publishes no pane.
    model.modes().setMode(Mode::show);
    EXPECT_FALSE(titles->isEnabled());
    EXPECT_FALSE(structure->isEnabled());
}

// Export Titles from the menu, into a folder that is gone: the alert says the export failed.
class DocumentWindowVisitTest : public testing::VisitFixture {};

TEST_F(DocumentWindowVisitTest, AFailedExportIsReportedAsAnExport)
{
    DocumentWindow* window = openVisit();
    ASSERT_NE(window, nullptr);
    const QString target = dir.filePath("gone/visit.csv");
    bool chosen = false;
    // Queued before the command runs, because the file panel holds trigger() until it is closed.
    // The timer fires inside the panel's own event loop, enters the path and accepts it.
    QTimer::singleShot(0, [&] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!panel) return;
        // The object name of the input line in Qt's own file dialog. An early return leaves chosen
        // false, which the assertion after the trigger reports.
        auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) return;
        name->setText(target);
        static_cast<QDialog*>(panel)->accept(); // the panel's own accept is protected
        chosen = true;
    });
    QAction* exportAction = window->commandAction(Command::exportTitles);
    ASSERT_TRUE(exportAction->isEnabled());
    exportAction->trigger();
    ASSERT_TRUE(chosen);
    QMessageBox* box = window->alertBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "The titles could not be exported.");
    // Only the start of the file name is looked for, as the rest of the message comes from the
    // failed write.
    EXPECT_TRUE(box->informativeText().contains("visit.")) << box->informativeText().toStdString();
}

// A question about a document is window-modal over its own window: the others go on working.
TEST_F(DocumentWindowTest, QuestionsAboutADocumentBlockOnlyItsWindow)
{
    LumetraApp::Options options; // the application's own dialogs
    // Recovery files and the instance name lie in the test's own folder, apart from those of an
    // application in use.
    options.recoveryFolder = dir.filePath("recovery");
    options.instanceName = dir.filePath("socket");
    options.autosaveDelayMs = -1;
    LumetraApp app(options);
    ASSERT_TRUE(app.start({}));
    auto* edited = static_cast<LumetraDocument*>(app.controller().documents()[0]);
    Document* other = app.controller().newDocument();
    Project changed = edited->project();
    changed.scriptName = u"Hamlet";
    // An unsaved change in this document makes closing it ask. The other document stays untouched
    // and closes without a question.
    edited->setProject(std::move(changed), "Typing");

    // Filled in while the question is up, because the box may be gone after the answer. If no
    // question appears, they keep these values and the checks at the end fail.
    QWidget* over = nullptr;
    std::optional<Qt::WindowModality> modality;
    bool otherClosed = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        over = box->parentWidget();
        modality = box->windowModality();
        // Closes the other document while the first still waits for its answer, which works only
        // if the question does not block the whole application.
        otherClosed = app.controller().close(other);
        // Rejecting the box is the cancel answer: it lets the outer close() return, with false and
        // the document still open.
        static_cast<QDialog*>(box)->reject();
    });
    EXPECT_FALSE(app.controller().close(edited)) << "the question was cancelled";
    EXPECT_EQ(over, app.windowOf(edited));
    EXPECT_EQ(modality, Qt::WindowModal);
    EXPECT_TRUE(otherClosed);
}

} // namespace
} // namespace lumetra
