#include "app/platform/SingleInstance.h"

#include "tests/realx/DeskShow.h"

#include <gtest/gtest.h>

#include <QScreen>

#include <chrono>
#include <future>

// Where the application's windows open at the operator's desk, framed by openbox: wholly on the
// screen with their title bars reachable, and never over a live show's window or with its keys.

namespace lumetra::testing {
namespace {

// The window manager has framed the window and has stopped moving it.
bool settled(QWidget* window)
{
    const quint64 id = window->winId();
    if (!waitUntil([&] { return realX().stackingOrder().contains(id); }, 5000)) return false;
    QRect last = realX().frameOf(id);
    // Still for 300 ms: a window placed again once its frame is known has had its move.
    for (int still = 0; still < 3;) {
        waitUntil([] { return false; }, 100);
        const QRect now = realX().frameOf(id);
        still = now == last ? still + 1 : 0;
        last = now;
    }
    return true;
}

// Whether `upper` is stacked above `lower` by the window manager.
bool above(QWidget* upper, QWidget* lower)
{
    const QList<quint64> stack = realX().stackingOrder();
    return stack.indexOf(upper->winId()) > stack.indexOf(lower->winId());
}

QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

class DeskPlacement : public DeskShowFixture {
protected:
    // The show's window fills the screen, as an operator runs it; the keys are in its list.
    bool maximise()
    {
        window->showMaximized();
        if (!settled(window) || realX().frameOf(window->winId()).width() < screenArea().width() - 10) return false;
        if (!activateOnX(window)) return false;
        window->showScreen()->list()->setFocus();
        return waitUntil([&] { return window->showScreen()->list()->hasFocus(); }, 5000);
    }
};

TEST_F(DeskPlacement, ThePreviewOpensInFrontOfAFullScreenWindowWithoutTakingItsKeys)
{
    ASSERT_NE(openShow(), nullptr);
    ASSERT_TRUE(maximise());
    output().openPreview();
    QWidget* preview = output().previewWindow();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(settled(preview));
    const QRect frame = realX().frameOf(preview->winId());
    EXPECT_TRUE(screenArea().contains(frame)) << "preview's frame at " << frame.x() << "," << frame.y() << " "
                                              << frame.width() << "x" << frame.height();
    EXPECT_TRUE(above(preview, window)) << "the preview opened behind the show's window";
    EXPECT_EQ(realX().focusWindow(), window->winId()) << "the preview took the keyboard";
    Counts& seen = count();
    realX().press("space");
    EXPECT_EQ(seen.live, 1) << "Space after the preview opened";
}

// Help > Keyboard Shortcuts and Settings over a full-screen window: every edge of their frames,
// the title bar first, on the screen.
TEST_F(DeskPlacement, TheAppsWindowsOpenWhollyOnTheScreen)
{
    ASSERT_NE(openShow(), nullptr);
    ASSERT_TRUE(maximise());
    struct Case {
        const char* name;
        std::function<QWidget*()> open;
    } cases[] = {
        {"Keyboard Shortcuts", [&] { app->showShortcuts(); return app->shortcutsWindow(); }},
        {"Settings", [&] { app->showSettings(); return app->settingsWindow(); }},
    };
    for (const Case& c : cases) {
        QWidget* opened = c.open();
        ASSERT_NE(opened, nullptr) << c.name;
        ASSERT_TRUE(settled(opened)) << c.name;
        const QRect frame = realX().frameOf(opened->winId());
        EXPECT_TRUE(screenArea().contains(frame)) << c.name << ": frame at " << frame.x() << "," << frame.y() << " "
                                                  << frame.width() << "x" << frame.height();
        EXPECT_TRUE(above(opened, window)) << c.name;
    }
}

class DeskWindowsInAShow : public DeskShowFixture {
protected:
    // A play of its own, in a file a later launch hands over.
    QString otherScript()
    {
        const QString path = dir.filePath(QStringLiteral("Second Night.fountain"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return {};
        file.write("Title: Second Night\n\nCARL\nAnother play.\n\nDORA\nIndeed.\n\n");
        return path;
    }

    // What the show's operator meets once `opened` is up: the show window keeps the keyboard and
    // stays uncovered, and Space is GO.
    void expectShowUndisturbed(QWidget* opened, const char* what)
    {
        ASSERT_TRUE(settled(opened)) << what;
        const QRect show = realX().frameOf(window->winId()), other = realX().frameOf(opened->winId());
        EXPECT_FALSE(other.intersects(show) && above(opened, window)) << what << " covers the show's window";
        EXPECT_EQ(realX().focusWindow(), window->winId()) << what << " took the keyboard";
        const auto live = liveIndex();
        realX().press("space");
        EXPECT_EQ(liveIndex(), live.value_or(0) + 1) << "Space after " << what;
    }

    // A later launch of the application, as a second process runs it.
    bool launchAgain(const QStringList& files)
    {
        const QString socket = dir.filePath("socket");
        auto handed = std::async(std::launch::async, [&] { return SingleInstance(socket).handOver(files); });
        while (handed.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents();
        return handed.get();
    }
};

TEST_F(DeskWindowsInAShow, AFileHandedOverOrANewWindowLeavesTheShowItsKeysAndItsPlace)
{
    ASSERT_NE(openShow(), nullptr);
    realX().press("space");
    ASSERT_EQ(liveIndex(), 0u);
    ASSERT_TRUE(output().isShowLive());

    const QString script = otherScript();
    ASSERT_TRUE(launchAgain({script}));
    ASSERT_TRUE(waitUntil([&] { return app->controller().documents().size() == 2; }, 5000));
    DocumentWindow* handed = app->windowOf(app->controller().documents()[1]);
    ASSERT_NE(handed, nullptr);
    expectShowUndisturbed(handed, "the handed-over file");

    // The same file handed over again, and a launch naming no file: the open window is not
    // brought over the show.
    ASSERT_TRUE(launchAgain({script}));
    ASSERT_TRUE(launchAgain({}));
    waitUntil([] { return false; }, 300);
    expectShowUndisturbed(handed, "a launch again");

    app->controller().newDocument();
    DocumentWindow* fresh = app->windowOf(app->controller().documents().back());
    ASSERT_NE(fresh, nullptr);
    expectShowUndisturbed(fresh, "a new window");
}

} // namespace
} // namespace lumetra::testing
