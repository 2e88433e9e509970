#include "app/output/KeepAwake.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace lumetra {
namespace {

QDBusMessage screenSaverCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                          QStringLiteral("/org/freedesktop/ScreenSaver"),
                                          QStringLiteral("org.freedesktop.ScreenSaver"), method);
}

} // namespace

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    if (cookie_) release(*cookie_);
}

void ScreenSaverInhibitor::begin(const QString& reason)
{
    if (wanted_) return;
    wanted_ = true;
    if (cookie_ || pending_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit"));
    call << QStringLiteral("Lumetra") << reason;
    pending_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        pending_ = false;
        const QDBusPendingReply<std::uint32_t> reply = *w;
        if (reply.isError()) return;
        // The show may have ended while the bus answered.
        if (wanted_) cookie_ = reply.value();
        else release(reply.value());
    });
}

void ScreenSaverInhibitor::end()
{
    wanted_ = false;
    if (cookie_) release(*std::exchange(cookie_, std::nullopt));
}

void ScreenSaverInhibitor::release(std::uint32_t cookie)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
    call << cookie;
    bus.asyncCall(call);
}

} // namespace lumetra
