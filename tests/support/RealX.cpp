/*
 * Starts a private X server with its window managers for a test run and acts on them through an
 * Xlib connection apart from Qt's. The constructor goes in a fixed order: server on a free display
 * number, connection, key repeat, extra outputs for that kind, window manager. When the server,
 * the connection or a window manager fails, error_ gets the reason and display_ is left empty,
 * which is how callers tell. Input methods send fake events, sync, then run the Qt event loop;
 * queries read attributes and properties straight from the server. Both need an open connection_.
 */
#include "tests/support/RealX.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <functional>
#include <vector>

#include <signal.h>
#include <sys/prctl.h>

// After Qt's headers: Xlib's macros would clash with them.
#include <X11/Xatom.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace lumetra::testing {
namespace {

Display* xdisplay(void* connection) { return static_cast<Display*>(connection); }

// Runs the Qt event loop (when there is one) for `ms`, so what the server sent meanwhile arrives.
void runEvents(int ms)
{
    QElapsedTimer clock;
    clock.start();
    // The body comes before the test, so even 0 ms gives one round of events.
    do {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        else
            QThread::msleep(5);
    } while (clock.elapsed() < ms);
}

// Polls every 20 ms without running the Qt event loop. The condition is tested before the clock,
// so one that already holds succeeds whatever `ms` is.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QThread::msleep(20);
    }
    return true;
}

// The first display number from 150 with no lock file. Servers of tests run side by side take
// numbers of their own: a number whose server fails to start because another took it is skipped.
int freeDisplayNumber(int from)
{
    // A lock file or a socket alone is enough to pass a number over. The -1 at the end stops the
    // callers' loops, which go on only while n > 0.
    for (int n = from; n < 400; ++n)
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))
            && !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            return n;
    return -1;
}

// A test killed on its timeout takes its server and window manager with it: left behind, they would
// hold a display number, and CTest would wait for them as they share nothing but the process group.
void endsWithTheTest(QProcess& process)
{
    // Must be set before start(): the modifier runs in the child between fork and exec, and the
    // setting outlives the exec. The kernel sends the signal when the thread that started the
    // process ends, so start these from a thread that lasts as long as the test.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// Started when display :n answers for it: its socket is there and its lock file names it (another
// test's server may have taken the number a moment earlier).
bool serves(QProcess& server, int n, int ms)
{
    const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
    QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(n));
    const bool up = waitFor(
        [&] {
            if (server.state() == QProcess::NotRunning) return true;
            if (!QFileInfo::exists(socket) || !lock.open(QIODevice::ReadOnly)) return false;
            // The lock file holds the process id as padded text, hence the trim. A file created
            // but not yet written reads as 0, which matches no running server, so the wait goes
            // on.
            const qint64 pid = lock.readAll().trimmed().toLongLong();
            // Closed on each poll, as an open QFile cannot be opened again on the next one.
            lock.close();
            return pid == server.processId();
        },
        ms);
    if (up && server.state() == QProcess::Running) return true;
    // Ended and waited for, so that the caller can start the same QProcess again with another
    // number.
    server.kill();
    server.waitForFinished(2000);
    return false;
}

// A property of 32-bit items (which Xlib hands over as longs), at most `length` of them; none when
// the window has no such property of `type`.
std::vector<unsigned long> items32(Display* d, Window window, const char* name, Atom type, long length)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    // `length` counts 32-bit units, whatever the size of a long. A missing property comes back
    // with format 0 and one of another type with a count of 0, so both end as an empty vector.
    if (XGetWindowProperty(d, window, XInternAtom(d, name, False), 0, length, False, type, &actual, &format, &count,
                           &after, &data) == Success
        && data && format == 32) {
        const long* longs = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < count; ++i) items.push_back(static_cast<unsigned long>(longs[i]));
    }
    // Outside the branch above, because Xlib can hand over a buffer even when the type did not
    // match.
    if (data) XFree(data);
    return items;
}

} // namespace

// Unset or unknown values fall back to the desk. The strings must stay in step with name().
RealX::Kind RealX::kindFromEnvironment()
{
    const QByteArray value = qgetenv("LUMETRA_REALX");
    if (value == "two-screens") return Kind::twoScreens;
    if (value == "outputs") return Kind::outputs;
    return Kind::desk;
}

const char* RealX::name(Kind kind)
{
    switch (kind) {
    case Kind::desk: return "desk";
    case Kind::twoScreens: return "two-screens";
    case Kind::outputs: return "outputs";
    }
    return "desk";
}

RealX::RealX(Kind kind) : kind_(kind)
{
    switch (kind) {
    case Kind::desk: startXvfb({QStringLiteral("1920x1080x24")}); break;
    case Kind::twoScreens: startXvfb({QStringLiteral("1920x1080x24"), QStringLiteral("1920x1080x24")}); break;
    case Kind::outputs: startXorg(); break;
    }
    // The start methods have already set error_ when they leave display_ empty.
    if (display_.isEmpty()) return;
    connection_ = XOpenDisplay(display_.constData());
    if (!connection_) {
        error_ = QStringLiteral("could not connect to %1").arg(QString::fromLatin1(display_));
        display_.clear();
        return;
    }
    setAutoRepeat();
    if (kind == Kind::outputs) {
        // DUMMY1 and DUMMY2 right of the primary DUMMY0, as a desk with two displays added.
        for (const char* output : {"DUMMY1", "DUMMY2"}) xrandr({QStringLiteral("--addmode"), QString::fromLatin1(output), QStringLiteral("1920x1080")});
        // Each output is placed relative to the one before, so the order matters: with DUMMY0 1920
        // wide at x 0, DUMMY1 lands at 1920 and DUMMY2 at 3840. This comes before the window
        // manager, which then starts on the finished layout.
        xrandr({QStringLiteral("--output"), QStringLiteral("DUMMY1"), QStringLiteral("--mode"), QStringLiteral("1920x1080"),
                QStringLiteral("--right-of"), QStringLiteral("DUMMY0")});
        xrandr({QStringLiteral("--output"), QStringLiteral("DUMMY2"), QStringLiteral("--mode"), QStringLiteral("1920x1080"),
                QStringLiteral("--right-of"), QStringLiteral("DUMMY1")});
    }
    startWindowManager();
}

RealX::~RealX()
{
    // Clients go before the server: first this connection, then the window managers, and server_
    // last in the list. Ending the server first would cut the others off in the middle of their
    // work.
    if (connection_) XCloseDisplay(xdisplay(connection_));
    std::vector<QProcess*> processes;
    for (const auto& manager : windowManagers_) processes.push_back(manager.get());
    processes.push_back(&server_);
    for (QProcess* process : processes) {
        if (process->state() == QProcess::NotRunning) continue;
        process->terminate();
        // Up to 5 s to end by itself, then it is killed; the last wait collects a killed process
        // before its QProcess is destroyed.
        if (!process->waitForFinished(5000)) process->kill();
        process->waitForFinished(2000);
    }
}

void RealX::startXvfb(const QStringList& screens)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        error_ = QStringLiteral("Xvfb is not installed (scripts/install-deps)");
        return;
    }
    // Goes on to higher numbers until a server answers or none is free. With 150 and 151 taken it
    // tries 152, and if that server fails the search resumes at 153.
    for (int n = freeDisplayNumber(150); n > 0 && display_.isEmpty(); n = freeDisplayNumber(n + 1)) {
        QStringList arguments{QStringLiteral(":%1").arg(n), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                              QStringLiteral("-noreset")};
        // The index becomes the X screen number, so two entries on display :152 give :152.0 and
        // :152.1.
        for (int i = 0; i < screens.size(); ++i)
            arguments << QStringLiteral("-screen") << QString::number(i) << screens[i];
        server_.setStandardOutputFile(QProcess::nullDevice());
        server_.setStandardErrorFile(home_.filePath(QStringLiteral("xvfb.err")));
        endsWithTheTest(server_);
        server_.start(xvfb, arguments);
        // The program itself could not be run, so another display number would not help.
        if (!server_.waitForStarted()) break;
        if (serves(server_, n, 10000)) display_ = QStringLiteral(":%1").arg(n).toLatin1();
    }
    if (display_.isEmpty()) error_ = QStringLiteral("Xvfb did not start");
}

void RealX::startXorg()
{
    const QString xorg = QStandardPaths::findExecutable(QStringLiteral("Xorg"));
    if (xorg.isEmpty()) {
        error_ = QStringLiteral("Xorg is not installed (scripts/install-deps)");
        return;
    }
    // The same search as in startXvfb(), with 15 s for each server to answer instead of 10.
    for (int n = freeDisplayNumber(150); n > 0 && display_.isEmpty(); n = freeDisplayNumber(n + 1)) {
        server_.setStandardOutputFile(QProcess::nullDevice());
        server_.setStandardErrorFile(home_.filePath(QStringLiteral("xorg.err")));
        endsWithTheTest(server_);
        server_.start(xorg, {QStringLiteral(":%1").arg(n), QStringLiteral("-config"),
                             QStringLiteral(LUMETRA_REALX_DATA "/xorg-dummy.conf"), QStringLiteral("-noreset"),
                             QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-logfile"),
                             home_.filePath(QStringLiteral("xorg.log"))});
        if (!server_.waitForStarted()) break;
        if (serves(server_, n, 15000)) display_ = QStringLiteral(":%1").arg(n).toLatin1();
    }
    if (display_.isEmpty()) error_ = QStringLiteral("Xorg with the dummy driver did not start (needs root; see %1)").arg(home_.filePath(QStringLiteral("xorg.log")));
}

void RealX::setAutoRepeat()
{
    Display* d = xdisplay(connection_);
    XAutoRepeatOn(d);
    // Delay before the first repeat and interval between repeats, both in ms: 1000 / 40 gives 25
    // per second.
    XkbSetAutoRepeatRate(d, XkbUseCoreKbd, 500, 40);
    // Makes sure the server has the rate before a test sends its first key.
    XSync(d, False);
}

void RealX::startWindowManager()
{
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty()) {
        error_ = QStringLiteral("openbox is not installed (scripts/install-deps)");
        display_.clear();
        return;
    }
    // openbox manages the one X screen it is started on: one for each. It names itself on the root
    // window early in its start, before it has loaded its theme, taken the focus for itself and
    // managed the windows already there: a window mapped in that gap is never framed nor mapped, and
    // keys then go to openbox's own window. It runs its --startup command once it is through.
    Display* d = xdisplay(connection_);
    QStringList ready;
    for (int s = 0; s < ScreenCount(d); ++s) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Display :152 and screen 1 give :152.1, which ties this openbox to that screen.
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral("%1.%2").arg(QString::fromLatin1(display_)).arg(s));
        // With HOME and the configuration folder inside home_, the settings of whoever runs the
        // tests do not change how windows are framed or placed.
        environment.insert(QStringLiteral("HOME"), home_.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
        // Created by this openbox's --startup command; the wait below looks for one such file per
        // screen.
        ready << home_.filePath(QStringLiteral("openbox-%1-started").arg(s));
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        endsWithTheTest(*process);
        process->start(openbox, {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                 QStringLiteral("touch '%1'").arg(ready.last())});
        windowManagers_.push_back(std::move(process));
    }
    // The 20 s are shared by all screens, not given to each.
    const bool started = waitFor(
        [&] {
            for (const QString& file : ready)
                if (!QFileInfo::exists(file)) return false;
            return true;
        },
        20000);
    if (!started) {
        error_ = QStringLiteral("openbox did not start");
        // Marks the whole start as failed although the server runs; the destructor still closes
        // the connection and ends the processes.
        display_.clear();
    }
}

void RealX::flushAndSettle(int ms)
{
    // XSync returns once the server has handled what this connection sent. Qt listens on a
    // connection of its own, so its events still need the loop run that follows.
    XSync(xdisplay(connection_), False);
    runEvents(ms);
}

// Takes an X keysym name such as "Right" and presses the key that carries it. No modifier is
// added: "A" presses the same key as "a", so hold Shift with a keyDown() of its own. The key stays
// down, and repeats, until keyUp().
void RealX::keyDown(const char* keysym)
{
    Display* d = xdisplay(connection_);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XStringToKeysym(keysym)), True, CurrentTime);
    flushAndSettle();
}

void RealX::keyUp(const char* keysym)
{
    Display* d = xdisplay(connection_);
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XStringToKeysym(keysym)), False, CurrentTime);
    flushAndSettle();
}

void RealX::press(const char* keysym)
{
    Display* d = xdisplay(connection_);
    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym));
    // Down and up go out together, so the key is released long before the 500 ms after which
    // repeats begin.
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    flushAndSettle(60);
}

void RealX::hold(const char* keysym, int ms)
{
    Display* d = xdisplay(connection_);
    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym));
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    // Without this the press could stay in Xlib's output buffer during the wait, and no time would
    // pass with the key down. Holding for 1000 ms leaves 500 ms for repeats, about a dozen at 40
    // ms each.
    XSync(d, False);
    runEvents(ms);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    flushAndSettle(100);
}

void RealX::click(QPoint at)
{
    Display* d = xdisplay(connection_);
    // Screen -1 means the X screen the pointer is on now. The move is sent before the button, so
    // the click lands at `at`.
    XTestFakeMotionEvent(d, -1, at.x(), at.y(), CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    flushAndSettle(60);
}

bool RealX::xrandr(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display_));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("xrandr"), arguments);
    // Blocks without running the Qt event loop, so the application learns of a changed layout only
    // when events are processed afterwards.
    if (!process.waitForFinished(10000)) return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QRect RealX::frameOf(quint64 windowId)
{
    Display* d = xdisplay(connection_);
    const Window window = static_cast<Window>(windowId);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, window, &attributes)) return {};
    Window child = None;
    int x = 0, y = 0;
    // The attributes give a position relative to the parent, which is the window manager's frame
    // once the window is framed, so the origin is translated to the root instead.
    XTranslateCoordinates(d, window, attributes.root, 0, 0, &x, &y, &child);
    long left = 0, right = 0, top = 0, bottom = 0;
    // The property lists left, right, top, bottom. If it is absent the extents stay 0 and the
    // result is the bare window.
    if (const auto extents = items32(d, window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4); extents.size() == 4)
        left = long(extents[0]), right = long(extents[1]), top = long(extents[2]), bottom = long(extents[3]);
    // A window at (101, 121) of 800x600 with extents 1, 1, 21, 5 gives a frame at (100, 100) of
    // 802x626.
    return QRect(x - int(left), y - int(top), attributes.width + int(left + right), attributes.height + int(top + bottom));
}

QList<QSize> RealX::iconSizesOf(quint64 windowId)
{
    const auto items =
        items32(xdisplay(connection_), static_cast<Window>(windowId), "_NET_WM_ICON", XA_CARDINAL, 1 << 22);
    QList<QSize> sizes;
    // Width, height, then width × height pixels, icon after icon.
    for (size_t i = 0; i + 2 <= items.size();) {
        const unsigned long width = items[i], height = items[i + 1];
        // The loop condition guarantees two items from i on, so the subtraction cannot wrap. An
        // icon with a zero side or more pixels than remain ends the walk, and the sizes found
        // before it are kept.
        if (width == 0 || height == 0 || width * height > items.size() - i - 2) break;
        sizes << QSize(int(width), int(height));
        // A 16x16 icon takes 2 + 256 items, so the one after it starts at 258.
        i += 2 + width * height;
    }
    return sizes;
}

void RealX::resizeWindow(quint64 windowId, QSize size)
{
    XResizeWindow(xdisplay(connection_), static_cast<Window>(windowId), unsigned(size.width()),
                  unsigned(size.height()));
    flushAndSettle(60);
}

// Empty when the property is missing or not of type UTF8_STRING. The length is in 32-bit units, so
// up to 262,144 bytes are read; at format 8 `count` is in bytes.
QString RealX::titleOf(quint64 windowId)
{
    Display* d = xdisplay(connection_);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QString title;
    if (XGetWindowProperty(d, static_cast<Window>(windowId), XInternAtom(d, "_NET_WM_NAME", False), 0, 1 << 16, False,
                           XInternAtom(d, "UTF8_STRING", False), &type, &format, &count, &after, &data)
            == Success
        && data && format == 8)
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(count));
    if (data) XFree(data);
    return title;
}

int RealX::xScreenOf(quint64 windowId)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(xdisplay(connection_), static_cast<Window>(windowId), &attributes)) return -1;
    return XScreenNumberOfScreen(attributes.screen);
}

quint64 RealX::focusWindow()
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(xdisplay(connection_), &focus, &revert);
    // PointerRoot is a special value meaning that focus follows the pointer, not a window id, so
    // it is reported as 0 like None.
    return focus == PointerRoot ? 0 : quint64(focus);
}

QList<quint64> RealX::stackingOrder()
{
    Display* d = xdisplay(connection_);
    QList<quint64> windows;
    // Reads the root of the connection's default screen, so with two X screens the windows of the
    // other one are not in the list. It is empty when the property is not there.
    for (const unsigned long window : items32(d, DefaultRootWindow(d), "_NET_CLIENT_LIST_STACKING", XA_WINDOW, 1 << 16))
        windows << quint64(window);
    return windows;
}

} // namespace lumetra::testing
