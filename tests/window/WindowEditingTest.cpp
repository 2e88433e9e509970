/*
 * Drives a whole document window through the in-place title editor, its menus and the shared
 * preferences. Text goes from the list's inline field into the document as a new project version
 * with one undo step, and the checks then read it back from the project, the undo stack, the
 * status bar and the saved file. Each test starts with openVisit(), which must come first because
 * the fixture's document is used right after it. Commands reach the window as actions found by
 * their shortcut, as simulated keys, or as calls on the window's model. Menu contents are read by
 * a helper that runs while the popup is open.
 */
#include "app/project/LumetraDocument.h"
#include "app/editor/EditView.h"
#include "app/editor/InlineTitleField.h"
#include "app/editor/StatusBar.h"
#include "app/editor/TitleList.h"
#include "app/platform/Preferences.h"
#include "app/platform/QtPreferences.h"
#include "app/window/ImportFlows.h"
#include "app/window/ModeSwitch.h"
#include "app/window/WindowController.h"
#include "app/window/DocumentWindow.h"
#include "app/window/LumetraApp.h"
#include "app/translation/SecretStore.h"
#include "app/translation/TranslationKeys.h"
#include "app/translation/TranslationSetup.h"

#include "tests/support/AppFixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QToolButton>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QThreadPool>

#include <nlohmann/json.hpp>

namespace lumetra {
namespace {

using testing::waitUntil;

class WindowEditingTest : public testing::VisitFixture {};

// Searches the window's children at any depth and takes the first action whose primary shortcut
// equals keys. The result is null when none matches, so a caller must be sure of the shortcut
// before it uses the pointer.
QAction* actionWithShortcut(QWidget* window, const QString& keys)
{
    for (QAction* action : window->findChildren<QAction*>())
        if (action->shortcut() == QKeySequence(keys)) return action;
    return nullptr;
}

TEST_F(WindowEditingTest, SavingAndLeavingEditModeStoreTheTextBeingTyped)
{
    DocumentWindow* window = openVisit();
    ASSERT_NE(window, nullptr);
    EditView* list = window->editView();
    const Uuid first = document->project().titles[0].id;
    list->beginEditing(first);
    ASSERT_NE(list->field(), nullptr);
    // The text is put straight into the field and no Return follows, so at this point it exists
    // only as a draft. Whatever reaches the document below was stored by Save itself.
    list->field()->setPlainText("Zanzibar at last");

    QAction* save = actionWithShortcut(window, "Ctrl+S");
    ASSERT_NE(save, nullptr);
    // The answer to the save prompt is queued before the action fires. The path has no suffix, yet
    // the file is read back as visit.lumetra, so saving adds the extension.
    prompter.savePaths = {dir.filePath("visit")};
    save->trigger();
    EXPECT_EQ(list->editing(), std::nullopt);
    EXPECT_EQ(document->undoStack()->undoText(), "Edit Title");
    QFile saved(dir.filePath("visit.lumetra"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const auto json = nlohmann::json::parse(saved.readAll().toStdString());
    EXPECT_EQ(json["titles"][0]["lines"], nlohmann::json::array({"Zanzibar at last"}));

    const Uuid second = document->project().titles[1].id;
    list->beginEditing(second);
    list->field()->setPlainText("Quixote");
    // The second draft is left open as well. Here the change of mode has to store it, without Save
    // and without Return.
    window->model().modes().setMode(Mode::show);
    EXPECT_EQ(document->project().titles[1].lines, std::vector<std::u16string>{u"Quixote"});
}

// A title typed in place is a new version of the project that shares every other title with the
// version before it; undo brings back exactly the old titles, and the old version never changes.
TEST_F(WindowEditingTest, UndoAfterTypingInPlaceRestoresExactlyTheOldTitles)
{
    DocumentWindow* window = openVisit();
    ASSERT_NE(window, nullptr);
    const Project before = document->project();
    // A separate vector of the titles, taken before the edit. If the edit wrote through storage
    // shared with the old version, before.titles would no longer equal it.
    const std::vector<TitleItem> oldTitles = before.titles.toVector();
    ASSERT_GE(oldTitles.size(), 3u);
    EditView* list = window->editView();
    // Title 1 has neighbours on both sides, which the check for at least three titles guarantees,
    // so sharing is tested before and after the edited place.
    list->beginEditing(oldTitles[1].id);
    ASSERT_NE(list->field(), nullptr);
    list->field()->selectAll();
    QTest::keyClicks(list->field(), "Zanzibar at last");
    QTest::keyClick(list->field(), Qt::Key_Return);
    ASSERT_EQ(document->undoStack()->undoText(), "Edit Title");

    // Bound to the document's current titles, so it is read here, ahead of the undo, and not
    // afterwards.
    const Titles& edited = document->project().titles;
    EXPECT_EQ(edited[1].lines, std::vector<std::u16string>{u"Zanzibar at last"});
    EXPECT_EQ(before.titles, oldTitles);
    for (size_t i = 0; i < edited.size(); ++i) {
        if (i != 1) {
            // Compares addresses, not values: an equal copy would fail. With three titles, numbers
            // 0 and 2 must be the very same objects in both versions, while number 1 is skipped
            // because it was replaced.
            EXPECT_EQ(&edited[i], &before.titles[i]) << "title " << i << " was copied by the edit";
        }
    }

    QAction* undo = actionWithShortcut(window, "Ctrl+Z");
    ASSERT_NE(undo, nullptr);
    undo->trigger();
    EXPECT_EQ(document->project().titles, oldTitles);
    EXPECT_EQ(document->project(), before);
    EXPECT_EQ(window->model().show().titles(), oldTitles); // the show follows the undo too
    QAction* redo = actionWithShortcut(window, "Ctrl+Shift+Z");
    ASSERT_NE(redo, nullptr);
    redo->trigger();
    EXPECT_EQ(document->project().titles[1].lines, std::vector<std::u16string>{u"Zanzibar at last"});
    // Neither undo nor redo may touch the version kept since the start.
    EXPECT_EQ(before.titles, oldTitles);
}

// The status bar's counts are carried from one version of the project to the next: after each key
// of typing, Return, undo and redo they are what a fresh count over every title gives.
TEST_F(WindowEditingTest, StatusBarCountsFollowTypingUndoAndRedo)
{
    DocumentWindow* window = openVisit();
    ASSERT_NE(window, nullptr);
    EditView* list = window->editView();
    StatusBar* bar = list->statusBar();
    // Reads an item as the operator would: an empty string when it is hidden within the bar, a
    // button's own text, or the texts of its labels joined together. isVisibleTo asks about the
    // bar only, so the window itself need not be on screen.
    const auto shown = [&](StatusBarItem::Kind kind) {
        QWidget* item = bar->itemWidget(kind);
        if (!item->isVisibleTo(bar)) return QString();
        if (auto* button = qobject_cast<QToolButton*>(item)) return button->text();
        QString text; // a label with its symbol
        for (QLabel* label : item->findChildren<QLabel*>()) text += label->text();
        return text;
    };
    // Counts again from the document and the list's present fits, so a slip in the carried counts
    // shows up as a difference. It reads the document, so it is called only when no draft is open.
    const auto fresh = [&] { return titleCounts(document->project(), std::nullopt, list->titleFits().fits()); };
    const TitleCounts before = list->counts();
    ASSERT_EQ(before, fresh());
    const Uuid id = document->project().titles[1].id;
    // The title has to fit at the start; otherwise making it too long could not raise the
    // overflowing count by one.
    ASSERT_TRUE(list->titleFits().fit(id)->fits());
    const QString fitting = shown(StatusBarItem::Kind::doNotFit);
    const QString blank = shown(StatusBarItem::Kind::blank);

    list->beginEditing(id);
    ASSERT_NE(list->field(), nullptr);
    list->field()->selectAll();
    // The phrase has 44 characters, so six repeats type 264 into the field, one key at a time.
    QTest::keyClicks(list->field(), QStringLiteral("Far too long for the display of this venue, ").repeated(6));
    // Return has not been pressed yet, so the document still holds the old title while the list
    // already counts the draft.
    EXPECT_EQ(list->counts().overflowing, before.overflowing + 1) << "the draft's live fit counts";
    QTest::keyClick(list->field(), Qt::Key_Return);
    ASSERT_EQ(document->undoStack()->undoText(), "Edit Title");
    const TitleCounts tooLong = list->counts();
    EXPECT_EQ(tooLong, fresh());
    EXPECT_EQ(tooLong.overflowing, before.overflowing + 1);
    const QString notFitting = shown(StatusBarItem::Kind::doNotFit);
    EXPECT_NE(notFitting, fitting);

    // The key goes to the window because the field was closed by Return; the shortcut then acts on
    // the document's undo stack.
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(list->counts(), before);
    EXPECT_EQ(list->counts(), fresh());
    EXPECT_EQ(shown(StatusBarItem::Kind::doNotFit), fitting);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(list->counts(), tooLong);
    EXPECT_EQ(shown(StatusBarItem::Kind::doNotFit), notFitting);

    // Emptied in place, the title is a blackout.
    list->beginEditing(id);
    ASSERT_NE(list->field(), nullptr);
    list->field()->selectAll();
    QTest::keyClick(list->field(), Qt::Key_Delete);
    QTest::keyClick(list->field(), Qt::Key_Return);
    EXPECT_EQ(list->counts(), fresh());
    EXPECT_EQ(list->counts().blank, before.blank + 1);
    // After the redo this title was too long again, so the count stood at before + 1. Emptying it
    // brings the count back to before, while the blank count rises by one.
    EXPECT_EQ(list->counts().overflowing, before.overflowing);
    EXPECT_NE(shown(StatusBarItem::Kind::blank), blank);
    // Takes back only the emptying, so the counts return to those of the long title and not to the
    // ones from the start.
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(list->counts(), tooLong);
    EXPECT_EQ(shown(StatusBarItem::Kind::blank), blank);
}

TEST_F(WindowEditingTest, TheTitlesListMeasuresWithTheWindowsLetterWidth)
{
    DocumentWindow* window = openVisit();
    ASSERT_NE(window, nullptr);
    // Kept as a reference so that the later checks see the same object after it has been measured
    // again.
    const TitleFits& fits = window->editView()->titleFits();
    ASSERT_TRUE(fits.cachedMeasureKey());
    // The key records the letter width the cached fits were measured with. If it differed from the
    // model's width, the list would judge titles by another rule than the rest of the window.
    EXPECT_EQ(fits.cachedMeasureKey()->minLetterWidthPx, window->model().minLetterWidthPx());

    // A change of the preference, from any window or the Settings, measures the list again.
    QtPreferences& preferences = QtPreferences::shared();
    // No event loop runs between the change and the checks, so the model and the list must both
    // follow before set() returns.
    preferences.set(QString::fromLatin1(Preferences::minLetterWidthKey), 9);
    EXPECT_EQ(window->model().minLetterWidthPx(), 9.0);
    EXPECT_EQ(fits.cachedMeasureKey()->minLetterWidthPx, 9.0);
    // Removing the entry must bring the default width back, and it also leaves the shared
    // preferences without this test's value.
    preferences.remove(QString::fromLatin1(Preferences::minLetterWidthKey));
    EXPECT_EQ(fits.cachedMeasureKey()->minLetterWidthPx, Preferences::defaultMinLetterWidthPx);
}

TEST_F(WindowEditingTest, SuggestSplitCutsALongTitleIntoTitlesThatFit)
{
    DocumentWindow* window = openVisit();
    ASSERT_NE(window, nullptr);
    WindowController& model = window->model();
    Project p = document->project();
    // Twelve lines of 35 characters each, 420 in all, make a title that needs cutting into
    // several.
    p.titles[0].lines = std::vector<std::u16string>(12, u"a line of words that goes on and on");
    document->setProject(p, "Set Up");
    // Taken after the setup, so the setup's own step is not mistaken for a split.
    const int steps = document->undoStack()->count();

    model.splitTitle(p.titles[1].id); // fits already: a beep, nothing else
    EXPECT_EQ(document->undoStack()->count(), steps);
    // A fresh id belongs to no title in the project; the call must be ignored and leave no undo
    // step.
    model.splitTitle(Uuid::generate());
    EXPECT_EQ(document->undoStack()->count(), steps);

    model.splitTitle(p.titles[0].id);
    EXPECT_EQ(document->undoStack()->undoText(), "Split Title");
    // With n titles before, at least n + 2 are expected, so the long title became three or more
    // and was not merely halved.
    EXPECT_GT(document->project().titles.size(), p.titles.size() + 1);
    // The first piece keeps the old id, so a selection that pointed at the long title still points
    // at a title that exists.
    EXPECT_EQ(document->project().titles[0].id, p.titles[0].id);
    EXPECT_EQ(model.state().selection, p.titles[0].id);
}

// The items of the menu a real right-click on the row opens, read while it is shown.
QStringList rowMenuTitles(DocumentWindow* window, int row)
{
    QTableView* table = window->editView()->table();
    // Visual rectangles are in the viewport's coordinates, which is why the click below maps the
    // point from the viewport to the window.
    const QPoint at = table->visualRect(table->model()->index(row, 1)).center();
    QStringList titles;
    // Queued before the click, because a menu that runs its own event loop holds up mouseClick
    // until it closes. The reader then runs inside that loop.
    QTimer::singleShot(0, [&] {
        waitUntil([] { return QApplication::activePopupWidget() != nullptr; }, 5000);
        // If no popup came in time the cast gives null and the list stays empty; the caller
        // notices this by the missing Edit entry.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* action : menu->actions()) {
            // Submenu entries follow with two spaces in front, so "  With Claude" cannot be taken
            // for an item of the top level.
            titles << action->text();
            if (action->menu())
                for (QAction* entry : action->menu()->actions()) titles << "  " + entry->text();
        }
        // Closing the menu ends its event loop and lets the click return.
        menu->close();
    });
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, table->viewport()->mapTo(window, at));
    // Gives a reader that has not run yet its turn while the locals it captured by reference are
    // still alive.
    QCoreApplication::processEvents();
    return titles;
}

// A window whose translation services have keys of their own.
class WindowWithKeysTest : public testing::VisitFixture {
protected:
    // The app is held by the base fixture, whose members are destroyed after those below. Without
    // the reset its windows would outlive the services they refer to.
    void TearDown() override { app.reset(); } // before the services it was given

    // The order of these members matters: onDevice takes none, and setup takes keys, client and
    // onDevice, so each must be built before its user.
    TranslationClient client;
    MemorySecretStore keys;
    UnavailableOnDeviceTranslation none;
    OnDeviceTranslator onDevice{none};
    TranslationSetup setup{keys, client, onDevice};
};

TEST_F(WindowWithKeysTest, TranslateIsOfferedOnlyWhenTheProjectHasAnAddedLanguage)
{
    // The key is stored first and the setup reloaded afterwards, so that the setup sees it before
    // the window opens.
    storeTranslationKey(keys, "claude", QStringLiteral("key"));
    setup.reload();
    // This local hides the fixture's member of the same name for the rest of the test. The
    // services below are passed by position: setup, client and keys are the test's own, the others
    // are shared.
    const WindowServices& app = services.window();
    DocumentWindow* window = openVisit(WindowServices{app.output, app.phones, app.preferences, app.translator, setup, client,
                                                      keys, app.updates, app.profiles, app.spelling});
    ASSERT_NE(window, nullptr);
    // The helper clicks on the native window handle, which exists only once the window has been
    // created on the platform.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    const QStringList without = rowMenuTitles(window, 0);
    ASSERT_TRUE(without.contains("Edit")) << "the menu was not read";
    EXPECT_FALSE(without.contains("Translate"));
    EXPECT_TRUE(window->editView()->missingServices().empty()) << "nor in Translate Missing";

    Project p = document->project();
    p.languages = std::vector<TitleLanguage>{TitleLanguage{u"fr", {}, {}, {}}};
    document->setProject(p, "Add Language");
    // The window is switched to the added language too, so the menu is read with the project
    // having it and the editor working in it.
    window->model().setState([](WindowController::State& s) { s.editLanguage = u"fr"; });
    const QStringList with = rowMenuTitles(window, 0);
    EXPECT_TRUE(with.contains("Translate"));
    EXPECT_TRUE(with.contains("  With Claude"));
}

} // namespace
} // namespace lumetra

namespace lumetra {
namespace {

// Cut, Copy and Paste act on the focused text; over the titles list or a running job's page they
// would do nothing, so they are off there: Ctrl+X is never offered while a script is importing.
TEST_F(WindowEditingTest, TextCommandsAreOnOnlyWhereTheyCanAct)
{
    DocumentWindow* window = openVisit();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(testing::activate(window));
    QMenu* edit = nullptr;
    for (QAction* menu : window->menuBar()->actions())
        if (menu->text() == QStringLiteral("Edit")) edit = menu->menu();
    ASSERT_NE(edit, nullptr);
    // What the operator sees on opening the menu (a popup would take the offscreen window's focus).
    const auto enabled = [edit, window](const char* keys) {
        // Emitting the signal by hand lets its listeners bring the actions up to date before the
        // state is read.
        emit edit->aboutToShow();
        return actionWithShortcut(window, QString::fromLatin1(keys))->isEnabled();
    };
    window->editView()->table()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(enabled("Ctrl+X"));
    EXPECT_FALSE(enabled("Ctrl+C"));
    EXPECT_FALSE(enabled("Ctrl+V"));

    EditView* list = window->editView();
    list->beginEditing(document->project().titles[0].id);
    ASSERT_NE(list->field(), nullptr);
    list->field()->setFocus();
    QApplication::processEvents();
    // Cut needs a selection to act on, so the whole text is selected before it is asked about.
    list->field()->selectAll();
    ASSERT_EQ(QApplication::focusWidget(), list->field());
    EXPECT_TRUE(enabled("Ctrl+X"));
    EXPECT_TRUE(enabled("Ctrl+V"));
    // The editor is closed first, so that the later refusals come with the import and no field
    // left open.
    list->endEditing();

    WindowController& model = window->model();
    model.imports().importScriptFile(QStringLiteral(LUMETRA_TEST_DATA "/window/visit.fountain"), QStringLiteral("visit.fountain"));
    // The import goes on after the call returns. This makes sure the job is still running, or the
    // checks below would say nothing about a busy window.
    ASSERT_TRUE(model.state().working);
    QApplication::processEvents();
    EXPECT_FALSE(enabled("Ctrl+X"));
    EXPECT_FALSE(enabled("Ctrl+C"));
    // Lets the job finish before the test ends, since it works on this window's model.
    ASSERT_TRUE(waitUntil([&] { return !model.state().working; }));
}

} // namespace
} // namespace lumetra
