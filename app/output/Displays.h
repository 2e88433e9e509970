#pragma once

// The connected displays as the output manager sees them, behind a provider so that tests can
// plug and unplug screens without hardware.

#include <QObject>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QByteArray;
class QScreen;

namespace lumetra {

struct ConnectedDisplay {
    QString id;              // stable across reconnections: "vendor-model-serial"
    std::uint32_t displayID = 0; // the window system's number of the screen; 0 when it has none
    QString name;            // the monitor's name, else the connector's; see displayNames
    int pixelWidth = 0;
    int pixelHeight = 0;
    bool isMain = false;     // the primary screen
    bool isBuiltIn = false;  // a laptop's own panel
    QRect frame;             // in its desktop's coordinates, device-independent pixels
    // The desktop it belongs to: on X11 its X screen's number. Each X screen has a desktop and
    // coordinates of its own, so displays of two desktops never show each other's picture, even
    // where their frames are equal.
    int desktop = 0;

    bool operator==(const ConnectedDisplay&) const = default;
};

class DisplayProvider : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The connected displays, in the window system's screen order.
    virtual std::vector<ConnectedDisplay> displays() const = 0;
    // Whether a display shows a copy of another one's picture.
    virtual bool isAnyDisplayMirroring() const = 0;
    // The screen a display stands for, to place a window on; none for a display that is gone.
    virtual QScreen* screen(const ConnectedDisplay& display) const = 0;
    // Whether the window system lets the application place its windows (X11 does, Wayland does
    // not: there the titles window can only ask for full screen on its screen).
    virtual bool canPlaceWindows() const { return true; }

signals:
    // A screen was added, removed or changed.
    void displaysChanged();
};

// Whether a connector's name is a laptop's own panel (eDP, LVDS, DSI).
bool isBuiltInConnector(const QString& connector);

// "vendor-model-serial" from a monitor's EDID: its manufacturer code, product code and serial
// number, each as an unsigned decimal number. None for bytes that hold no EDID block.
std::optional<QString> edidDisplayIdentifier(const QByteArray& edid);

// A monitor's own name from its EDID (the display descriptor tagged 0xFC), trimmed; none when the
// bytes hold no EDID block or the monitor names nothing.
std::optional<QString> edidMonitorName(const QByteArray& edid);

// What names one display: the monitor's own name, when it reports one, the connector it is
// plugged into (HDMI-1, DP-2), and the X screen it belongs to.
struct DisplayNaming {
    std::optional<QString> monitorName;
    QString connector;
    int desktop = 0;
};

// The names the operator tells the displays apart by, in the same order: the monitor's own name,
// else the connector's; where two names are equal, each carries its connector: "PJ-500 (HDMI-1)";
// where they are still equal, on separate X screens, each carries its X screen too:
// "screen (X screen 1)". "External Display" when neither names anything.
std::vector<QString> displayNames(const std::vector<DisplayNaming>& displays);

// Whether two of the outputs' areas of the desktop overlap: those outputs show the same picture.
bool anyAreasOverlap(const std::vector<QRect>& areas);

// Whether a display that is not the main one shows part of the main display's picture (a mirror):
// titles put there would cover the operator's own screen. Only displays of one desktop can.
bool mirrorsMainDisplay(const ConnectedDisplay& display, const std::vector<ConnectedDisplay>& displays);

// A window frame moved into the centre of a visible area, shrunk to fit it, never enlarged.
QRect centredFrame(const QRect& frame, const QRect& visible);

// The displays of the application's screens; on X11 their identities come from the monitors'
// EDID through RandR, elsewhere from what the screen reports. On an X server with several X
// screens (no Xinerama) each screen's identity carries its X screen's number, so that two alike
// displays, or two X screens whose outputs bear one name, stay apart.
class ScreenDisplayProvider : public DisplayProvider {
    Q_OBJECT
public:
    explicit ScreenDisplayProvider(QObject* parent = nullptr);

    std::vector<ConnectedDisplay> displays() const override;
    bool isAnyDisplayMirroring() const override;
    QScreen* screen(const ConnectedDisplay& display) const override;
    bool canPlaceWindows() const override;

private:
    void watch(QScreen* screen);
};

} // namespace lumetra
