/*
 * Takes windows in and out of Show mode and checks which title is live, where the playhead stands
 * and which show owns the display. Input arrives through mode buttons, keys or commands::perform
 * on the window's focused values, moves the window's ShowController, and from there reaches the
 * OutputManager, which has one owner at a time. Windows share that manager and the app-wide
 * preferences, so several tests open a second window or controller to see what carries over. A
 * window must be open, and active where keys are sent, before its list can take Space as GO. Tests
 * that lend a window services of their own reset the app before those services go.
 */
#include "app/project/LumetraDocument.h"
#include "app/output/OutputManager.h"
#include "app/widgets/ScriptPane.h"
#include "app/output/ShowScreen.h"
#include "app/phones/PhoneServer.h"
#include "app/platform/Preferences.h"
#include "app/platform/QtPreferences.h"
#include "app/window/DocumentWindow.h"
#include "app/window/LumetraApp.h"
#include "app/commands/MenuCommands.h"
#include "app/window/ImportFlows.h"
#include "app/window/ModeSwitch.h"
#include "app/window/WindowController.h"

#include "tests/support/AppFixture.h"
#include "tests/support/OutputFakes.h"
#include "tests/support/ShowTitles.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <netinet/in.h>

namespace lumetra {
namespace {

using testing::waitUntil;

class WindowShowTest : public testing::VisitFixture {};

TEST_F(WindowShowTest, EnteringShowClearsTheShowAndPutsThePlayheadOnTheFirstTitle)
{
    DocumentWindow* window = openVisit();
    ASSERT_NE(window, nullptr);
    WindowController& model = window->model();
    const auto& titles = document->project().titles;
    ASSERT_GE(titles.size(), 3u);
    ShowController& show = model.show();
    // An earlier show left a title live and the display dark; another window owns the display.
    show.setLiveID(titles[1].id);
    show.setBlackout(true);
    // This controller has started no show, so entering Show may take the display from it. A show
    // that is running keeps it, as later tests check.
    ShowController other;
    services.output().setOwner(&other);
    // The search is opened and the selection cleared, so that entering Show has to close the one
    // and choose the other by itself.
    model.setState([](WindowController::State& s) {
        s.searchPresented = true;
        s.searchText = QStringLiteral("visit");
        s.selection.reset();
    });

    EXPECT_TRUE(window->modeButton(Mode::show)->isEnabled());
    window->modeButton(Mode::show)->click();
    EXPECT_EQ(model.state().mode, Mode::show);
    EXPECT_FALSE(show.editing());
    EXPECT_FALSE(show.liveID()) << "nothing is live until GO";
    EXPECT_FALSE(show.blackout());
    EXPECT_EQ(services.output().owner(), &show);
    EXPECT_EQ(model.state().selection, titles[0].id);
    EXPECT_EQ(show.playheadID(), titles[0].id);
    EXPECT_FALSE(model.state().searchPresented);
    EXPECT_TRUE(model.state().searchText.isEmpty());
    EXPECT_TRUE(window->modeButton(Mode::show)->isChecked());
    ASSERT_NE(window->showScreen(), nullptr);

    // The Show menu works on the screen's record.
    FocusedValues values = window->focusedValues();
    ASSERT_TRUE(values.showActions);
    EXPECT_FALSE(values.importScript) << "nothing is imported in Show mode";
    // GO makes the title under the playhead live and moves the playhead on: title 0 is live, title
    // 1 is next.
    commands::perform(Command::go, values);
    EXPECT_EQ(show.liveID(), titles[0].id);
    EXPECT_EQ(model.state().selection, titles[1].id) << "the window's selection is the playhead";

    // Space with the focus in the list still means GO.
    window->show();
    // A widget gets the keyboard focus only in the active window, so activation comes before
    // setFocus.
    QApplication::setActiveWindow(window);
    QApplication::processEvents();
    window->showScreen()->list()->setFocus();
    ASSERT_TRUE(window->showScreen()->list()->hasFocus());
    // The second GO takes title 1 live and leaves the playhead on title 2.
    QTest::keyClick(window->showScreen()->list(), Qt::Key_Space);
    EXPECT_EQ(show.liveID(), titles[1].id);

    window->modeButton(Mode::edit)->click();
    EXPECT_EQ(model.state().mode, Mode::edit);
    EXPECT_EQ(window->showScreen(), nullptr) << "no screen, so no remote command is obeyed in Edit";
    EXPECT_FALSE(window->focusedValues().showActions);
    EXPECT_EQ(services.output().owner(), &show) << "leaving Show keeps the display";
    // The signal is sent by hand. If anything still obeyed it, title 2 would go live; the live
    // title must stay title 1.
    emit show.remoteCommand(RemoteCommand::go);
    EXPECT_EQ(show.liveID(), titles[1].id);
}

// The way the titles once vanished mid-show: Ctrl+Z in Show took back "Import Script".
TEST_F(WindowShowTest, ShowModeEditsNothingUntilTheWindowIsBackInEdit)
{
    // Starts from a new, empty document instead of the ready-made visit, so that the import is a
    // step that undo could take back.
    app = makeApp();
    ASSERT_TRUE(app->start({}));
    app->controller().newDocument();
    document = static_cast<LumetraDocument*>(app->controller().documents().back());
    DocumentWindow* window = app->windowOf(document);
    ASSERT_NE(window, nullptr);
    WindowController& model = window->model();
    prompter.savePaths = {dir.filePath("visit")};
    // Saved while still empty, so the document has a file to revert to once the import has changed
    // it.
    ASSERT_TRUE(app->controller().save(document));
    model.imports().importScriptFile(QStringLiteral(LUMETRA_TEST_DATA "/window/visit.fountain"), QStringLiteral("visit.fountain"));
    ASSERT_TRUE(waitUntil([&] { return !model.state().working; }));
    ASSERT_EQ(document->undoStack()->undoText(), QStringLiteral("Import Script"));
    // A copy from right after the import, against which the document is compared when the
    // shortcuts have been tried.
    const std::vector<TitleItem> titles = document->project().titles.toVector();
    ASSERT_GE(titles.size(), 3u);

    ASSERT_TRUE(testing::activate(window));
    QMenuBar* bar = window->menuBar();
    // Matches only the beginning of the text, so "Undo" is also found when the name of the step
    // follows it. The result is null if nothing matches.
    const auto item = [bar](const QString& title) -> QAction* {
        for (QAction* action : bar->findChildren<QAction*>())
            if (action->text().startsWith(title)) return action;
        return nullptr;
    };
    ASSERT_NE(item("Undo"), nullptr);
    EXPECT_TRUE(item("Undo")->isEnabled());
    EXPECT_TRUE(item("Revert")->isEnabled());

    window->modeButton(Mode::show)->click();
    ASSERT_EQ(model.state().mode, Mode::show);
    // The new screen is given a chance to settle before its list is asked to take the focus.
    QApplication::processEvents();
    window->showScreen()->list()->setFocus();
    QTest::keyClick(window->showScreen()->list(), Qt::Key_Space);
    ShowController& show = model.show();
    ASSERT_EQ(show.liveID(), titles[0].id);
    for (const char* title : {"Undo", "Redo", "Revert"}) EXPECT_FALSE(item(QString::fromLatin1(title))->isEnabled()) << title;
    EXPECT_FALSE(model.canChangeProject());
    // The keys are tried as well as the disabled menu items, since a shortcut could reach the undo
    // stack by another way.
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(document->project().titles, titles) << "the titles stay as they are on the display";
    EXPECT_EQ(show.liveID(), titles[0].id);
    EXPECT_EQ(show.liveLines(std::nullopt), titles[0].lines);
    // What the window's own flows would write is refused too.
    ProjectSettings settings = document->project().settings;
    // Ten pixels more than the stored size, so the wanted value is sure to differ from the one in
    // the document.
    settings.style.fontSizePx += 10;
    model.setSettings(settings, QStringLiteral("Change Size"));
    // The refused change must not linger in the window either: model and document still hold the
    // same settings.
    EXPECT_EQ(document->project().settings, model.project().settings);
    EXPECT_NE(document->project().settings.style.fontSizePx, settings.style.fontSizePx);

    // Leaving Show gives every command back as it was.
    window->modeButton(Mode::edit)->click();
    EXPECT_TRUE(item("Undo")->isEnabled());
    EXPECT_TRUE(item("Revert")->isEnabled());
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    // A single undo empties the project, which shows that nothing tried during the show added a
    // step on top of the import.
    EXPECT_TRUE(document->project().titles.empty()) << "Ctrl+Z in Edit takes the import back";
}

// A project without script text shows its window the Show screen in Edit mode; its Space must not
// take the display from a window running a show.
TEST_F(WindowShowTest, ALiveShowKeepsItsDisplayFromAnotherWindow)
{
    DocumentWindow* first = openVisit();
    ASSERT_NE(first, nullptr);
    ShowController& running = first->model().show();
    first->modeButton(Mode::show)->click();
    // No longer editing means the show is running, and that is the state that protects its
    // display.
    ASSERT_FALSE(running.editing());
    commands::perform(Command::go, first->focusedValues());
    ASSERT_TRUE(running.liveID());
    OutputManager& output = services.output();
    ASSERT_EQ(output.owner(), &running);

    app->controller().newDocument();
    // A new document is added at the end of the controller's list, so back() is the one just made.
    auto* loose = static_cast<LumetraDocument*>(app->controller().documents().back());
    Project p = loose->project();
    p.titles = testing::showTitles(3);
    loose->setProject(std::move(p), QStringLiteral("Import Titles"));
    DocumentWindow* second = app->windowOf(loose);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->model().state().mode, Mode::edit);
    ASSERT_NE(second->showScreen(), nullptr) << "titles without script text are shown on the Show screen";
    ShowController& other = second->model().show();

    second->show();
    QApplication::setActiveWindow(second);
    QApplication::processEvents();
    second->showScreen()->list()->setFocus();
    // GO in the second window moves its own live title without changing who owns the display, so
    // both results are checked.
    QTest::keyClick(second->showScreen()->list(), Qt::Key_Space);
    EXPECT_TRUE(other.liveID()) << "its own show moves on";
    EXPECT_EQ(output.owner(), &running) << "the live show keeps the display";
    second->showScreen()->list()->setFocus();
    QTest::keyClick(second->showScreen()->list(), Qt::Key_Down);
    EXPECT_EQ(output.owner(), &running) << "nor does its playhead take it";

    // Once the show's window leaves Show, the usual rules apply again.
    first->modeButton(Mode::edit)->click();
    second->showScreen()->list()->setFocus();
    // Leaving Show does not give the display up by itself; it is the next GO in the other window
    // that takes it.
    QTest::keyClick(second->showScreen()->list(), Qt::Key_Space);
    EXPECT_EQ(output.owner(), &other);
    // Leaves the shared manager without a pointer to a show whose window is about to go.
    output.setOwner(nullptr);
}

// Closing the window of a live show frees the display for the next GO elsewhere.
TEST_F(WindowShowTest, ClosingTheShowsWindowFreesTheDisplay)
{
    DocumentWindow* first = openVisit();
    ASSERT_NE(first, nullptr);
    first->modeButton(Mode::show)->click();
    commands::perform(Command::go, first->focusedValues());
    OutputManager& output = services.output();
    // Kept to compare addresses only. Once the window has closed the controller may be gone, so it
    // must not be used through this pointer.
    const ShowController* running = &first->model().show();
    ASSERT_EQ(output.owner(), running);

    app->controller().newDocument();
    auto* loose = static_cast<LumetraDocument*>(app->controller().documents().back());
    Project p = loose->project();
    p.titles = testing::showTitles(2);
    loose->setProject(std::move(p), QStringLiteral("Import Titles"));
    DocumentWindow* second = app->windowOf(loose);
    ASSERT_NE(second, nullptr);
    // Two windows are now in Show mode, but the display stays with the one that was there first.
    second->modeButton(Mode::show)->click();
    ASSERT_FALSE(second->model().show().editing());
    EXPECT_EQ(output.owner(), running) << "entering Show elsewhere does not take it either";

    // The answer has to be waiting before close(), since a question about unsaved changes would
    // come during that call.
    prompter.saveAnswers.push_back(DocumentPrompter::SaveAnswer::dontSave);
    first->close();
    // The window may be torn down only after close() returns, so the events are run until the
    // owner has changed.
    ASSERT_TRUE(waitUntil([&] { return output.owner() != running; }));
    // The display goes to nobody, although the second window is in Show mode already; it has to
    // ask for it with a GO.
    EXPECT_EQ(output.owner(), nullptr);
    second->show();
    QApplication::setActiveWindow(second);
    QApplication::processEvents();
    second->showScreen()->list()->setFocus();
    QTest::keyClick(second->showScreen()->list(), Qt::Key_Space);
    EXPECT_EQ(output.owner(), &second->model().show());
    output.setOwner(nullptr);
}

TEST_F(WindowShowTest, TheShowScreenSaysWhenTheDisplaysMaySleep)
{
    testing::OutputRig rig;
    const WindowServices& shared = services.window();
    // Only the output manager is replaced by the rig's; the other services are the fixture's. They
    // are passed by position, so the order has to match WindowServices.
    DocumentWindow* window =
        openVisit(WindowServices{*rig.manager, shared.phones, shared.preferences, shared.translator,
                                 shared.translationSetup, shared.translationClient, shared.translationKeys,
                                 shared.updates, shared.profiles, shared.spelling});
    ASSERT_NE(window, nullptr);
    window->modeButton(Mode::show)->click();
    ShowScreen* screen = window->showScreen();
    ASSERT_NE(screen, nullptr);
    // Entering Show asks for the displays to be kept awake, and the note stays hidden as long as
    // that is granted.
    ASSERT_TRUE(rig.keepAwake.active);
    EXPECT_TRUE(screen->keepAwakeNote()->isHidden());

    // The fake now turns the request down, and the screen already on show must react to it.
    rig.keepAwake.refuse();
    EXPECT_FALSE(screen->keepAwakeNote()->isHidden());
    const auto texts = screen->keepAwakeNote()->findChildren<QLabel*>();
    ASSERT_FALSE(texts.isEmpty());
    // The sentence is in the last label of the note, so a label added behind it would break this
    // check.
    EXPECT_EQ(texts.back()->text(), QStringLiteral("Keep-awake unavailable: the displays may sleep"));

    window->modeButton(Mode::edit)->click();
    EXPECT_FALSE(rig.keepAwake.active);
    // Going to Edit destroyed the old screen. The new one was not there when the request was
    // refused, so it must read the present state when it is built.
    window->modeButton(Mode::show)->click();
    ASSERT_NE(window->showScreen(), nullptr);
    EXPECT_FALSE(window->showScreen()->keepAwakeNote()->isHidden()) << "a new screen of a show still unkept";
    app.reset(); // before the rig it uses
}

TEST_F(WindowShowTest, TheModeNeedsTitlesAndTheMenusPublishIt)
{
    app = makeApp();
    ASSERT_TRUE(app->start({}));
    app->controller().newDocument();
    auto* empty = static_cast<LumetraDocument*>(app->controller().documents().back());
    DocumentWindow* window = app->windowOf(empty);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->modeButton(Mode::show)->isEnabled());
    // The values are a snapshot of the window at this moment; later checks fetch them again to see
    // changes.
    const FocusedValues values = window->focusedValues();
    ASSERT_TRUE(values.windowActions);
    EXPECT_FALSE(values.windowActions->canSwitchMode);
    EXPECT_FALSE(commands::item(Command::showMode, values).enabled);
    // A button that takes no focus leaves the keyboard with the list, so Space after a click on
    // the toolbar still means GO and does not press the button again.
    EXPECT_EQ(window->modeButton(Mode::show)->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(window->toolbarToggle(QStringLiteral("Inspector"))->focusPolicy(), Qt::NoFocus);

    window->toolbarToggle(QStringLiteral("Inspector"))->click();
    EXPECT_TRUE(window->model().isInspectorShown());
    // The model and the record the menus read must agree after every click, or the menu would
    // offer to show what is shown already.
    EXPECT_TRUE(window->focusedValues().windowActions->isInspectorShown);
    window->toolbarToggle(QStringLiteral("Inspector"))->click();
    EXPECT_FALSE(window->model().isInspectorShown());
}

// The selected segment once differed from the other by a barely visible shade.
TEST_F(WindowShowTest, TheModePickerShowsWhichModeIsOnAtAGlance)
{
    DocumentWindow* window = openVisit();
    ASSERT_NE(window, nullptr);
    // The buttons are drawn to an image below, so the window is laid out first to give them their
    // final size.
    window->show();
    QApplication::processEvents();
    // Paints the button and averages the grey value of all its pixels, from 0 for black to 255 for
    // white.
    const auto brightness = [](QAbstractButton* button) {
        const QImage image = button->grab().toImage();
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) sum += qGray(image.pixel(x, y));
        return sum / (image.width() * image.height());
    };
    // The absolute difference is taken, so the chosen segment may be the lighter or the darker
    // one. Averages of 200 and 150 pass with 50; 200 and 170 fail with 30.
    EXPECT_GT(std::abs(brightness(window->modeButton(Mode::edit)) - brightness(window->modeButton(Mode::show))), 40);
    // The same comparison is made with the other mode chosen, so a button that is simply darker by
    // nature does not pass for a selected one.
    window->modeButton(Mode::show)->click();
    QApplication::processEvents();
    EXPECT_GT(std::abs(brightness(window->modeButton(Mode::show)) - brightness(window->modeButton(Mode::edit))), 40);
}

TEST_F(WindowShowTest, InspectorAndScriptShareTheSideColumn)
{
    DocumentWindow* window = openVisit();
    ASSERT_NE(window, nullptr);
    WindowController& model = window->model();
    QAbstractButton* inspector = window->toolbarToggle(QStringLiteral("Inspector"));
    QAbstractButton* script = window->toolbarToggle(QStringLiteral("Script"));
    ASSERT_TRUE(script->isEnabled()) << "the titles' own script can be shown";

    inspector->click();
    EXPECT_TRUE(model.isInspectorShown());
    EXPECT_TRUE(inspector->isChecked());
    // The script takes the open column over; pressing it again closes the column.
    script->click();
    EXPECT_FALSE(model.isInspectorShown());
    EXPECT_TRUE(model.isScriptShown());
    // The column counts as open whichever of the two it holds; only its content has changed from
    // the inspector to the script.
    EXPECT_TRUE(model.inspectorColumnShown());
    EXPECT_EQ(model.state().inspectorTab, InspectorTab::script);
    // The chosen tab is written to the preferences at once, not when the window closes.
    EXPECT_EQ(QtPreferences::shared().store().string("inspector.tab"), u"script");
    EXPECT_TRUE(script->isChecked());
    EXPECT_FALSE(inspector->isChecked());
    EXPECT_TRUE(window->scriptPane()->isVisibleTo(window));
    EXPECT_TRUE(window->findChild<QWidget*>(QStringLiteral("titlesScriptHeader"))->isVisibleTo(window))
        << "the titles' script comes with the offer of the spoken one";
    script->click();
    EXPECT_FALSE(model.inspectorColumnShown());

    // A job holds the mode and the script toggle; the search closed by Show stays closed in Edit.
    model.setState([](WindowController::State& s) {
        // A text in working marks the window as busy and an empty optional as idle, so a job can
        // be imitated without starting one.
        s.working = QStringLiteral("Analysing…");
        s.searchPresented = true;
        s.searchText = QStringLiteral("wind");
    });
    EXPECT_FALSE(window->modeButton(Mode::show)->isEnabled());
    EXPECT_FALSE(script->isEnabled());
    EXPECT_FALSE(window->focusedValues().windowActions->canSwitchMode);
    model.setState([](WindowController::State& s) { s.working.reset(); });
    // The values are fetched again after the job is cleared; a record taken before would still say
    // that the mode cannot be switched.
    commands::perform(Command::showMode, window->focusedValues());
    ASSERT_EQ(model.state().mode, Mode::show);
    EXPECT_FALSE(inspector->isEnabled());
    commands::perform(Command::editMode, window->focusedValues());
    // The search was open when Show began and entering Show closed it. Returning to Edit must not
    // bring back either the field or its text.
    EXPECT_FALSE(model.state().searchPresented);
    EXPECT_TRUE(model.state().searchText.isEmpty());
}

TEST_F(WindowShowTest, InShowTheScriptToggleIsTheSharedPreference)
{
    DocumentWindow* window = openVisit();
    ASSERT_NE(window, nullptr);
    WindowController& model = window->model();
    model.modes().setMode(Mode::show);
    ShowScreen* screen = window->showScreen();
    ASSERT_NE(screen, nullptr);
    // The rest of the test switches the script off and on again, so it has to start from shown.
    ASSERT_TRUE(model.state().scriptInShow);
    EXPECT_TRUE(screen->isScriptShown()) << "beside the list by default";
    // The script pane stands on the selected title, and in Show mode the selection is the
    // playhead.
    EXPECT_EQ(screen->scriptPane()->current(), model.state().selection) << "following the playhead";
    // Widths mean something only after a real layout, so the window gets a fixed size and its
    // events are run before measuring.
    window->resize(1200, 800);
    window->show();
    QApplication::processEvents();
    // The list and the script share the width evenly, give or take two pixels: in a parent 1200
    // wide the list may be 598 to 602.
    EXPECT_NEAR(screen->list()->width(), screen->list()->parentWidget()->width() / 2, 2);

    // Another window follows the preference every window shares.
    LumetraDocument other;
    // A controller with no window of its own is enough to stand for another window. It refers to
    // the document above, which therefore has to be declared first.
    WindowController second(other, services.window());
    window->toolbarToggle(QStringLiteral("Script"))->click();
    EXPECT_EQ(QtPreferences::shared().store().boolean("show.spokenScript"), false);
    EXPECT_FALSE(model.state().scriptInShow);
    // The second controller was never told directly; it can know of the click only through the
    // shared preference.
    EXPECT_FALSE(second.state().scriptInShow);
    EXPECT_FALSE(screen->isScriptShown());
    EXPECT_FALSE(window->toolbarToggle(QStringLiteral("Script"))->isChecked());
    // Switches the script on again, which also puts the shared preference back to shown for
    // whatever runs next.
    window->toolbarToggle(QStringLiteral("Script"))->click();
    EXPECT_TRUE(screen->isScriptShown());
    // There is no window here whose closing would tell the controller, so the test does it.
    second.windowClosed();
}

TEST_F(WindowShowTest, ThePreviewToggleFollowsTheOneAppWidePreview)
{
    DocumentWindow* window = openVisit();
    ASSERT_NE(window, nullptr);
    WindowController& model = window->model();
    OutputManager& output = services.output();
    QAbstractButton* toggle = window->toolbarToggle(QStringLiteral("Preview"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isVisibleTo(window));
    ASSERT_FALSE(output.isPreviewOpen());

    toggle->click();
    ASSERT_TRUE(output.isPreviewOpen());
    // A QPointer turns null if the preview is deleted on closing, where a plain pointer would be
    // left dangling.
    QPointer<QWidget> preview = output.previewWindow();
    ASSERT_TRUE(preview && preview->isVisible());
    EXPECT_TRUE(toggle->isChecked());
    ASSERT_TRUE(model.focusedValues().windowActions);
    EXPECT_TRUE(model.focusedValues().windowActions->isPreviewShown) << "the View menu's item reads Hide";

    // The window's own close button unticks the toggle.
    preview->close();
    EXPECT_FALSE(output.isPreviewOpen());
    // The preview was closed from outside the document window, so the toggle can be right only if
    // it follows the manager's state and not its own clicks.
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(model.focusedValues().windowActions->isPreviewShown);

    // The menu's record opens it again; the toggle closes it.
    model.focusedValues().windowActions->togglePreview();
    ASSERT_TRUE(output.isPreviewOpen());
    preview = output.previewWindow();
    EXPECT_TRUE(toggle->isChecked());
    toggle->click();
    EXPECT_FALSE(output.isPreviewOpen());
    // Closing may either delete the preview or merely hide it; both count as closed.
    EXPECT_TRUE(!preview || !preview->isVisible());
    EXPECT_FALSE(toggle->isChecked());
}

TEST_F(WindowShowTest, ThePhoneLabelsFollowTheServer)
{
    // A server of the test's own on 127.0.0.1, over scratch preferences.
    Preferences store(dir.filePath("phones.json").toStdString());
    QtPreferences preferences(store);
    PhoneServerLimits limits;
    limits.address = INADDR_LOOPBACK;
    // Listening on port 0 lets the system choose a free port. If it gives 50000, for instance, the
    // probe is closed and the server is told to start at 50000. The probe must let go of the port
    // before the server can use it.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    limits.firstPort = probe.serverPort();
    probe.close();
    PhoneServer phones(preferences, services.output(), limits);
    phones.setPhonesEnabled(true);
    ASSERT_TRUE(phones.isListening());
    const WindowServices& shared = services.window();
    // Only the phone server is replaced, in second place; the output is the same one the server
    // was built on.
    DocumentWindow* window = openVisit(WindowServices{shared.output, phones, shared.preferences, shared.translator,
                                                      shared.translationSetup, shared.translationClient,
                                                      shared.translationKeys, shared.updates, shared.profiles,
                                                      shared.spelling});
    ASSERT_NE(window, nullptr);
    window->model().modes().setMode(Mode::show);
    ShowScreen* screen = window->showScreen();
    ASSERT_NE(screen, nullptr);
    // Gives the text of the last label in the named box, or an empty string when the box is
    // missing or hidden, so a switched-off feature and an absent one read alike.
    const auto label = [screen](const char* name) -> QString {
        auto* box = screen->findChild<QWidget*>(QString::fromLatin1(name));
        if (!box || box->isHidden()) return {};
        return box->findChildren<QLabel*>().back()->text();
    };
    EXPECT_EQ(label("phones"), QStringLiteral("0 phones connected"));
    EXPECT_EQ(label("remotes"), QString()) << "the remote is off";

    QTcpSocket phone;
    phone.connectToHost(QHostAddress::LocalHost, *phones.port());
    ASSERT_TRUE(phone.waitForConnected(5000));
    // The empty line ends the request's headers. The socket then stays open, and the server counts
    // the connection as a phone.
    phone.write("GET /events HTTP/1.1\r\n\r\n");
    // The server answers from this thread's event loop, so the test has to keep running events
    // until the count changes.
    ASSERT_TRUE(waitUntil([&] { return phones.phoneCount() == 1; }, 5000));
    EXPECT_EQ(label("phones"), QStringLiteral("1 phones connected"));
    // Drops the connection at once without an orderly close, as when a phone disappears, and the
    // count must still go down.
    phone.abort();
    ASSERT_TRUE(waitUntil([&] { return phones.phoneCount() == 0; }, 5000));
    EXPECT_EQ(label("phones"), QStringLiteral("0 phones connected"));
    phones.setPhonesEnabled(false);
    // With the server off the label is hidden altogether, which is different from a count of zero.
    EXPECT_EQ(label("phones"), QString());
    // The window refers to the phone server and its preferences, which are locals of this test, so
    // the app has to go before they do.
    app.reset();
}

} // namespace
} // namespace lumetra
