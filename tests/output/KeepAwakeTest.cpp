#include "app/output/KeepAwake.h"

#include "tests/support/AppFixture.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <future>
#include <unistd.h>

#include <optional>

// The keep-awake against fake logind and screen saver services on a private D-Bus bus of its own.

namespace lumetra {
namespace {

using testing::waitUntil;

// A dbus-daemon on a socket in a scratch folder, with no services to start.
class PrivateBus {
public:
    PrivateBus()
    {
        const QString config = dir.filePath("bus.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) return;
        // Any name may be owned and called; no service is ever started.
        const QString text = QStringLiteral("<busconfig>\n"
                                            "  <type>session</type>\n"
                                            "  <listen>unix:path=%1</listen>\n"
                                            "  <auth>EXTERNAL</auth>\n"
                                            "  <policy context=\"default\">\n"
                                            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                            "    <allow eavesdrop=\"true\"/>\n"
                                            "    <allow own=\"*\"/>\n"
                                            "  </policy>\n"
                                            "</busconfig>\n");
        file.write(text.arg(dir.filePath("bus")).toUtf8());
        file.close();
        daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config,
                                                     QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!daemon.waitForStarted() || !daemon.waitForReadyRead(10000)) return;
        address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        for (const QString& name : connections) QDBusConnection::disconnectFromBus(name);
        daemon.terminate();
        daemon.waitForFinished(5000);
    }

    // A connection of its own to the bus, under a name unique in this process.
    QDBusConnection connect(const QString& name)
    {
        const QString unique = name + QString::number(reinterpret_cast<quintptr>(this));
        connections << unique;
        return QDBusConnection::connectToBus(address, unique);
    }

    QTemporaryDir dir;
    QProcess daemon;
    QString address;
    QStringList connections;
};

} // namespace

// Outside the anonymous namespace, where moc's code finds them.
namespace fakes {

// logind's Manager: hands out the write end of a pipe, so the test sees the lock released when
// every copy of it is closed.
class FakeLogind : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    QStringList lastCall;
    bool refuse = false;
    int readEnd = -1;

    ~FakeLogind() override
    {
        if (readEnd >= 0) ::close(readEnd);
    }

    // Open: nobody has closed the lock yet; false once every copy of its descriptor is closed.
    bool lockHeld() const
    {
        char byte;
        return readEnd >= 0 && ::read(readEnd, &byte, 1) < 0 && errno == EAGAIN;
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode)
    {
        lastCall = {what, who, why, mode};
        if (refuse) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Permission denied"));
            return {};
        }
        int ends[2];
        if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return {};
        if (readEnd >= 0) ::close(readEnd);
        readEnd = ends[0];
        QDBusUnixFileDescriptor lock(ends[1]); // keeps a copy of its own
        ::close(ends[1]);
        return lock;
    }
};

class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList inhibited;
    QList<uint> released;

public slots:
    uint Inhibit(const QString& application, const QString& reason)
    {
        inhibited << application + " | " + reason;
        return 42;
    }
    void UnInhibit(uint cookie) { released << cookie; }
};

} // namespace fakes

namespace {

using fakes::FakeLogind;
using fakes::FakeScreenSaver;

class KeepAwakeTest : public ::testing::Test {
protected:
    PrivateBus bus;
    std::optional<QDBusConnection> services;
    FakeLogind logind;
    FakeScreenSaver screenSaver;

    void SetUp() override { ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start"; }

    void offerLogind()
    {
        serviceBus().registerObject(QStringLiteral("/org/freedesktop/login1"), &logind, QDBusConnection::ExportAllSlots);
        ASSERT_TRUE(serviceBus().registerService(QStringLiteral("org.freedesktop.login1")));
    }
    void offerScreenSaver()
    {
        serviceBus().registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver,
                                    QDBusConnection::ExportAllSlots);
        ASSERT_TRUE(serviceBus().registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    }
    QDBusConnection& serviceBus()
    {
        if (!services) services = bus.connect(QStringLiteral("services"));
        return *services;
    }

    // The show's keep-awake over the private bus, standing for the system and the session bus, and
    // no X server.
    std::unique_ptr<ShowKeepAwake> keepAwake()
    {
        const QDBusConnection client = bus.connect(QStringLiteral("client"));
        return std::make_unique<ShowKeepAwake>(std::vector<KeepAwakeMeans*>{
            new LogindInhibitor(client), new ScreenSaverInhibitor(client), new X11ScreenSaverSuspender(std::nullopt)});
    }
};

TEST_F(KeepAwakeTest, AShowHoldsIdleAndSleepAndTheScreenSaverUntilItEnds)
{
    offerLogind();
    offerScreenSaver();
    auto awake = keepAwake();
    awake->begin(QStringLiteral("Show running"));
    ASSERT_TRUE(waitUntil([&] { return logind.lockHeld() && !screenSaver.inhibited.isEmpty(); }));
    EXPECT_EQ(logind.lastCall, (QStringList{"idle:sleep", "Lumetra", "Show running", "block"}));
    EXPECT_EQ(screenSaver.inhibited, QStringList{"Lumetra | Show running"});
    EXPECT_TRUE(awake->isActive());
    EXPECT_FALSE(awake->isUnavailable()) << "X11 is missing, the others hold";

    awake->end();
    EXPECT_TRUE(waitUntil([&] { return !logind.lockHeld() && screenSaver.released == QList<uint>{42}; }))
        << "the lock is closed and the inhibition released";
    EXPECT_FALSE(awake->isActive());
}

TEST_F(KeepAwakeTest, AShowThatEndsBeforeTheAnswerReleasesWhatComes)
{
    offerLogind();
    offerScreenSaver();
    auto awake = keepAwake();
    awake->begin(QStringLiteral("Show running"));
    awake->end();
    ASSERT_TRUE(waitUntil([&] { return !logind.lastCall.isEmpty() && screenSaver.released == QList<uint>{42}; }));
    EXPECT_TRUE(waitUntil([&] { return !logind.lockHeld(); }));
}

TEST_F(KeepAwakeTest, UnavailableOnlyWhenNothingCouldBeHad)
{
    // Refused by logind, the screen saver service still holds.
    logind.refuse = true;
    offerLogind();
    offerScreenSaver();
    {
        auto awake = keepAwake();
        awake->begin(QStringLiteral("Show running"));
        ASSERT_TRUE(waitUntil([&] { return !screenSaver.inhibited.isEmpty() && !logind.lastCall.isEmpty(); }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(awake->isUnavailable());
    }

    // Neither service on the bus, no X server: the show is told once, and told no more when it ends.
    serviceBus().unregisterService(QStringLiteral("org.freedesktop.login1"));
    serviceBus().unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
    auto awake = keepAwake();
    int told = 0;
    QObject::connect(awake.get(), &KeepAwake::unavailableChanged, [&] { ++told; });
    awake->begin(QStringLiteral("Show running"));
    ASSERT_TRUE(waitUntil([&] { return awake->isUnavailable(); }));
    EXPECT_EQ(told, 1);
    awake->end();
    EXPECT_FALSE(awake->isUnavailable());
    EXPECT_EQ(told, 2);

    // Without any bus at all.
    ShowKeepAwake unconnected({new LogindInhibitor(QDBusConnection(QStringLiteral("none"))),
                               new ScreenSaverInhibitor(QDBusConnection(QStringLiteral("none"))),
                               new X11ScreenSaverSuspender(std::nullopt)});
    unconnected.begin(QStringLiteral("Show running"));
    EXPECT_TRUE(unconnected.isUnavailable());
}

// The application makes its keep-awake before its first window. Joining a bus (which may first have
// to be started, and brings threads of its own) waits until a show goes live, and is done off the
// GUI thread.
TEST_F(KeepAwakeTest, TheSessionsKeepAwakeJoinsTheBusesWhenAShowFirstBegins)
{
    offerLogind();
    offerScreenSaver();
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address.toUtf8());
    QDBusConnection watcher = bus.connect(QStringLiteral("watcher"));
    const auto peers = [&] {
        const QStringList names = watcher.interface()->registeredServiceNames().value();
        return std::count_if(names.begin(), names.end(), [](const QString& name) { return name.startsWith(u':'); });
    };
    const auto before = peers();
    const std::unique_ptr<ShowKeepAwake> awake(ShowKeepAwake::forThisSession());
    EXPECT_FALSE(waitUntil([&] { return peers() != before; }, 500)) << "a bus was joined before any show";

    awake->begin(QStringLiteral("Show running"));
    ASSERT_TRUE(waitUntil([&] { return logind.lockHeld() && !screenSaver.inhibited.isEmpty(); }));
    EXPECT_EQ(peers(), before + 2) << "the system and the session bus";
    awake->end();
    EXPECT_TRUE(waitUntil([&] { return !logind.lockHeld() && screenSaver.released == QList<uint>{42}; }));
}

TEST_F(KeepAwakeTest, AShowBegunBeforeTheBusesAreConnectedIsKeptAwakeOnceTheyAre)
{
    offerLogind();
    offerScreenSaver();
    // The buses are connected on a worker, held back here until the show has begun (and, the
    // second time, ended again).
    auto connectLater = [&](std::shared_future<void> go, const QString& name) {
        const QString address = bus.address;
        const QString unique = name + QString::number(reinterpret_cast<quintptr>(this));
        bus.connections << unique;
        return new BusConnection([go, address, unique] {
            go.wait();
            return QDBusConnection::connectToBus(address, unique);
        });
    };
    {
        std::promise<void> connect;
        const std::shared_future<void> go = connect.get_future().share();
        ShowKeepAwake awake({new LogindInhibitor(connectLater(go, QStringLiteral("system"))),
                             new ScreenSaverInhibitor(connectLater(go, QStringLiteral("session"))),
                             new X11ScreenSaverSuspender(std::nullopt)});
        awake.begin(QStringLiteral("Show running"));
        QCoreApplication::processEvents();
        EXPECT_TRUE(logind.lastCall.isEmpty());
        EXPECT_FALSE(awake.isUnavailable()) << "waiting for a bus is not being refused";

        connect.set_value();
        ASSERT_TRUE(waitUntil([&] { return logind.lockHeld() && !screenSaver.inhibited.isEmpty(); }));
        EXPECT_EQ(logind.lastCall, (QStringList{"idle:sleep", "Lumetra", "Show running", "block"}));
        awake.end();
        EXPECT_TRUE(waitUntil([&] { return !logind.lockHeld() && screenSaver.released == QList<uint>{42}; }));
    }
    logind.lastCall.clear();
    screenSaver.inhibited.clear();
    {
        // Ended before the buses came: nothing is asked of them at all.
        std::promise<void> connect;
        const std::shared_future<void> go = connect.get_future().share();
        auto* logindBus = connectLater(go, QStringLiteral("system2"));
        auto* sessionBus = connectLater(go, QStringLiteral("session2"));
        ShowKeepAwake awake({new LogindInhibitor(logindBus), new ScreenSaverInhibitor(sessionBus),
                             new X11ScreenSaverSuspender(std::nullopt)});
        awake.begin(QStringLiteral("Show running"));
        awake.end();
        connect.set_value();
        ASSERT_TRUE(waitUntil([&] { return logindBus->connection() && sessionBus->connection(); }));
        QCoreApplication::processEvents();
        EXPECT_TRUE(logind.lastCall.isEmpty());
        EXPECT_TRUE(screenSaver.inhibited.isEmpty());
        EXPECT_FALSE(awake.isActive());
    }
}

} // namespace
} // namespace lumetra

#include "KeepAwakeTest.moc"
