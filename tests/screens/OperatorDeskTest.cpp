/*
 * Runs a show in a document window and checks the desk around it: where windows land, how the LIVE
 * and NEXT panels scale, and which window's key presses reach the show. Tests that need a running
 * show start from openShow(), which opens the document, enters Show and leaves the focus on the
 * list. Synthetic keys then go to that list or to the titles preview, and the outcome is read back
 * from the window's ShowController. Positions are compared with the primary screen's available
 * geometry, so the expectations depend on the screen layout the suite is started with.
 */
#include "app/output/OutputManager.h"
#include "app/output/PreviewPanel.h"
#include "app/output/ShowScreen.h"
#include "app/window/DocumentWindow.h"
#include "app/window/WindowController.h"

#include "tests/support/AppFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QTest>

// A document window running a show on the operator's screen (1600 x 900) of the two-screen layout.

namespace lumetra {
namespace {

using testing::waitUntil;

class OperatorDesk : public testing::VisitFixture {
protected:
    // Gives null as soon as a step fails, so callers assert on the result before using it. Events
    // are processed after the click so that the Show screen and the titles window are up before
    // the second activation; the list gets the focus last because setFocus() brings the keys only
    // in the active window.
    DocumentWindow* openShow()
    {
        DocumentWindow* window = openVisit();
        if (!window) return nullptr;
        if (!testing::activate(window)) return nullptr;
        window->modeButton(Mode::show)->click();
        QApplication::processEvents();
        // Qt's offscreen platform activates every window it shows, the titles window too.
        if (!window->showScreen() || !testing::activate(window)) return nullptr;
        window->showScreen()->list()->setFocus();
        return window;
    }
    // The preview is closed while the application object still exists; app is then destroyed here
    // rather than later with the fixture's other members.
    void TearDown() override
    {
        if (QWidget* preview = services.output().previewWindow()) preview->close();
        app.reset();
    }
    // Maps to screen coordinates, so that a child widget can be compared with the frameGeometry()
    // of a top-level window, which is in screen coordinates already.
    static QRect globalRect(QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); }
};

TEST_F(OperatorDesk, TheTitlesPreviewKeepsClearOfThePanelsAndLeavesTheKeysToTheShow)
{
    DocumentWindow* window = openShow();
    ASSERT_NE(window, nullptr);
    ShowController& show = window->model().show();
    const auto& titles = document->project().titles;
    ASSERT_GE(titles.size(), 4u);

    window->toolbarToggle(QStringLiteral("Preview"))->click();
    QWidget* preview = services.output().previewWindow();
    ASSERT_NE(preview, nullptr);
    // The condition is never true, so this simply lets 100 ms pass: an activation of the preview
    // that arrived late would show up in the next check.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(QApplication::activeWindow(), window) << "the preview opens without taking the keyboard";
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(preview->frameGeometry()));
    EXPECT_FALSE(preview->frameGeometry().intersects(globalRect(window->findChild<QWidget*>(QStringLiteral("showPreviews")))))
        << "the LIVE and NEXT panels stay in view";
    QTest::keyClick(window->showScreen()->list(), Qt::Key_Space);
    EXPECT_EQ(show.liveID(), titles[0].id);

    // With the keyboard in the preview, the show keys still run the show, once per press.
    QApplication::setActiveWindow(preview);
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == preview; }, 2000));
    QTest::keyClick(preview, Qt::Key_Space);
    EXPECT_EQ(show.liveID(), titles[1].id);
    // The last argument marks the press as an auto-repeat, which must not count as another GO: the
    // live title stays titles[1].
    QTest::simulateEvent(preview, true, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    EXPECT_EQ(show.liveID(), titles[1].id) << "a held Space is one GO";
    QTest::keyClick(preview, Qt::Key_B);
    EXPECT_TRUE(show.blackout());
    // With titles[1] live the playhead waits on titles[2], so Down takes it to titles[3] and L
    // back to titles[2]. This is why at least four titles are asserted at the start.
    QTest::keyClick(preview, Qt::Key_Down);
    EXPECT_EQ(show.playheadID(), titles[3].id);
    QTest::keyClick(preview, Qt::Key_L);
    EXPECT_EQ(show.playheadID(), titles[2].id);
}

// Each panel keeps the display's shape and shows all of its box and border, whatever the window's
// size; at 1600 x 870 the panels once stayed 176 pixels high with their text out of sight.
TEST_F(OperatorDesk, TheLiveAndNextPanelsShowTheirTitlesAtEveryWindowSize)
{
    DocumentWindow* window = openShow();
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window->showScreen()->list(), Qt::Key_Space);
    ShowScreen* screen = window->showScreen();
    ASSERT_FALSE(screen->livePanel()->lines().empty());
    // The sizes include wide but low (1600 x 480) and narrow but tall (760 x 870) windows, so that
    // both width and height get to be the limit on the panels.
    for (const QSize size : {QSize(1600, 870), QSize(1000, 680), QSize(760, 480), QSize(1600, 480), QSize(760, 870)}) {
        window->resize(size);
        QApplication::processEvents();
        for (PreviewPanel* panel : {screen->livePanel(), screen->nextPanel()}) {
            const QRectF box = panel->boxRect();
            ASSERT_GT(box.height(), 40) << size.width() << "x" << size.height();
            EXPECT_NEAR(box.width() / box.height(), 16.0 / 9.0, 0.03) << size.width() << "x" << size.height();
            // toAlignedRect() rounds outwards to whole pixels, and visibleRegion() leaves out what
            // the parents clip, so a border cut by even part of a pixel fails here.
            EXPECT_TRUE(panel->visibleRegion().boundingRect().contains(box.toAlignedRect()))
                << size.width() << "x" << size.height() << ": the border is cut";
        }
        EXPECT_GE(screen->list()->height(), 60) << "the list keeps room for its rows";
    }
    window->resize(1600, 870);
    QApplication::processEvents();
    EXPECT_GT(screen->livePanel()->boxRect().height(), 300) << "the panels grow with the window";
}

// The Settings window once opened at y = 319, 600 high, on a 900-high screen.
TEST_F(OperatorDesk, EveryWindowOpensWhollyOnTheOperatorsScreen)
{
    ASSERT_NE(openVisit(), nullptr);
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget placed;
    placed.setFixedSize(640, 600);
    placed.move(480, 319);
    placed.show();
    QApplication::processEvents();
    EXPECT_TRUE(visible.contains(placed.frameGeometry()));
    // At y = 319 a window 600 high would end at 919. On a screen with all 900 pixels available and
    // no window frame, it moves up 19 pixels to y = 300.
    EXPECT_EQ(placed.frameGeometry().bottom(), visible.bottom()) << "moved up only as far as it stuck out";
    QWidget unplaced;
    unplaced.resize(500, 400);
    unplaced.show();
    QApplication::processEvents();
    EXPECT_TRUE(visible.contains(unplaced.frameGeometry()));
    EXPECT_EQ(unplaced.frameGeometry().center(), visible.center()) << "given no place, centred";

    app->showSettings();
    QApplication::processEvents();
    QWidget* settings = app->settingsWindow();
    ASSERT_TRUE(settings && settings->isVisible());
    EXPECT_TRUE(visible.contains(settings->frameGeometry()));
}

} // namespace
} // namespace lumetra
