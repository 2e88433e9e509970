#pragma once

// The connected displays as the output manager sees them, behind a provider so that tests can
// plug and unplug screens without hardware.

#include <QObject>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

class QScreen;

namespace lumetra {

struct ConnectedDisplay {
    QString id;              // stable across reconnections: "vendor-model-serial"
    std::uint32_t displayID = 0; // the window system's number of the screen; 0 when it has none
    QString name;            // trimmed; "External Display" when the screen names nothing
    int pixelWidth = 0;
    int pixelHeight = 0;
    bool isMain = false;     // the primary screen
    bool isBuiltIn = false;  // a laptop's own panel
    QRect frame;             // in the desktop's coordinates, device-independent pixels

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

signals:
    // A screen was added, removed or changed.
    void displaysChanged();
};

// Whether a connector's name is a laptop's own panel (eDP, LVDS, DSI).
bool isBuiltInConnector(const QString& connector);

// The displays of the application's screens.
class ScreenDisplayProvider : public DisplayProvider {
    Q_OBJECT
public:
    explicit ScreenDisplayProvider(QObject* parent = nullptr);

    std::vector<ConnectedDisplay> displays() const override;
    bool isAnyDisplayMirroring() const override;
    QScreen* screen(const ConnectedDisplay& display) const override;

    static ConnectedDisplay display(QScreen* screen, std::uint32_t displayID);

private:
    void watch(QScreen* screen);
};

} // namespace lumetra
