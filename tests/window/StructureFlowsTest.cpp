/*
 * Drives the way out of the Structure pane: a corrected script marks the titles or languages as
 * out of date, and going back to the titles pane makes them again, either silently or after a
 * question. StructureFlowsTest works on a bare WindowController over a document and reads its
 * state; StructureWindowTest starts the application and looks at the pages, buttons and state
 * changes of a real window. The usual path is setPane to the structure, a commit, setPane to the
 * titles, then a wait, because the new titles come from a background job. Both the state and the
 * undo stack are checked, since a remake must be a step of its own.
 */
#include "app/project/LumetraDocument.h"
#include "app/document/ProjectFile.h"
#include "app/document/ProjectLanguages.h"
#include "app/document/TitleMaking.h"
#include "app/editor/EditView.h"
#include "app/output/OutputManager.h"
#include "app/services/ApplicationServices.h"
#include "app/window/ModeSwitch.h"
#include "app/window/WindowController.h"
#include "app/structure/StructureView.h"
#include "app/window/DocumentWindow.h"
#include "app/window/LumetraApp.h"
#include "app/window/StructureFlows.h"
#include "app/window/WindowAlerts.h"
#include "engine/fonts/Fonts.h"
#include "app/services/WindowServices.h"
#include "engine/Text.h"
#include "tests/support/AppFixture.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QThreadPool>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <vector>

using namespace lumetra;
using lumetra::testing::waitUntil;

namespace {

// Three paragraphs, numbered 0 to 2 in the structure: ANNA's speech, the pause marked with "!",
// and BORIS's speech. The tests count on this order when they focus or select a paragraph by
// number.
const std::u16string play = u"ANNA\nHello there.\n\n!A pause.\n\nBORIS\nWho is it?\n";

class StructureFlowsTest : public ::testing::Test {
protected:
    // Each test builds its whole project first and passes it here. The document gets it before the
    // controller appears, so the controller starts from the project's state; one with
    // titlesNeedRemake set, for example, opens on the Structure pane.
    void open(Project p)
    {
        document.setProject(std::move(p), "Open");
        // Loading the project counts as a change too. With the stack emptied, the first correction
        // of a test is step 1, and undoText names only what the test did.
        document.undoStack()->clear();
        view = std::make_unique<WindowController>(document, services.window());
        view->appeared();
        view->structure().revealDelayMs = 0;
    }
    // The view is empty if a test ended before open(), hence the check.
    // AResultAfterTheWindowClosedIsDropped has closed the window already, so windowClosed() is
    // called a second time there and has to bear it.
    void TearDown() override
    {
        if (view) view->windowClosed();
        view.reset();
    }
    // The titles are cut from the very text stored as the script, with the measure of the
    // project's own device and style. They therefore count as untouched by hand until a test edits
    // one.
    static Project madeProject(const std::u16string& text = play)
    {
        Project p;
        p.scriptText = text;
        p.titles = makeTitles(text, deviceMeasureContext(p.settings.device, p.settings.style, 6.0));
        return p;
    }
    // Waits for the end of the whole way back: no job, no question about titles or languages, and
    // the titles pane in front. A question left standing makes it run into its limit and return
    // false, so ASSERT_TRUE(idle()) also proves that nothing was left to answer.
    bool idle()
    {
        return waitUntil([&] {
            return !view->state().working && !view->state().afterRemake && !view->state().pendingLanguages &&
                   view->state().pane == EditPane::titles;
        }, 20000);
    }
    // Picks the script the next commitStructure() writes to: "spoken" for the spoken script,
    // "language:" and a code for a language, as in "language:fr". Tests that never call it correct
    // the main script.
    void setChosen(std::u16string id)
    {
        view->setState([&](WindowController::State& s) { s.structureChosen = std::move(id); });
    }

    // The controller is built from the document and the window services, so it is declared last
    // and goes first when the members are destroyed.
    ApplicationServices services;
    LumetraDocument document;
    std::unique_ptr<WindowController> view;
};

} // namespace

// Entering the pane records the script as structureBase. The commit changes only the script and
// sets titlesNeedRemake; the titles themselves are cut again on the way out, where the base shows
// that nobody had edited them.
TEST_F(StructureFlowsTest, ARenameRemakesTheTitlesWithoutAQuestionWhenNothingWasEditedByHand)
{
    open(madeProject());
    view->structure().setPane(EditPane::structure);
    EXPECT_EQ(view->state().structureBase, play);
    view->structure().commitStructure(u"NURSE\nHello there.\n\n!A pause.\n\nBORIS\nWho is it?\n");
    EXPECT_EQ(document.undoStack()->undoText(), "Change Structure");
    EXPECT_EQ(document.undoStack()->count(), 1);
    EXPECT_EQ(view->project().titlesNeedRemake, true);

    // The call does not switch panes at once: the remake runs first and the switch follows it, so
    // the results are read only after idle().
    view->structure().setPane(EditPane::titles);
    ASSERT_TRUE(idle());
    EXPECT_EQ(view->project().titles.front().who, u"NURSE");
    EXPECT_FALSE(view->project().titlesNeedRemake);
    EXPECT_EQ(document.undoStack()->undoText(), "Make Titles");
    // The base has served its purpose once the titles match the script again. The next visit to
    // the pane takes a new one.
    EXPECT_FALSE(view->state().structureBase);
    EXPECT_FALSE(view->state().selection); // the remake clears it; the reveal finds no focus
}

TEST_F(StructureFlowsTest, AHandEditBringsUpTheQuestionAndCancelStaysOnTheStructure)
{
    Project p = madeProject();
    // Cutting the script can never give this line, so the title differs from what the base script
    // would produce and counts as edited by hand.
    p.titles.front().lines = {u"Edited by hand."};
    open(p);
    view->structure().setPane(EditPane::structure);
    view->structure().commitStructure(u"NURSE\nHello there.\n");
    view->structure().setPane(EditPane::titles);
    // The question has to be waited for, unlike in the test without a baseline below, where it
    // stands as soon as setPane() returns.
    ASSERT_TRUE(waitUntil([&] { return view->state().afterRemake.has_value(); }));
    ASSERT_TRUE(currentAlert(view->state()));
    EXPECT_EQ(currentAlert(view->state())->title, "Make the titles again from the changed structure?");
    // Answers go by button number: 1 cancels and 0 makes the titles again. Cancelling leaves the
    // need for a remake in place, which is why the next setPane() asks once more.
    view->answerAlert(AlertKind::remakeTitles, 1);
    EXPECT_EQ(view->state().pane, EditPane::structure);
    EXPECT_EQ(view->project().titles.front().lines, std::vector<std::u16string>{u"Edited by hand."});

    // "Make Titles Again" remakes and then follows up with the pane switch.
    view->structure().setPane(EditPane::titles);
    ASSERT_TRUE(waitUntil([&] { return view->state().afterRemake.has_value(); }));
    view->answerAlert(AlertKind::remakeTitles, 0);
    ASSERT_TRUE(idle());
    EXPECT_EQ(view->project().titles.front().who, u"NURSE");
}

// The project arrives with its titles already out of date, so there is no earlier script to
// compare them with. Hand edits cannot be ruled out, and the question comes without any comparison
// first.
TEST_F(StructureFlowsTest, WithoutABaselineTheQuestionComesDirectly)
{
    Project p = madeProject();
    p.titlesNeedRemake = true;
    open(p);
    EXPECT_EQ(view->state().pane, EditPane::structure); // opened on the Structure pane
    EXPECT_FALSE(view->state().structureBase);
    view->structure().setPane(EditPane::titles);
    EXPECT_TRUE(view->state().afterRemake.has_value());

    // Leaving Edit mode from the Structure pane asks the same question.
    view->answerAlert(AlertKind::remakeTitles, 1);
    // The mode switch is held back behind the same question, so the mode is still Edit while it
    // stands.
    view->modes().setMode(Mode::show);
    EXPECT_TRUE(view->state().afterRemake.has_value());
    EXPECT_EQ(view->state().mode, Mode::edit);
}

// The titles are not cut from the spoken script, so correcting it leaves nothing to make again.
// The titles pane is expected directly after setPane(), without a wait.
TEST_F(StructureFlowsTest, CorrectingTheSpokenScriptLeavesAtOnceAndShowSwitchesToEdit)
{
    Project p = madeProject();
    p.spokenScriptText = u"ANNA\nCiao.\n";
    open(p);
    view->modes().setMode(Mode::show);
    // The Structure pane belongs to Edit mode; asking for it from Show changes the mode as well as
    // the pane.
    view->structure().setPane(EditPane::structure);
    EXPECT_EQ(view->state().mode, Mode::edit);
    setChosen(u"spoken");
    view->structure().commitStructure(u"BORIS\nCiao.\n");
    EXPECT_EQ(view->project().spokenScriptText, u"BORIS\nCiao.\n");
    view->structure().setPane(EditPane::titles);
    EXPECT_EQ(view->state().pane, EditPane::titles);
    EXPECT_FALSE(view->state().afterRemake);
}

TEST_F(StructureFlowsTest, CorrectedLanguagesAreMadeAgainOrAskedAbout)
{
    Project p = madeProject();
    p.languages = std::vector<TitleLanguage>{
        {u"fr", std::nullopt, u"ANNA\nBonjour.\n\n!Une pause.\n\nBORIS\nQui est-ce ?\n", std::nullopt},
        {u"de", std::nullopt, u"ANNA\nHallo.\n\n!Eine Pause.\n\nBORIS\nWer ist da?\n", std::nullopt}};
    // Pairs each language's script with the titles before the project is opened, so the French and
    // German lines start out as their scripts give them.
    realignAllLanguages(p, deviceMeasureContext(p.settings.device, p.settings.style, 6.0));
    open(p);
    view->structure().setPane(EditPane::structure);
    setChosen(u"language:fr");
    view->structure().commitStructure(u"ANNA\nSalut.\n\n!Une pause.\n\nBORIS\nQui est-ce ?\n");
    // Each language keeps a base of its own under its code, apart from structureBase, so the
    // languages can be judged one by one on the way out.
    EXPECT_EQ(view->state().languageBases.count(u"fr"), 1u);
    view->structure().setPane(EditPane::titles);
    ASSERT_TRUE(idle()); // nothing was changed by hand: made again without a question
    EXPECT_TRUE(view->state().languageBases.empty());
    EXPECT_EQ(document.undoStack()->undoText(), "Make Titles");
    EXPECT_EQ(view->project().titles.front().linesIn(u"fr"), std::vector<std::u16string>{u"Salut."});

    // A German title edited by hand: the question names German only, and both are made again.
    Project edited = view->project();
    // The German script gives "Hallo." for this title, so "Von Hand." marks German as edited by
    // hand. The French line is still the "Salut." made above, which leaves French out of the
    // question although its script is corrected too.
    edited.titles.front().setLines({u"Von Hand."}, u"de");
    document.setProject(edited, "Typing");
    view->structure().setPane(EditPane::structure);
    setChosen(u"language:de");
    view->structure().commitStructure(u"ANNA\nGuten Tag.\n\n!Eine Pause.\n\nBORIS\nWer ist da?\n");
    setChosen(u"language:fr");
    view->structure().commitStructure(u"ANNA\nCoucou.\n\n!Une pause.\n\nBORIS\nQui est-ce ?\n");
    view->structure().setPane(EditPane::titles);
    ASSERT_TRUE(waitUntil([&] { return view->state().pendingLanguages.has_value(); }));
    EXPECT_EQ(view->state().pendingLanguages->codes, std::vector<std::u16string>{u"de"});
    EXPECT_EQ(currentAlert(view->state())->message, "Titles in German were changed by hand. Those changes will be lost.");
    // Counted before the answer: German and French are made again together, and the stack may grow
    // by one step only, so a single undo takes both back.
    const int steps = document.undoStack()->count();
    view->answerAlert(AlertKind::remakeLanguages, 0);
    ASSERT_TRUE(idle());
    EXPECT_EQ(document.undoStack()->count(), steps + 1);
    EXPECT_EQ(view->project().titles.front().linesIn(u"de"), std::vector<std::u16string>{u"Guten Tag."});
    EXPECT_EQ(view->project().titles.front().linesIn(u"fr"), std::vector<std::u16string>{u"Coucou."});
}

TEST_F(StructureFlowsTest, TheFocusedParagraphSelectsItsTitleOnTheWayBack)
{
    open(madeProject());
    view->structure().setPane(EditPane::structure);
    // Paragraph 1 has no title of its own, so the selection falls on the next title in the script,
    // which is the last one.
    view->setState([](WindowController::State& s) { s.structureFocus = 1; }); // the pause: BORIS's title follows
    // The reveal comes after the pane switch and announces itself by changing this token. Waiting
    // for the pane alone could read the selection too early.
    const int token = view->state().revealToken;
    view->structure().setPane(EditPane::titles);
    ASSERT_TRUE(waitUntil([&] { return view->state().revealToken != token; }));
    EXPECT_EQ(view->state().selection, view->project().titles.back().id);
}

TEST_F(StructureFlowsTest, ResplitOfFiveThousandTitlesIsOneUndoStepAndTheWindowStaysResponsive)
{
    std::u16string big;
    // Every round adds one short speech that fits a single title, so 5000 speeches give 5000
    // titles; the assertion below confirms it before the rest relies on it.
    for (int i = 0; i < 5000; ++i) big += u"ANNA\nLine " + utf16(std::to_string(i)) + u" of a long evening.\n\n";
    open(madeProject(big));
    const std::vector<TitleItem> before = view->project().titles.toVector();
    ASSERT_EQ(before.size(), 5000u);
    // Puts up the question as the window would, so that the answer with button 0 below has
    // something to confirm.
    view->setState([](WindowController::State& s) { s.confirmResplit = true; });

    bool ticked = false;
    // A timer of zero fires only from the event loop. It cannot have run when answerAlert()
    // returns, and it shows afterwards that the loop turned while the titles were being cut.
    QTimer::singleShot(0, [&] { ticked = true; });
    view->answerAlert(AlertKind::confirmResplit, 0);
    // The cutting runs off the main thread: nothing is stored yet, and the event loop goes on.
    EXPECT_EQ(view->state().working, "Splitting the script…");
    EXPECT_EQ(view->project().titles, before);
    EXPECT_FALSE(view->canChangeProject());
    ASSERT_TRUE(waitUntil([&] { return !view->state().working; }, 120000));
    EXPECT_TRUE(ticked);
    EXPECT_EQ(view->project().titles.size(), before.size());
    // The same script gives the same number of titles, so the count proves nothing by itself. The
    // new id shows that the titles were really replaced, and the undo below brings the old ones
    // back.
    EXPECT_NE(view->project().titles.front().id, before.front().id); // cut anew
    EXPECT_EQ(document.undoStack()->undoText(), "Re-split Titles");
    document.undoStack()->undo();
    EXPECT_EQ(view->project().titles, before);
}

// The window closes while the remake is under way. Its result must not reach the document, which
// outlives the controller's interest in it.
TEST_F(StructureFlowsTest, AResultAfterTheWindowClosedIsDropped)
{
    open(madeProject());
    view->structure().setPane(EditPane::structure);
    view->structure().commitStructure(u"NURSE\nHello there.\n");
    view->structure().setPane(EditPane::titles);
    view->windowClosed();
    // The condition never holds, so this simply runs the event loop for a while and gives a late
    // result the chance to arrive. "Change Structure" must still be the top step afterwards.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(document.undoStack()->undoText(), "Change Structure");
}

namespace {

class StructureWindowTest : public lumetra::testing::AppFixture {};

} // namespace

TEST_F(StructureWindowTest, TheStructurePaneShowsTheReviewAndDoneLeadsBack)
{
    auto app = makeApp();
    ASSERT_TRUE(app->start({}));
    auto* document = static_cast<LumetraDocument*>(app->controller().documents()[0]);
    DocumentWindow* window = app->windowOf(document);
    WindowController& model = window->model();
    Project p;
    p.scriptText = play;
    p.titles = makeTitles(play, deviceMeasureContext(p.settings.device, p.settings.style, 6.0));
    document->setProject(p, "Open");
    model.structure().revealDelayMs = 0;

    model.structure().setPane(EditPane::structure);
    // The view exists only while the Structure pane is open: it is fetched after setPane() and is
    // null again once Done has led back.
    StructureView* screen = window->structureView();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->parentWidget(), window->page(MainContent::structure));
    EXPECT_EQ(screen->page()->rows().size(), 3u);

    // A correction from the page is one "Change Structure" step and reads nothing again.
    screen->model().model().applyChange(ReviewParagraph::Role::speech(u"BORIS"), {0});
    EXPECT_EQ(document->undoStack()->undoText(), "Change Structure");
    // Building the page was the first reading, and its own correction adds none. The undo below
    // comes from outside the page, so it has to read the script again and the count becomes 2.
    EXPECT_EQ(screen->reads(), 1);
    document->undoStack()->undo();
    EXPECT_EQ(screen->reads(), 2);
    EXPECT_EQ(screen->model().model().paragraphs()[0].role, ReviewParagraph::Role::speech(u"ANNA"));
    // Puts BORIS back as the first speaker after the undo. Without this the script would equal its
    // base, and the check of the first title at the end would find ANNA.
    document->undoStack()->redo();

    screen->setSelection({2});
    EXPECT_EQ(model.state().structureFocus, 2);
    auto* done = screen->findChild<QPushButton*>("structureDone");
    ASSERT_NE(done, nullptr);
    done->click();
    ASSERT_TRUE(waitUntil([&] { return model.state().pane == EditPane::titles && !model.state().working; }));
    EXPECT_EQ(model.project().titles.front().who, u"BORIS");
    EXPECT_EQ(window->structureView(), nullptr);
    // The pane changes before the reveal selects a title, so the selection needs a wait of its
    // own. Paragraph 2 is BORIS's speech, which gives the last title.
    ASSERT_TRUE(waitUntil([&] { return model.state().selection.has_value(); }));
    EXPECT_EQ(model.state().selection, model.project().titles.back().id);
}

// Leaving the structure for the titles makes them again; the window draws the new titles once, on
// the titles pane with the busy text gone, before the reveal selects one.
TEST_F(StructureWindowTest, RemadeTitlesComeUpInOneRender)
{
    auto app = makeApp();
    ASSERT_TRUE(app->start({}));
    auto* document = static_cast<LumetraDocument*>(app->controller().documents()[0]);
    DocumentWindow* window = app->windowOf(document);
    WindowController& model = window->model();
    Project p;
    p.scriptText = play;
    p.titles = makeTitles(play, deviceMeasureContext(p.settings.device, p.settings.style, 6.0));
    document->setProject(p, "Open");
    model.structure().revealDelayMs = 0;
    model.structure().setPane(EditPane::structure);
    StructureView* screen = window->structureView();
    ASSERT_NE(screen, nullptr);
    screen->model().model().applyChange(ReviewParagraph::Role::speech(u"BORIS"), {0});
    screen->setSelection({2});
    // The operator works in the pane: leaving it must not hand the focus to the search field on
    // the way (which opens the search for a moment and draws the window twice more).
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* list = screen->findChild<QAbstractItemView*>();
    ASSERT_NE(list, nullptr);
    list->setFocus();
    // Focus arrives through the event loop and only in an active window, hence the two waits
    // before Done is pressed.
    ASSERT_TRUE(waitUntil([&] { return list->hasFocus(); }));

    // What the window would draw at one state change, noted only once the first title belongs to
    // BORIS. The titles loaded at the start begin with ANNA, so that name marks the remade ones.
    struct Render {
        EditPane pane;
        bool working;
        bool selected;
    };
    std::vector<Render> remade;
    bool searchOpened = false;
    QObject::connect(&model, &WindowController::stateChanged, window, [&] {
        searchOpened = searchOpened || model.state().searchPresented;
        if (model.project().titles.front().who == u"BORIS")
            remade.push_back({model.state().pane, model.state().working.has_value(), model.state().selection.has_value()});
    });
    auto* done = screen->findChild<QPushButton*>("structureDone");
    ASSERT_NE(done, nullptr);
    done->click();
    ASSERT_TRUE(waitUntil([&] { return model.state().selection.has_value(); }));

    ASSERT_FALSE(remade.empty());
    EXPECT_EQ(remade.front().pane, EditPane::titles);
    EXPECT_FALSE(remade.front().working);
    // Exactly one state change may show the new titles without a selection: the switch itself.
    // Later ones belong to the reveal and carry the selection.
    EXPECT_EQ(std::count_if(remade.begin(), remade.end(), [](const Render& r) { return !r.selected; }), 1);
    EXPECT_FALSE(searchOpened);
    EXPECT_TRUE(window->editView()->isAncestorOf(QApplication::focusWidget()));
}

// Leaving the structure after correcting a language's script makes that language again; the window
// never draws the remade language while still on the structure pane or with its old script kept.
TEST_F(StructureWindowTest, RemadeLanguagesComeUpInOneRender)
{
    auto app = makeApp();
    ASSERT_TRUE(app->start({}));
    auto* document = static_cast<LumetraDocument*>(app->controller().documents()[0]);
    DocumentWindow* window = app->windowOf(document);
    WindowController& model = window->model();
    Project p;
    p.scriptText = play;
    const MeasureContext measure = deviceMeasureContext(p.settings.device, p.settings.style, 6.0);
    p.titles = makeTitles(play, measure);
    p.languages = std::vector<TitleLanguage>{
        {u"fr", std::nullopt, u"ANNA\nBonjour.\n\n!Une pause.\n\nBORIS\nQui est-ce ?\n", std::nullopt}};
    realignAllLanguages(p, measure);
    document->setProject(p, "Open");
    model.structure().revealDelayMs = 0;
    // Chosen before the pane opens, so the page comes up on the French script and the correction
    // below goes there, not to the main script.
    model.setState([](WindowController::State& s) { s.structureChosen = u"language:fr"; });
    model.structure().setPane(EditPane::structure);
    StructureView* screen = window->structureView();
    ASSERT_NE(screen, nullptr);
    screen->model().model().applyChange(ReviewParagraph::Role::speech(u"BORIS"), {0});
    ASSERT_EQ(model.state().languageBases.count(u"fr"), 1u);

    struct Render {
        EditPane pane;
        bool basesKept;
    };
    std::vector<Render> remade;
    QObject::connect(&model, &WindowController::stateChanged, window, [&] {
        // Loading left "Open" and the correction "Change Structure" on top of the stack, so "Make
        // Titles" there means that the language has been made again.
        if (document->undoStack()->undoText() == "Make Titles")
            remade.push_back({model.state().pane, !model.state().languageBases.empty()});
    });
    auto* done = screen->findChild<QPushButton*>("structureDone");
    ASSERT_NE(done, nullptr);
    done->click();
    ASSERT_TRUE(waitUntil([&] { return model.state().pane == EditPane::titles; }));

    // The loop below would pass on an empty list, so at least one state change after the remake is
    // required first.
    ASSERT_FALSE(remade.empty());
    for (const Render& render : remade) {
        EXPECT_EQ(render.pane, EditPane::titles);
        EXPECT_FALSE(render.basesKept);
    }
}

// A project whose device asks for a million lines on a picture 100,000,000 pixels high, and one
// long speech: the device is read as a real display holds it, and making the titles again, which
// would run for a very long time, stops at the busy page's Stop with the project as it was.
TEST_F(StructureWindowTest, MakingTheTitlesStopsAtStopAndLeavesTheProjectAsItWas)
{
    Project p;
    std::u16string speech;
    // The sentence has 83 characters with its closing space, so 20000 of them make one speech of
    // 1,660,000 characters, long enough for the job to be still running when Stop is pressed.
    for (int i = 0; i < 20000; ++i)
        speech += u"The king will ride at dawn, and we shall follow him to the sea; say nothing of it. ";
    p.scriptText = u"ANNA\n" + speech + u"\n";
    p.titles.push_back(TitleItem{});
    p.titles.back().lines = {u"Made before."};
    p.titlesNeedRemake = true;
    p.settings.device.maxLines = 1000000;
    p.settings.device.pixelHeight = 100000000;
    const QString path = dir.filePath("long.lumetra");
    {
        // The block closes the file, and so writes it out in full, before the application opens
        // it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(encodeProject(p)));
    }
    auto app = makeApp();
    ASSERT_TRUE(app->start({path}));
    ASSERT_EQ(app->controller().documents().size(), 1u);
    auto* document = static_cast<LumetraDocument*>(app->controller().documents()[0]);
    // The limits apply while the file is read: 1000000 lines become 4 and a height of 100000000
    // becomes 16384. The project copied below as the one to keep is therefore the limited one.
    EXPECT_EQ(document->project().settings.device.maxLines, 4);
    EXPECT_EQ(document->project().settings.device.pixelHeight, 16384);
    const Project before = document->project();
    const int steps = document->undoStack()->count();

    DocumentWindow* window = app->windowOf(document);
    WindowController& model = window->model();
    ASSERT_EQ(model.state().pane, EditPane::structure);
    model.structure().setPane(EditPane::titles);
    ASSERT_TRUE(model.state().afterRemake.has_value());
    model.answerAlert(AlertKind::remakeTitles, 0); // Make Titles Again
    ASSERT_TRUE(waitUntil([&] { return model.state().working.has_value(); }));
    ASSERT_EQ(model.state().working, QString("Making the titles…"));
    ASSERT_EQ(model.mainContent(), MainContent::busy);

    QPushButton* stop = nullptr;
    for (auto* button : window->page(MainContent::busy)->findChildren<QPushButton*>())
        if (button->text() == "Stop") stop = button;
    ASSERT_NE(stop, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !stop->isHidden(); }));
    stop->click();
    // The window is free at once, while the cutting may still need a moment to notice the stop.
    // That is why the thread pool is waited for separately.
    EXPECT_FALSE(model.state().working);
    EXPECT_TRUE(waitUntil([&] { return stop->isHidden(); }));
    // The cutting itself ends: no thread goes on cutting for nothing (a guard against a hang, far
    // beyond what the stop takes).
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(120000));
    // Lets anything the ended job queued for the main thread arrive, so the checks below would
    // catch a late result.
    waitUntil([] { return false; }, 100);

    EXPECT_FALSE(model.state().working);
    EXPECT_EQ(model.state().pane, EditPane::structure);
    EXPECT_EQ(document->undoStack()->count(), steps);
    EXPECT_EQ(document->project().titles.size(), 1u);
    EXPECT_EQ(document->project().titles.front().lines, before.titles.front().lines);
    EXPECT_EQ(document->project().titlesNeedRemake, true);
    EXPECT_EQ(document->project().scriptText, before.scriptText);
}
