#pragma once

// A real X server for the tests of what an operator meets at the desk: keys held down while the X
// server sends its own repeats, windows framed and placed by a window manager, screens that are
// separate X screens, displays plugged in and out. The suite's main starts one server per test
// program run (before the QApplication, which connects to it through Qt's xcb platform), and the
// tests drive it through XTest on a connection of their own.
//
// Servers:
//   desk         Xvfb, one 1920x1080 screen, openbox
//   two-screens  Xvfb, two separate X screens of 1920x1080 (no Xinerama: each starts at 0,0), openbox
//   outputs      Xorg with the dummy driver, one X screen with three 1920x1080 RandR outputs side by
//                side (DUMMY0 primary), openbox; outputs are unplugged and plugged back with xrandr
// Every server has keyboard auto-repeat on at 500 ms and 25 per second, as a desktop has.

#include <QByteArray>
#include <QPoint>
#include <QProcess>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace lumetra::testing {

class RealX {
public:
    enum class Kind { desk, twoScreens, outputs };

    // The server of this run: LUMETRA_REALX names it ("desk" when unset).
    static Kind kindFromEnvironment();
    static const char* name(Kind kind);

    explicit RealX(Kind kind);
    ~RealX();
    RealX(const RealX&) = delete;
    RealX& operator=(const RealX&) = delete;

    Kind kind() const { return kind_; }
    // ":N", empty when the server did not start (error() says why).
    const QByteArray& display() const { return display_; }
    const QString& error() const { return error_; }

    // XTest, as a keyboard does. `hold` keeps the key down while the Qt event loop runs, so the X
    // server repeats it meanwhile; every call runs the event loop until the events have arrived.
    void press(const char* keysym);
    void keyDown(const char* keysym);
    void keyUp(const char* keysym);
    void hold(const char* keysym, int ms);
    // A left click at a point of the root window (root coordinates of the pointer's screen).
    void click(QPoint at);

    // Runs xrandr on this server (outputs: "--output DUMMY1 --off"), true when it succeeded.
    bool xrandr(const QStringList& arguments);
    // The frame of a top-level window as the window manager drew it, in root coordinates of its
    // screen (the window's own geometry grown by _NET_FRAME_EXTENTS); empty when unknown.
    QRect frameOf(quint64 windowId);
    // The window that holds the X input focus (0 when none).
    quint64 focusWindow();
    // The window manager's top-level windows from the bottom of the stack to its top
    // (_NET_CLIENT_LIST_STACKING of the default screen).
    QList<quint64> stackingOrder();
    // The X screen a window was made on (its root's screen number); -1 when unknown.
    int xScreenOf(quint64 windowId);
    // The sizes of the icons a top-level window gives the window manager (_NET_WM_ICON).
    QList<QSize> iconSizesOf(quint64 windowId);
    // Asks for a new inner size of a top-level window as another client would (XResizeWindow): the
    // window manager takes the request and the window is resized as when the operator drags its edge.
    void resizeWindow(quint64 windowId, QSize size);
    // The title a top-level window gives the window manager (_NET_WM_NAME, UTF-8).
    QString titleOf(quint64 windowId);

private:
    void startXvfb(const QStringList& screens);
    void startXorg();
    void startWindowManager();
    void setAutoRepeat();
    void flushAndSettle(int ms = 30);

    Kind kind_;
    QTemporaryDir home_;
    QProcess server_;
    std::vector<std::unique_ptr<QProcess>> windowManagers_;
    QByteArray display_;
    QString error_;
    void* connection_ = nullptr;   // Display*, kept opaque: Xlib's macros clash with Qt's headers
};

// The server of the running test program (set by the suite's main before the QApplication).
RealX& realX();

} // namespace lumetra::testing
