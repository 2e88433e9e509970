/*
 * Asks several independent means at once to keep the displays awake and reports only the case
 * where none of them can. ShowKeepAwake passes begin and end to its means, and their stateChanged
 * signals lead back to update(), which derives the unavailable flag. The two D-Bus means first get
 * their connection through BusConnection, which may deliver it later; busReady() then repeats the
 * begin. Since answers can arrive after end(), each D-Bus means records in wanted_ whether the
 * inhibition is still desired and decides when the answer comes.
 */
#include "app/output/KeepAwake.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QtConcurrent>

#include <algorithm>
#include <utility>

namespace lumetra {

void KeepAwakeMeans::setState(State state)
{
    if (state_ == state) return;
    state_ = state;
    emit stateChanged();
}

BusConnection::BusConnection(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

BusConnection::BusConnection(std::function<QDBusConnection()> makeConnection, QObject* parent)
    : QObject(parent), makeConnection_(std::move(makeConnection))
{
}

void BusConnection::request()
{
    if (bus_ || !makeConnection_) return;
    // The watcher goes with this object, so a connection made after it is gone reaches nobody.
    auto* watcher = new QFutureWatcher<QDBusConnection>(this);
    // Connected before setFuture(), so that even a connection made at once cannot finish
    // unnoticed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        bus_ = watcher->result();
        watcher->deleteLater();
        emit ready();
    });
    // Emptying makeConnection_ here is what makes a second request() return early while the worker
    // still runs and bus_ is not yet set.
    watcher->setFuture(QtConcurrent::run(std::exchange(makeConnection_, nullptr)));
}

BusMeans::BusMeans(BusConnection* bus, QObject* parent) : KeepAwakeMeans(parent), bus_(bus)
{
    bus_->setParent(this);
    connect(bus_, &BusConnection::ready, this, &BusMeans::busReady);
}

const QDBusConnection* BusMeans::busFor(const QString& reason)
{
    if (!bus_->connection()) {
        bus_->request();
        waitingForBus_ = reason;
        setState(State::pending);
        return nullptr;
    }
    // A connection that failed stays in bus_, so request() does not try again and later begins
    // fail here too.
    if (!bus_->connection()->isConnected()) {
        setState(State::failed);
        return nullptr;
    }
    return &*bus_->connection();
}

void BusMeans::busReady()
{
    // An end() in the meantime has cleared the reason, and the connection is then kept for a later
    // begin.
    if (!waitingForBus_) return;
    const QString reason = *std::exchange(waitingForBus_, std::nullopt);
    // LogindInhibitor::begin() returns early while the state is pending, so the wait's pending
    // state has to be taken back before beginning again.
    setState(State::off);
    begin(reason);
}

LogindInhibitor::LogindInhibitor(QDBusConnection bus, QObject* parent)
    : LogindInhibitor(new BusConnection(std::move(bus)), parent)
{
}

LogindInhibitor::LogindInhibitor(BusConnection* bus, QObject* parent) : BusMeans(bus, parent) {}

LogindInhibitor::~LogindInhibitor() = default; // dropping the descriptor releases the lock

void LogindInhibitor::begin(const QString& reason)
{
    // Set before the early return: after begin, end and begin again within one unanswered call,
    // the state is still pending, and this alone lets the answer be kept as the lock.
    wanted_ = true;
    if (state() == State::held || state() == State::pending) return;
    const QDBusConnection* bus = busFor(reason);
    if (!bus) return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    // "block": idle and sleep wait until the lock is released, not just for a delay.
    call << QStringLiteral("idle:sleep") << QStringLiteral("Lumetra") << reason << QStringLiteral("block");
    setState(State::pending);
    auto* watcher = new QDBusPendingCallWatcher(bus->asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        // The show may have ended while the bus answered: the lock is then dropped at once.
        if (!wanted_) {
            setState(State::off);
            return;
        }
        // A reply without a usable descriptor holds no lock, so it counts as a refusal.
        if (reply.isError() || !reply.value().isValid()) {
            setState(State::failed);
            return;
        }
        lock_ = reply.value();
        setState(State::held);
    });
}

// While an Inhibit call is unanswered the state stays pending; the reply handler sees wanted_
// false and sets it to off.
void LogindInhibitor::end()
{
    wanted_ = false;
    lock_ = QDBusUnixFileDescriptor();
    // A call under way ends in its own answer; one still waiting for the bus is simply not made.
    if (state() != State::pending || stopWaitingForBus()) setState(State::off);
}

namespace {

QDBusMessage screenSaverCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                          QStringLiteral("/org/freedesktop/ScreenSaver"),
                                          QStringLiteral("org.freedesktop.ScreenSaver"), method);
}

} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QDBusConnection bus, QObject* parent)
    : ScreenSaverInhibitor(new BusConnection(std::move(bus)), parent)
{
}

ScreenSaverInhibitor::ScreenSaverInhibitor(BusConnection* bus, QObject* parent) : BusMeans(bus, parent) {}

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    // The BusConnection is a child and is deleted only in QObject's destructor, so release() can
    // still use it here.
    if (cookie_) release(*cookie_);
}

void ScreenSaverInhibitor::begin(const QString& reason)
{
    wanted_ = true;
    // One inhibition at most: a second Inhibit would bring a second cookie, and cookie_ has room
    // for one. After an end() during the call, setting wanted_ again is enough for the coming
    // answer to be kept.
    if (cookie_ || pending_ || isWaitingForBus()) return;
    const QDBusConnection* bus = busFor(reason);
    if (!bus) return;
    QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit"));
    call << QStringLiteral("Lumetra") << reason;
    pending_ = true;
    setState(State::pending);
    auto* watcher = new QDBusPendingCallWatcher(bus->asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        pending_ = false;
        const QDBusPendingReply<std::uint32_t> reply = *w;
        if (reply.isError()) {
            // A refusal that arrives after end() is no failure, as nothing is wanted any more.
            setState(wanted_ ? State::failed : State::off);
            return;
        }
        // The show may have ended while the bus answered.
        if (wanted_) {
            cookie_ = reply.value();
            setState(State::held);
        } else {
            // Unlike logind's descriptor, a cookie releases nothing by being dropped; it has to be
            // handed back with UnInhibit.
            release(reply.value());
            setState(State::off);
        }
    });
}

void ScreenSaverInhibitor::end()
{
    wanted_ = false;
    stopWaitingForBus();
    // Clearing cookie_ along with the release keeps a repeated end() or the destructor from
    // handing the same cookie back twice.
    if (cookie_) release(*std::exchange(cookie_, std::nullopt));
    if (!pending_) setState(State::off);
}

void ScreenSaverInhibitor::release(std::uint32_t cookie)
{
    // A cookie only exists once the bus answered.
    if (!bus().isConnected()) return;
    QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
    call << cookie;
    // The answer is not awaited, since no state here depends on it.
    bus().asyncCall(call);
}

ShowKeepAwake::ShowKeepAwake(std::vector<KeepAwakeMeans*> means, QObject* parent)
    : KeepAwake(parent), means_(std::move(means))
{
    for (KeepAwakeMeans* m : means_) {
        m->setParent(this);
        connect(m, &KeepAwakeMeans::stateChanged, this, &ShowKeepAwake::update);
    }
}

ShowKeepAwake* ShowKeepAwake::forThisSession(QObject* parent)
{
    std::optional<QByteArray> display;
    // On other platforms display stays empty and the X11 means reports failed at begin. Under xcb
    // an unset DISPLAY gives an empty string, for which Xlib picks its default display.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) display = qgetenv("DISPLAY");
    return new ShowKeepAwake({new LogindInhibitor(new BusConnection([] { return QDBusConnection::systemBus(); })),
                              new ScreenSaverInhibitor(new BusConnection([] { return QDBusConnection::sessionBus(); })),
                              new X11ScreenSaverSuspender(display)},
                             parent);
}

void ShowKeepAwake::begin(const QString& reason)
{
    if (active_) return;
    // Set before the means begin, because some change state during the call and update() reads
    // active_.
    active_ = true;
    for (KeepAwakeMeans* m : means_) m->begin(reason);
    // Needed for an empty list of means, from which no stateChanged ever comes: it counts as
    // unavailable at once.
    update();
}

void ShowKeepAwake::end()
{
    if (!active_) return;
    active_ = false;
    for (KeepAwakeMeans* m : means_) m->end();
    update();
}

void ShowKeepAwake::update()
{
    // A pending means still counts as a chance. With X11 failed and both buses pending the result
    // is false, and it turns true only when both of those fail as well.
    const bool unavailable = active_ && std::all_of(means_.begin(), means_.end(), [](const KeepAwakeMeans* m) {
                                 return m->state() == KeepAwakeMeans::State::failed;
                             });
    if (unavailable == unavailable_) return;
    unavailable_ = unavailable;
    emit unavailableChanged();
}

} // namespace lumetra
