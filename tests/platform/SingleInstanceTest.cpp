/*
 * Plays both ends of a local socket inside one process: a listener on the test's thread, and later
 * launches that pass it their file lists. A handover needs both threads at once, since the
 * listener handles connections only while its event loop turns. Each test builds its socket path
 * in its own temporary directory, so it meets no other instance.
 */
#include "app/platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <future>
#include <sys/stat.h>
#include <thread>

namespace lumetra {
namespace {

// The later launch runs on its own thread, as a second process would, while the first instance
// answers from this thread's event loop.
bool handOverFromAnotherLaunch(const QString& name, const QStringList& files)
{
    // The lambda may hold references to the arguments because this function does not return before
    // the future is ready. The SingleInstance is created and destroyed on the worker thread, so
    // its socket work stays there.
    auto result = std::async(std::launch::async, [&] { return SingleInstance(name).handOver(files); });
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return result.get();
}

TEST(SingleInstance, ASecondLaunchHandsItsFilesToTheFirst)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("lumetra.socket");
    EXPECT_FALSE(SingleInstance(name).handOver({"/tmp/a.lumetra"}, 200)) << "nobody listens yet";

    SingleInstance first(name);
    ASSERT_TRUE(first.listen());
    struct stat socket {};
    ASSERT_EQ(::stat(name.toLocal8Bit().constData(), &socket), 0);
    // The mask 077 picks the group and other bits: mode 0600 leaves 0, while 0755 would leave 055.
    EXPECT_EQ(socket.st_mode & 077, 0u) << "only the user may connect";
    QList<QStringList> received;
    QObject::connect(&first, &SingleInstance::filesReceived, [&](const QStringList& files) { received << files; });

    EXPECT_TRUE(handOverFromAnotherLaunch(name, {"/home/op/Hamlet.lumetra", "/home/op/Lear é.fountain"}));
    // A launch without files still counts as a handover and arrives as an empty list, so the
    // receiver can tell it from no launch at all.
    EXPECT_TRUE(handOverFromAnotherLaunch(name, {}));
    QElapsedTimer clock;
    clock.start();
    while (received.size() < 2 && clock.elapsed() < 3000) QCoreApplication::processEvents();
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0], (QStringList{"/home/op/Hamlet.lumetra", "/home/op/Lear é.fountain"}));
    EXPECT_TRUE(received[1].isEmpty());

    SingleInstance second(name);
    EXPECT_FALSE(second.listen()) << "the first instance keeps its socket";
}

TEST(SingleInstance, ALaunchReadsNoMoreOfAnAnswerThanOursCanBe)
{
    // Something else listens under our name and answers without end: the launch gives up on it
    // long before the answer ends, instead of gathering it.
    QTemporaryDir dir;
    const QString name = dir.filePath("lumetra.socket");
    QLocalServer stranger;
    ASSERT_TRUE(stranger.listen(name));
    constexpr qint64 endless = qint64{64} << 20;
    qint64 sent = 0;
    QObject::connect(&stranger, &QLocalServer::newConnection, [&] {
        QLocalSocket* socket = stranger.nextPendingConnection();
        const auto feed = [&, socket] {
            // Each bytesWritten signal calls this again, and a new block is queued only once the
            // previous one has drained. The count therefore runs at most one 64 KiB block ahead of
            // what the socket has passed on, and it stops growing when the reader leaves.
            if (sent >= endless) return socket->disconnectFromServer();
            if (socket->bytesToWrite() > 0) return;
            sent += socket->write(QByteArray(64 * 1024, 'x'));
        };
        QObject::connect(socket, &QLocalSocket::bytesWritten, socket, feed);
        feed();
    });
    EXPECT_FALSE(handOverFromAnotherLaunch(name, {"/tmp/a.lumetra"}));
    // The full 64 MiB would take 1024 blocks, so a smaller count shows that the launch left before
    // the end.
    EXPECT_LT(sent, endless);
}

TEST(SingleInstance, ASocketLeftByACrashIsTakenOver)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("lumetra.socket");
    {
        // An ordinary file is enough here: the path is occupied, yet nobody answers on it. Closing
        // it at the end of the scope leaves it on disk for listen to deal with.
        QFile stale(name);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    SingleInstance instance(name);
    EXPECT_TRUE(instance.listen());
}

} // namespace
} // namespace lumetra
