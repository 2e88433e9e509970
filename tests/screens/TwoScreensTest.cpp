#include "app/output/Displays.h"
#include "app/output/KeepAwake.h"
#include "app/output/OutputGeometryStore.h"
#include "app/output/OutputManager.h"
#include "app/output/OutputView.h"
#include "app/output/ShowController.h"
#include "app/platform/Preferences.h"
#include "app/platform/QtPreferences.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>

#include <memory>

// This suite runs on Qt's offscreen platform laid out as two screens side by side: the operator's
// (1600 x 900, the primary) and the titles display (1280 x 720) to its right.

namespace lumetra {
namespace {

// Only records the request, so that running the tests leaves the computer's sleep settings alone.
class NoKeepAwake : public KeepAwake {
public:
    void begin(const QString&) override { active = true; }
    void end() override { active = false; }
    bool isActive() const override { return active; }
    bool active = false;
};

// Drops the question without calling the callback: no dialog opens, and no display is ever chosen
// by an answer.
class NoQuestion : public DisplayQuestion {
public:
    void ask(QWidget*, const QStringList&, std::function<void(int)>) override {}
};

class TwoScreens : public ::testing::Test {
protected:
    // The order of these members matters: the store's path comes from the directory, and
    // preferences and geometry are built on the store. The manager is declared after the objects
    // it is given, so it is destroyed before them.
    QTemporaryDir dir;
    Preferences store{dir.filePath("preferences.json").toStdString()};
    QtPreferences preferences{store};
    OutputGeometryStore geometry{store};
    ScreenDisplayProvider displays;
    NoKeepAwake keepAwake;
    NoQuestion question;
    std::unique_ptr<OutputManager> manager;
    ShowController controller;

    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so the fixed indices in
        // operatorScreen() and titlesScreen() are not used with fewer than two screens.
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the suite needs the two-screen layout";
        manager = std::make_unique<OutputManager>(preferences, geometry, displays, keepAwake, question);
        manager->start();
    }

    static QScreen* operatorScreen() { return QGuiApplication::screens()[0]; }
    static QScreen* titlesScreen() { return QGuiApplication::screens()[1]; }

    // The owner is set and taken out of editing before refresh(), which then finds a show to put
    // on the display. Needs the manager from SetUp().
    void goLive()
    {
        manager->setOwner(&controller);
        controller.setEditing(false);
        manager->refresh();
        QApplication::processEvents();
    }
};

TEST_F(TwoScreens, TheScreensAreTheDisplays)
{
    const std::vector<ConnectedDisplay> list = displays.displays();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].isMain);
    EXPECT_FALSE(list[1].isMain);
    // The left edge at 1600 is the width of the operator's screen, since the two stand side by
    // side.
    EXPECT_EQ(list[1].frame, QRect(1600, 0, 1280, 720));
    EXPECT_EQ(list[1].pixelWidth, 1280);
    EXPECT_EQ(list[1].pixelHeight, 720);
    EXPECT_EQ(list[1].id, "TITLES") << "without the monitor's numbers, the connector";
    EXPECT_EQ(list[1].name, "TITLES") << "a monitor that names nothing goes by its connector";
    EXPECT_FALSE(list[1].isBuiltIn);
    EXPECT_FALSE(displays.isAnyDisplayMirroring());
    EXPECT_EQ(displays.screen(list[1]), titlesScreen());
    EXPECT_TRUE(displays.canPlaceWindows());

    ASSERT_TRUE(manager->target()) << "the only display that is not the main one";
    EXPECT_EQ(*manager->target(), list[1]);
}

TEST_F(TwoScreens, TheTitlesWindowCoversTheTitlesDisplay)
{
    goLive();
    QWidget* titles = manager->titlesWindow();
    ASSERT_TRUE(titles);
    EXPECT_EQ(titles->geometry(), titlesScreen()->geometry());
    EXPECT_EQ(titles->screen(), titlesScreen());
    // The titles window lies wholly on the target, so a sweep that did not exempt it would move it
    // away.
    manager->moveWindowsOffTarget();
    EXPECT_EQ(titles->geometry(), titlesScreen()->geometry()) << "the titles window itself never moves";
}

TEST_F(TwoScreens, WindowsArePlacedOnTheOperatorsScreenOnce)
{
    const QRect visible = operatorScreen()->availableGeometry();

    QMainWindow document;
    document.setWindowTitle("Play");
    document.setGeometry(1700, 100, 800, 500);
    document.show(); // first seen on the titles display
    QApplication::processEvents();
    // An 800 x 500 frame on a fully available 1600 x 900 screen ends up at 400, 200. The frame's
    // own size is used, so that any window decoration is counted in.
    EXPECT_EQ(document.frameGeometry(), centredFrame(QRect(QPoint(), document.frameGeometry().size()), visible))
        << "centred, its size kept";
    EXPECT_EQ(QGuiApplication::screenAt(document.frameGeometry().center()), operatorScreen());

    QWidget large;
    large.setWindowTitle("Large");
    large.setGeometry(1650, 50, 2400, 1400);
    large.show();
    QApplication::processEvents();
    // 2400 x 1400 is larger than the operator's screen in both directions, so centring alone could
    // not bring it wholly into view.
    EXPECT_EQ(large.frameGeometry(), visible) << "shrunk to the visible area";

    // Placed once: without a titles window the operator may keep a window on the other screen.
    document.move(1700, 100);
    QApplication::processEvents();
    // Activation gives the manager another event for a window it has already placed; it must not
    // take that as a reason to place it again.
    document.activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(QGuiApplication::screenAt(document.frameGeometry().center()), titlesScreen());

    // With the titles up nothing of the operator's stays on the titles display.
    goLive();
    EXPECT_EQ(QGuiApplication::screenAt(document.frameGeometry().center()), operatorScreen());
    // Now 1600 wide and moved to x = 1700, the window has its centre near x = 2500, well inside
    // the titles display, which runs from 1600 to 2880. No explicit sweep is called: handling the
    // move is enough.
    large.move(1700, 0);
    QApplication::processEvents();
    EXPECT_EQ(QGuiApplication::screenAt(large.frameGeometry().center()), operatorScreen()) << "moved back as it arrives";

    // Frameless windows and window-modal dialogs are left where they are.
    QWidget frameless(nullptr, Qt::Window | Qt::FramelessWindowHint);
    frameless.setGeometry(1700, 100, 200, 100);
    frameless.show();
    QMessageBox sheet(&document);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.setGeometry(1750, 150, 300, 100);
    sheet.show();
    QApplication::processEvents();
    // Called explicitly so that the two exemptions are tested against a full sweep, not just
    // against the events of showing the windows.
    manager->moveWindowsOffTarget();
    EXPECT_EQ(frameless.geometry().topLeft(), QPoint(1700, 100));
    EXPECT_EQ(QGuiApplication::screenAt(sheet.frameGeometry().center()), titlesScreen());
    sheet.hide();
}

TEST_F(TwoScreens, PlacingSoonPlacesWindowsShownBeforeTheManagerSawThem)
{
    QWidget early;
    early.setWindowTitle("Early");
    early.setGeometry(1700, 100, 400, 300);
    // Shown behind the manager's back: its event filter is taken off for the moment.
    qApp->removeEventFilter(manager.get());
    early.show();
    QApplication::processEvents();
    ASSERT_EQ(QGuiApplication::screenAt(early.frameGeometry().center()), titlesScreen());
    // The request only queues the work: the window is still on the titles display straight after
    // the call and moves once events are processed. The test never puts the event filter back
    // itself.
    manager->placeWindowsSoon();
    EXPECT_EQ(QGuiApplication::screenAt(early.frameGeometry().center()), titlesScreen()) << "on the next turn";
    QApplication::processEvents();
    EXPECT_EQ(QGuiApplication::screenAt(early.frameGeometry().center()), operatorScreen());
}

} // namespace
} // namespace lumetra
