/*
 * Runs the inspector inside a real document window and follows an edit from the widget through the
 * controller onto the undo stack, into the project and back to the panel. Reading scripts,
 * re-splitting titles and pairing long scripts finish later, so the tests wait on the controller's
 * `working` flag or on spokenPairing() before they look at the document. Undo counts are compared
 * with a baseline taken just before the action, because what matters is how many steps that action
 * adds. File choices are answered by a hook, and the re-split question by pressing the button of
 * its message box.
 */
#include "app/project/LumetraDocument.h"
#include "app/document/ProjectFile.h"
#include "app/editor/EditView.h"
#include "app/inspector/InspectorBlocks.h"
#include "app/inspector/InspectorView.h"
#include "app/inspector/LanguageRows.h"
#include "app/window/DocumentWindow.h"
#include "app/window/AddedScriptFlows.h"
#include "app/window/LanguageFlows.h"
#include "app/window/WindowController.h"

#include "tests/support/AppFixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

namespace lumetra {
namespace {

using testing::waitUntil;

// Only gives these tests a suite of their own. openVisit, `document`, `app` and `dir` come from
// the base fixture.
class InspectorWindowTest : public testing::VisitFixture {};

// Searches all actions below the window, not just one menu, and returns the first with exactly
// this text, or null. An entry that changes its text has to be looked up again under the new one.
QAction* viewMenuItem(QWidget* window, const QString& text)
{
    for (QAction* action : window->findChildren<QAction*>())
        if (action->text() == text) return action;
    return nullptr;
}

TEST_F(InspectorWindowTest, TheViewMenuShowsTheInspector)
{
    DocumentWindow* window = openVisit();
    ASSERT_NE(window, nullptr);
    // Brings the menu texts and enabled states up to date before an entry is looked up by its
    // text.
    window->refreshMenus();
    QAction* show = viewMenuItem(window, "Show Inspector");
    ASSERT_NE(show, nullptr);
    EXPECT_TRUE(show->isEnabled());
    show->trigger();
    EXPECT_TRUE(window->model().isInspectorShown());
    EXPECT_TRUE(window->inspectorView()->isVisibleTo(window));
    EXPECT_EQ(window->inspectorView()->inputs().settings, document->project().settings);
    // The preview borrows the lines of the document's first title.
    EXPECT_EQ(window->inspectorView()->previewLinesShown(), document->project().titles[0].lines);
    QAction* hide = viewMenuItem(window, "Hide Inspector");
    // The same command now goes by its opposite name, without another call of refreshMenus in
    // between.
    ASSERT_NE(hide, nullptr);
    hide->trigger();
    EXPECT_FALSE(window->model().isInspectorShown());
}

TEST_F(InspectorWindowTest, AnEditIsOneUndoStepAndRemeasuresTheTitles)
{
    DocumentWindow* window = openVisit();
    ASSERT_NE(window, nullptr);
    window->model().toggleInspector();
    InspectorView* inspector = window->inspectorView();
    // A full copy, not a reference: it has to keep the old titles and settings while the document
    // changes.
    const Project before = document->project();
    const Uuid first = before.titles[0].id;
    ASSERT_TRUE(window->editView()->titleFits().fit(first));
    EXPECT_TRUE(window->editView()->titleFits().fit(first)->fits());
    const int steps = document->undoStack()->count();

    // A size no line of the title fits at any more.
    inspector->sizeSlider()->field()->setText("400");
    // setText clears the modified flag, so it is set afterwards to make this look like typed
    // input.
    inspector->sizeSlider()->field()->setModified(true);
    emit inspector->sizeSlider()->field()->editingFinished();
    EXPECT_EQ(document->undoStack()->count(), steps + 1);
    EXPECT_EQ(document->undoStack()->undoText(), "Change Text Style");
    EXPECT_EQ(document->project().settings.style.fontSizePx, 400);
    EXPECT_EQ(document->project().titles, before.titles) << "the inspector never cuts the titles";
    // The titles keep their text, but their fit is measured anew with the larger size, and the
    // first one no longer passes.
    EXPECT_FALSE(window->editView()->titleFits().fit(first)->fits());

    // A drag of the slider: one step however far it goes.
    QSlider* slider = inspector->sizeSlider()->slider();
    slider->setSliderDown(true);
    emit slider->sliderPressed();
    // Five values in one drag. They share a merge key, so together with the typed size the stack
    // has grown by two, not six.
    for (int i = 1; i <= 5; ++i) slider->setValue(i * 100);
    slider->setSliderDown(false);
    emit slider->sliderReleased();
    EXPECT_EQ(document->undoStack()->count(), steps + 2);

    // The first undo skips the values in the middle of the drag and lands on the typed 400. The
    // second returns to the start.
    document->undoStack()->undo();
    EXPECT_EQ(document->project().settings.style.fontSizePx, 400);
    document->undoStack()->undo();
    EXPECT_EQ(document->project().settings, before.settings);
    // Undo changes the document without going through the panel, so this shows that the panel
    // follows the document.
    EXPECT_EQ(inspector->inputs().settings, before.settings);
    EXPECT_TRUE(window->editView()->titleFits().fit(first)->fits());
}

TEST_F(InspectorWindowTest, TheWheelOverAStyleSliderScrollsTheInspectorAndEditsNothing)
{
    DocumentWindow* window = openVisit();
    ASSERT_NE(window, nullptr);
    // Low enough for the inspector to need its scroll bar, without which the wheel would have
    // nothing to move.
    window->resize(1000, 500);
    window->show();
    window->model().toggleInspector();
    InspectorView* inspector = window->inspectorView();
    auto* scroll = inspector->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // The result of the wait is not used, because the assertion below fails with a clearer message
    // if the time runs out.
    waitUntil([&] { return scroll->verticalScrollBar()->maximum() > 0; }, 2000);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the inspector must be taller than its window";
    const ProjectSettings before = document->project().settings;
    const int steps = document->undoStack()->count();

    // As the window delivers it: to the widget under the pointer, on to its parents while ignored.
    for (QSlider* slider : {inspector->sizeSlider()->slider(), inspector->lineSpacingSlider()->slider(),
                            inspector->marginsSlider()->slider()}) {
        const int scrolled = scroll->verticalScrollBar()->value();
        const QPoint at = slider->mapTo(window, slider->rect().center());
        QWidget* under = window->childAt(at);
        // Makes sure the slider is in view with nothing on top of it, so that the event really
        // starts there.
        ASSERT_EQ(under, slider);
        // An angle delta of -120 is one notch of a common mouse wheel, turned down.
        QWheelEvent wheel(QPointF(slider->rect().center()), QPointF(slider->mapToGlobal(slider->rect().center())),
                          QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // As the window system delivers it (sendEvent would make it a synthesised event that stays put).
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(under, &wheel);
        QApplication::processEvents();
        EXPECT_GT(scroll->verticalScrollBar()->value(), scrolled) << "the inspector scrolls";
        // The slider has to leave the event alone entirely. Taking it would change the style and
        // stop it from reaching the scroll area.
        EXPECT_EQ(document->project().settings, before);
        EXPECT_EQ(document->undoStack()->count(), steps);
        // Back to the top, so that the next slider is found where the layout first put it and the
        // bar has room to move down again.
        scroll->verticalScrollBar()->setValue(0);
        QApplication::processEvents();
    }
}

TEST_F(InspectorWindowTest, ConfirmingReSplitCutsTheTitlesOnceAndAsksNoMore)
{
    DocumentWindow* window = openVisit();
    ASSERT_NE(window, nullptr);
    window->show();
    window->model().toggleInspector();
    InspectorView* inspector = window->inspectorView();
    const size_t before = document->project().titles.size();

    QAction* one = nullptr;
    for (QAction* action : inspector->linesPopUp()->preparedMenu()->actions())
        if (action->text() == "1") one = action;
    ASSERT_NE(one, nullptr);
    // Changes the setting only. The titles stay as they are until the re-split is asked for, which
    // is why the baseline for the undo count is taken after this.
    one->trigger();
    ASSERT_EQ(document->project().settings.device.maxLines, 1);
    const int steps = document->undoStack()->count();

    inspector->resplitButton()->click();
    // The question opens as a modal box, so the test waits for it to become the active one before
    // pressing its button.
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Re-split all titles?");
    QAbstractButton* resplit = nullptr;
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Re-split") resplit = button;
    ASSERT_NE(resplit, nullptr);
    // The window never draws the new titles under the busy text.
    const size_t unsplit = document->project().titles.size();
    int resplitRenders = 0;
    int resplitBusyRenders = 0;
    // Counts the state changes that come once the number of titles differs, and among them those
    // still marked as working. Changes before the new titles arrive are skipped, since being busy
    // is expected there.
    QObject::connect(&window->model(), &WindowController::stateChanged, window, [&] {
        if (document->project().titles.size() == unsplit) return;
        ++resplitRenders;
        if (window->model().state().working) ++resplitBusyRenders;
    });
    resplit->click();

    ASSERT_TRUE(waitUntil([&] { return !window->model().state().working; }));
    EXPECT_GE(resplitRenders, 1);
    EXPECT_EQ(resplitBusyRenders, 0);
    // The condition is never met, so this simply runs the event loop for 100 ms and gives a second
    // question the time to appear.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "asked a second time";
    EXPECT_FALSE(window->model().state().confirmResplit);
    EXPECT_EQ(document->undoStack()->count(), steps + 1);
    EXPECT_EQ(document->undoStack()->undoText(), "Re-split Titles");
    // With one line per title instead of more, the same text needs more titles.
    EXPECT_GT(document->project().titles.size(), before);
}

TEST_F(InspectorWindowTest, LanguagesAreAddedRenamedAndRemovedOneStepEach)
{
    DocumentWindow* window = openVisit();
    ASSERT_NE(window, nullptr);
    WindowController& model = window->model();
    const int steps = document->undoStack()->count();

    const QString french = QStringLiteral(LUMETRA_TEST_DATA "/inspector/visit-fr.fountain");
    // Answers in place of the file dialog. The lambda holds `french` by reference, so the string
    // has to outlive the flow.
    model.setHooks({.chooseAddedScript = [&](const QString&) -> std::optional<QString> { return french; }});
    model.addedScripts().addLanguageFromScript();
    ASSERT_TRUE(waitUntil([&] { return !model.state().working; }));
    ASSERT_EQ(document->project().languageCodes(), std::vector<std::u16string>{u"fr"});
    EXPECT_EQ(document->undoStack()->count(), steps + 1);
    EXPECT_EQ(document->undoStack()->undoText(), "Add Language");
    // The new language becomes the one being edited at once, without a separate choice.
    EXPECT_EQ(model.state().editLanguage, u"fr");
    EXPECT_EQ((*document->project().languages)[0].scriptName, u"visit-fr.fountain");
    const auto titles = document->project().titlesLanguage;
    ASSERT_TRUE(titles) << "the titles' language is recognised on the way";

    // The titles never take the code of an added language.
    model.languages().setTitlesLanguage(u"fr");
    // The request is refused as a whole: neither the language nor the undo stack changes, so no
    // empty step is left to undo.
    EXPECT_EQ(document->project().titlesLanguage, titles);
    EXPECT_EQ(document->undoStack()->count(), steps + 1);

    // A rename refused (the titles' own code) leaves the edited language; a real one moves it.
    model.languages().changeLanguage(u"fr", *titles);
    // Two languages can't share a code, so the rename is turned down and the edited language must
    // not move to a code that was never given.
    EXPECT_EQ(model.state().editLanguage, u"fr");
    model.languages().changeLanguage(u"fr", u"it");
    EXPECT_EQ(document->project().languageCodes(), std::vector<std::u16string>{u"it"});
    // The edited language is kept by its code, so a rename has to carry it along. Otherwise it
    // would point to "fr", which no longer exists.
    EXPECT_EQ(model.state().editLanguage, u"it");
    EXPECT_EQ(document->undoStack()->undoText(), "Change Language");

    model.languages().removeLanguage(u"it");
    // Once its language is gone, the editor is left without an edited language.
    EXPECT_EQ(model.state().editLanguage, std::nullopt);
    EXPECT_TRUE(document->project().languageCodes().empty());
    EXPECT_EQ(document->undoStack()->undoText(), "Remove Language");
    // Removal is an ordinary undo step, so one undo brings the language back under its renamed
    // code.
    document->undoStack()->undo();
    EXPECT_EQ(document->project().languageCodes(), std::vector<std::u16string>{u"it"});
}

TEST_F(InspectorWindowTest, AnAddedLanguageKeepsEditsMadeWhileItsScriptWasRead)
{
    DocumentWindow* window = openVisit();
    ASSERT_NE(window, nullptr);
    WindowController& model = window->model();
    const QString french = QStringLiteral(LUMETRA_TEST_DATA "/inspector/visit-fr.fountain");
    model.setHooks({.chooseAddedScript = [&](const QString&) -> std::optional<QString> { return french; }});
    model.addedScripts().addLanguageFromScript();
    // Checked straight after the call, before the event loop has run again, so the result can't
    // have been taken over yet.
    ASSERT_TRUE(model.state().working) << "the script is read off the main thread";

    // The project changes (an undo, another window) before the result arrives.
    Project edited = document->project();
    // The change is made between the start and the end of the reading. The language has to be
    // added to the project as it is when the result arrives; adding it to a copy taken at the
    // start would lose this line.
    edited.titles[0].lines = {u"Edited while reading"};
    document->setProject(edited, QStringLiteral("Edit"));
    ASSERT_TRUE(waitUntil([&] { return !model.state().working; }));
    ASSERT_EQ(document->project().languageCodes(), std::vector<std::u16string>{u"fr"});
    EXPECT_EQ(document->project().titles[0].lines, std::vector<std::u16string>{u"Edited while reading"});
}

TEST_F(InspectorWindowTest, TheSpokenScriptIsImportedAndRemoved)
{
    DocumentWindow* window = openVisit();
    ASSERT_NE(window, nullptr);
    WindowController& model = window->model();
    window->resize(1200, 800);
    window->show();
    model.toggleInspector();
    // Not const, because the hook reads it by reference: giving it another path further down
    // changes what the next import picks.
    QString french = QStringLiteral(LUMETRA_TEST_DATA "/inspector/visit-fr.fountain");
    model.setHooks({.chooseAddedScript = [&](const QString&) -> std::optional<QString> { return french; }});
    window->inspectorView()->importSpokenButton()->click();
    ASSERT_TRUE(waitUntil([&] { return document->project().spokenScriptText.has_value(); }));
    EXPECT_EQ(document->undoStack()->undoText(), "Import Spoken Script");
    EXPECT_EQ(document->project().spokenLanguage, u"fr");
    QLabel* name = window->inspectorView()->spokenNameLabel();
    EXPECT_EQ(window->inspectorView()->spokenNameLabel()->fullText(), "visit-fr.fountain");
    // The label shortens its text to its width, so the full name appears only when the layout has
    // settled.
    waitUntil([&] { return name->text() == "visit-fr.fountain"; }, 2000);
    EXPECT_EQ(name->text(), "visit-fr.fountain") << "the Script row shows the file's name";
    EXPECT_TRUE(name->isVisible());
    EXPECT_EQ(window->inspectorView()->spokenNote()->text(), "4 of 4 speeches paired with the spoken script.");

    // A name too long for the row gives way in the middle.
    const QString longName = QString("visit in the language of the evening's performance, ").repeated(3) + "fr.fountain";
    ASSERT_TRUE(QFile::copy(french, dir.filePath(longName)));
    french = dir.filePath(longName);
    window->inspectorView()->replaceSpokenButton()->click();
    // The tool tip carries the whole name even when the row can't, which makes it the sign that
    // the second import has arrived.
    ASSERT_TRUE(waitUntil([&] { return name->toolTip() == longName; }));
    // U+2026 is the ellipsis that replaces the middle of the name.
    EXPECT_TRUE(name->text().contains(QChar(0x2026))) << name->text().toStdString();
    // The size hint asks for more than the label gets, so the long name doesn't push the inspector
    // wider.
    EXPECT_LT(name->width(), name->sizeHint().width()) << "the row does not widen to the name";

    window->inspectorView()->removeSpokenButton()->click();
    EXPECT_FALSE(document->project().spokenScriptText);
    EXPECT_EQ(document->undoStack()->undoText(), "Remove Spoken Script");
    EXPECT_TRUE(window->inspectorView()->importSpokenButton()->isVisibleTo(window));

    // A text without dialogue gives nothing to pair. The import ends with an error in the state
    // and leaves the undo stack alone.
    const QString prose = QStringLiteral(LUMETRA_TEST_DATA "/window/no-dialogue.txt");
    model.setHooks({.chooseAddedScript = [&](const QString&) -> std::optional<QString> { return prose; }});
    const int steps = document->undoStack()->count();
    model.addedScripts().importSpokenScript();
    ASSERT_TRUE(waitUntil([&] { return !model.state().working; }));
    EXPECT_EQ(document->undoStack()->count(), steps);
    EXPECT_TRUE(model.state().importError.has_value());
}

// A spoken script of `speeches` speeches by two speakers, each line unlike the others.
QString writeLongScript(const QString& path, int speeches, const char* first, const char* second, const char* words)
{
    QFile out(path);
    // An empty path tells the caller that the file could not be written.
    if (!out.open(QIODevice::WriteOnly)) return {};
    // Even numbers go to the first speaker and odd ones to the second, with the number in the line
    // to make it unique. For k = 1 it writes "BEN", then "Bonjour encore une fois 1.", then the
    // blank line that ends a speech.
    for (int k = 0; k < speeches; ++k)
        out.write(QStringLiteral("%1\n%2 %3.\n\n").arg(k % 2 ? second : first, words).arg(k).toUtf8());
    return path;
}

// Finds the action by the platform's standard undo shortcut, so the search doesn't depend on its
// text. Returns null if there is none.
QAction* undoAction(QWidget* window)
{
    for (QAction* action : window->findChildren<QAction*>())
        if (action->shortcut() == QKeySequence(QKeySequence::Undo)) return action;
    return nullptr;
}

TEST_F(InspectorWindowTest, ALongSpokenScriptIsPairedWithoutHoldingTheWindow)
{
    DocumentWindow* window = openVisit();
    ASSERT_NE(window, nullptr);
    WindowController& model = window->model();
    window->resize(1200, 800);
    window->show();
    model.toggleInspector();
    // Together far longer than what is paired at once.
    const QString first = writeLongScript(dir.filePath("first.fountain"), 3000, "ANNA", "BEN", "Bonjour encore une fois");
    // The same number of speeches, but with the speakers swapped and other words, so the pairing
    // of the first script can't serve for this one.
    const QString second = writeLongScript(dir.filePath("second.fountain"), 3000, "BEN", "ANNA", "Pas une minute");
    QString chosen = first;
    model.setHooks({.chooseAddedScript = [&](const QString&) -> std::optional<QString> { return chosen; }});
    window->inspectorView()->importSpokenButton()->click();
    // Waits for both: the script must be in the project and the work ended, or the second import
    // would start while the first is still going on.
    ASSERT_TRUE(waitUntil([&] { return document->project().spokenScriptText.has_value() && !model.state().working; }));
    chosen = second;
    window->inspectorView()->replaceSpokenButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !model.state().working; }));
    QLabel* note = window->inspectorView()->spokenNote();
    // The note is streamed into the failure message, which shows how far the pairing got if the
    // wait runs out.
    ASSERT_TRUE(waitUntil([&] { return note->text().startsWith("4 of 4 speeches paired"); })) << note->text().toStdString();

    // Undo brings the first script back, whose pairing is no longer remembered: it is worked out
    // in the background while the window goes on.
    QAction* undo = undoAction(window);
    ASSERT_NE(undo, nullptr);
    undo->trigger();
    // The replacement has been taken back, so the next step to undo is the first import.
    EXPECT_EQ(document->undoStack()->undoText(), "Import Spoken Script");
    EXPECT_TRUE(model.spokenPairing());
    // Checked right after the undo: the call returned with the pairing still running, and the note
    // says so instead of showing old counts.
    EXPECT_EQ(note->text(), "Pairing the speeches with the spoken script…");
    ASSERT_TRUE(waitUntil([&] { return !model.spokenPairing(); }));
    // The script has 3000 speeches and 4 of them are paired, which leaves 3000 - 4 = 2996 without
    // a title.
    EXPECT_EQ(note->text(), "4 of 4 speeches paired with the spoken script. 2996 spoken lines have no title.");
    // The page lists all the speeches of the script, paired or not.
    EXPECT_EQ(model.spoken().page.size(), 3000u + 0u);
}

TEST_F(InspectorWindowTest, ScriptsTooLongToPairAreRefusedWithTheReason)
{
    // Parsing 40,000 speeches under the sanitizers on a busy machine takes a while.
    constexpr int longWork = 180'000;
    // Over 20,000 speeches on each side that share nothing: the project still opens, and its
    // spoken script shows unpaired with the reason.
    const QString titles = writeLongScript(dir.filePath("titles.fountain"), 20'010, "ANNA", "BEN", "Good morning");
    const QString spoken = writeLongScript(dir.filePath("spoken.fountain"), 20'010, "CARL", "DORA", "Guten Morgen");
    Project p;
    QFile in(titles), inSpoken(spoken);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly) && inSpoken.open(QIODevice::ReadOnly));
    // The project is put together from the two texts directly and opened from a file, because
    // importing the spoken script would be refused before the state under test could arise.
    p.scriptText = QString::fromUtf8(in.readAll()).toStdU16String();
    p.spokenScriptText = QString::fromUtf8(inSpoken.readAll()).toStdU16String();
    p.spokenScriptName = u"spoken.fountain";
    const QString file = dir.filePath("Long.lumetra");
    {
        // The inner block ends the life of `out`, which closes the file and flushes it before the
        // application reads it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromStdString(encodeProject(p)));
    }
    app = makeApp();
    ASSERT_TRUE(app->start({file}));
    // The application was started with this one file, so the first document is the one wanted.
    document = static_cast<LumetraDocument*>(app->controller().documents()[0]);
    DocumentWindow* window = app->windowOf(document);
    ASSERT_NE(window, nullptr);
    WindowController& model = window->model();
    model.toggleInspector();
    ASSERT_TRUE(waitUntil([&] { return !model.spokenPairing(); }, longWork));
    // Giving up is a result of its own: nothing is aligned, yet the page still holds the speeches,
    // so the spoken script stays readable.
    EXPECT_TRUE(model.spoken().tooManySpeeches);
    EXPECT_EQ(model.spoken().aligned, 0);
    EXPECT_FALSE(model.spoken().page.empty());
    EXPECT_TRUE(window->inspectorView()->spokenNote()->text().startsWith("The scripts have too many speeches to pair"));

    // Replacing the spoken script with another one as far from the titles is refused and changes nothing.
    const QString other = writeLongScript(dir.filePath("other.fountain"), 20'010, "EMIL", "FAY", "Buongiorno");
    model.setHooks({.chooseAddedScript = [&](const QString&) -> std::optional<QString> { return other; }});
    const int steps = document->undoStack()->count();
    window->inspectorView()->replaceSpokenButton()->click();
    // Uses the long limit again, since the new script has to be read and compared before it can be
    // turned down.
    ASSERT_TRUE(waitUntil([&] { return !model.state().working; }, longWork));
    EXPECT_EQ(document->undoStack()->count(), steps);
    ASSERT_TRUE(model.state().importError.has_value());
    // The message must name the limit. The scripts here have 20,010 speeches each, just above it.
    EXPECT_TRUE(model.state().importError->contains("20,000")) << model.state().importError->toStdString();
}

} // namespace
} // namespace lumetra
