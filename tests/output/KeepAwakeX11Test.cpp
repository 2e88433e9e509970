/*
 * Runs X11ScreenSaverSuspender against a real Xvfb server, so the test needs that program on the
 * PATH. VirtualX starts the server and leaves its display name empty when that fails. The test
 * opens a connection of its own to set the saver's timeout and read its state, while the suspender
 * gets just the display name. The hold is proved by sleeping past the timeout, the release by
 * waiting for the saver to come on.
 */
#include "app/output/KeepAwake.h"

#include "tests/support/AppFixture.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

// After Qt's headers: Xlib's macros would clash with them.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

// The keep-awake against the X screen saver of a virtual X server.

namespace lumetra {
namespace {

using testing::waitUntil;

// A virtual X server on the first free display number from :90.
class VirtualX {
public:
    VirtualX()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) return;
        // A lock file marks a display number as taken: with /tmp/.X90-lock present, the first try
        // is :91.
        for (int n = 90; n < 140 && display.isEmpty(); ++n) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) continue;
            server.start(xvfb, {QStringLiteral(":%1").arg(n), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!server.waitForStarted()) return;
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
            // The wait also ends when the server exits early, so its state is checked again. After
            // such an exit the display name stays empty and the loop tries the next number.
            if (waitUntil([&] { return QFileInfo::exists(socket) || server.state() == QProcess::NotRunning; }, 10000)
                && server.state() == QProcess::Running)
                display = QStringLiteral(":%1").arg(n).toLatin1();
        }
    }
    ~VirtualX()
    {
        server.terminate();
        server.waitForFinished(5000);
    }

    QProcess server;
    QByteArray display;
};

int screenSaverState(Display* display)
{
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    XScreenSaverQueryInfo(display, DefaultRootWindow(display), info);
    const int state = info->state;
    XFree(info);
    return state;
}

TEST(X11KeepAwake, TheXScreenSaverWaitsUntilTheShowEnds)
{
    VirtualX x;
    ASSERT_FALSE(x.display.isEmpty()) << "Xvfb (scripts/install-deps) did not start";
    Display* control = XOpenDisplay(x.display.constData());
    ASSERT_NE(control, nullptr);
    // A screen saver that starts after one idle second.
    XSetScreenSaver(control, 1, 0, DontPreferBlanking, AllowExposures);
    XResetScreenSaver(control);
    // Xlib buffers requests; the sync makes the server apply the short timeout before the
    // suspender begins.
    XSync(control, False);

    X11ScreenSaverSuspender suspender(x.display);
    suspender.begin(QStringLiteral("Show running"));
    EXPECT_EQ(suspender.state(), KeepAwakeMeans::State::held) << "the virtual server has no DPMS: the saver alone";
    // Well past the one-second timeout, so a saver that was not held would be on by now.
    QThread::msleep(2500);
    EXPECT_EQ(screenSaverState(control), ScreenSaverOff);

    suspender.end();
    EXPECT_EQ(suspender.state(), KeepAwakeMeans::State::off);
    EXPECT_TRUE(waitUntil([&] { return screenSaverState(control) == ScreenSaverOn; }, 10000))
        << "the screen saver works again after the show";
    XCloseDisplay(control);

    // No server is expected under this number, so the connection fails and the state must say so.
    X11ScreenSaverSuspender nowhere(QByteArray(":1234"));
    nowhere.begin(QStringLiteral("Show running"));
    EXPECT_EQ(nowhere.state(), KeepAwakeMeans::State::failed);
}

} // namespace
} // namespace lumetra
