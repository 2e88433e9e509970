#pragma once

// Keeps the displays awake while a show is live: no screen saver, no display sleep, no idle sleep
// of the computer.

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace lumetra {

class KeepAwake : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void begin(const QString& reason) = 0;
    virtual void end() = 0;
    virtual bool isActive() const = 0;
    // Begun, and every means of keeping the displays awake was refused or is missing: the displays
    // may sleep during the show.
    virtual bool isUnavailable() const { return false; }

signals:
    void unavailableChanged();
};

// One way of keeping the displays awake. The D-Bus calls are asynchronous, so a stuck bus never
// holds up the operator's window.
class KeepAwakeMeans : public QObject {
    Q_OBJECT
public:
    enum class State {
        off,     // not asked
        pending, // asked, no answer yet
        held,    // in force
        failed   // refused, or missing here
    };

    using QObject::QObject;

    virtual void begin(const QString& reason) = 0;
    virtual void end() = 0;
    State state() const { return state_; }

signals:
    void stateChanged();

protected:
    void setState(State state);

private:
    State state_ = State::off;
};

// A bus connection for the means below: at hand at once, or made on a worker thread when first
// asked for. Connecting is synchronous (and a bus daemon that does not answer holds its caller up to
// D-Bus's time-out), so nothing on the GUI thread waits for it; and the application joins no bus,
// nor starts the threads a bus connection brings, before a show needs it.
class BusConnection : public QObject {
    Q_OBJECT
public:
    explicit BusConnection(QDBusConnection bus, QObject* parent = nullptr);
    // `makeConnection` runs on a worker thread at the first request(); `ready` follows on this
    // object's thread.
    explicit BusConnection(std::function<QDBusConnection()> makeConnection, QObject* parent = nullptr);

    // Starts connecting, once; nothing when the connection is at hand or being made.
    void request();
    // None until the connection was made (or failed: then a connection that is not connected).
    const std::optional<QDBusConnection>& connection() const { return bus_; }

signals:
    void ready();

private:
    std::optional<QDBusConnection> bus_;
    std::function<QDBusConnection()> makeConnection_; // emptied once connecting started
};

// A means over a D-Bus bus that may still be being connected: begun before the bus is at hand, it
// waits for it (pending) and begins once it comes, unless it was ended meanwhile.
class BusMeans : public KeepAwakeMeans {
    Q_OBJECT
protected:
    // `bus` becomes a child of this object.
    BusMeans(BusConnection* bus, QObject* parent);

    // The bus to call for `reason`; none when it is not at hand yet (the wait is recorded, the state
    // pending) or could not be connected (the state failed).
    const QDBusConnection* busFor(const QString& reason);
    // The bus once it answered a call: it is at hand.
    const QDBusConnection& bus() const { return *bus_->connection(); }
    bool isWaitingForBus() const { return waitingForBus_.has_value(); }
    // Forgets a begin still waiting for the bus; whether there was one.
    bool stopWaitingForBus() { return std::exchange(waitingForBus_, std::nullopt).has_value(); }

private:
    void busReady();

    BusConnection* bus_;
    std::optional<QString> waitingForBus_; // begun before the bus was at hand: the reason
};

// systemd-logind's inhibitor lock on idle and sleep, held as long as its file descriptor is open.
class LogindInhibitor : public BusMeans {
    Q_OBJECT
public:
    explicit LogindInhibitor(QDBusConnection bus, QObject* parent = nullptr);
    explicit LogindInhibitor(BusConnection* bus, QObject* parent = nullptr);
    ~LogindInhibitor() override;

    void begin(const QString& reason) override;
    void end() override;

private:
    bool wanted_ = false;
    QDBusUnixFileDescriptor lock_;
};

// The desktop's org.freedesktop.ScreenSaver service on the session bus.
class ScreenSaverInhibitor : public BusMeans {
    Q_OBJECT
public:
    explicit ScreenSaverInhibitor(QDBusConnection bus, QObject* parent = nullptr);
    explicit ScreenSaverInhibitor(BusConnection* bus, QObject* parent = nullptr);
    ~ScreenSaverInhibitor() override;

    void begin(const QString& reason) override;
    void end() override;

private:
    void release(std::uint32_t cookie);

    bool wanted_ = false;
    bool pending_ = false;                 // an Inhibit call has not answered yet
    std::optional<std::uint32_t> cookie_;  // the inhibition in force
};

// The X server's own screen saver, suspended for this client, and its display power management
// (DPMS), turned off and turned back on afterwards when it was on. Works over a connection of its
// own, kept open while suspended: the server ends a suspension when its client goes.
class X11ScreenSaverSuspender : public KeepAwakeMeans {
    Q_OBJECT
public:
    // `display` as in $DISPLAY; none: not an X11 session.
    explicit X11ScreenSaverSuspender(std::optional<QByteArray> display, QObject* parent = nullptr);
    ~X11ScreenSaverSuspender() override;

    void begin(const QString& reason) override;
    void end() override;

private:
    struct Connection;
    std::optional<QByteArray> display_;
    std::unique_ptr<Connection> connection_;
};

// Every means at once; unavailable only when none of them could be had.
class ShowKeepAwake : public KeepAwake {
    Q_OBJECT
public:
    explicit ShowKeepAwake(std::vector<KeepAwakeMeans*> means, QObject* parent = nullptr);
    // Over the system and session buses (joined on a worker thread when a show first begins) and,
    // under X11, the application's X display.
    static ShowKeepAwake* forThisSession(QObject* parent = nullptr);

    void begin(const QString& reason) override;
    void end() override;
    bool isActive() const override { return active_; }
    bool isUnavailable() const override { return unavailable_; }

private:
    void update();

    std::vector<KeepAwakeMeans*> means_; // children of this object
    bool active_ = false;
    bool unavailable_ = false;
};

} // namespace lumetra
