#include "app/output/KeepAwake.h"

// After Qt's headers: Xlib's macros (None, Bool, Status...) would clash with them.
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

namespace lumetra {

struct X11ScreenSaverSuspender::Connection {
    Display* display = nullptr;
    bool suspended = false;   // the screen saver is suspended for this client
    bool dpmsTurnedOff = false; // DPMS was on and is off until the show ends

    ~Connection()
    {
        if (!display) return;
        if (suspended) XScreenSaverSuspend(display, False);
        if (dpmsTurnedOff) DPMSEnable(display);
        XSync(display, False);
        XCloseDisplay(display);
    }
};

X11ScreenSaverSuspender::X11ScreenSaverSuspender(std::optional<QByteArray> display, QObject* parent)
    : KeepAwakeMeans(parent), display_(std::move(display))
{
}

X11ScreenSaverSuspender::~X11ScreenSaverSuspender() = default;

void X11ScreenSaverSuspender::begin(const QString&)
{
    if (connection_) return;
    Display* display = display_ ? XOpenDisplay(display_->isEmpty() ? nullptr : display_->constData()) : nullptr;
    if (!display) {
        setState(State::failed);
        return;
    }
    auto connection = std::make_unique<Connection>();
    connection->display = display;
    // Each extension only where the server has it: asking a server without it is an X error.
    int event = 0, error = 0;
    if (XScreenSaverQueryExtension(display, &event, &error)) {
        XScreenSaverSuspend(display, True);
        connection->suspended = true;
    }
    if (DPMSQueryExtension(display, &event, &error) && DPMSCapable(display)) {
        CARD16 level = 0;
        BOOL on = False;
        if (DPMSInfo(display, &level, &on) && on) {
            DPMSDisable(display);
            connection->dpmsTurnedOff = true;
        }
    }
    XSync(display, False);
    const bool held = connection->suspended || connection->dpmsTurnedOff;
    if (held) connection_ = std::move(connection);
    setState(held ? State::held : State::failed);
}

void X11ScreenSaverSuspender::end()
{
    connection_.reset(); // resumes the screen saver and turns DPMS back on
    setState(State::off);
}

} // namespace lumetra
