/*
 * Drives a PhoneServer over loopback TCP from inside a test. SetUp prepares the preferences and
 * limits, startServer stores the two service switches, builds the server and starts it, and
 * request sends bytes through a Client and hands back the reply. Waiting runs the Qt event loop of
 * the test's thread, so sockets and timers living there keep working while a test waits. RawClient
 * stands outside that loop and has to be polled by hand. A reply counts as complete when the
 * server closes the connection, so request suits exchanges that end in a close.
 */
#pragma once

// A phone server of its own for each test, on 127.0.0.1 and a free port range, with scratch
// preferences, and raw TCP clients that record every byte the server sends.

#include "app/output/OutputManager.h"
#include "app/phones/PhoneServer.h"
#include "app/platform/Preferences.h"
#include "app/platform/QtPreferences.h"
#include "tests/support/OutputFakes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace lumetra::testing {

// The condition is checked before the first pass, so one that already holds returns without
// handling an event. It is called once more after the loop, and that last call is the result, so
// it must bear being called repeatedly.
inline bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// A port that nothing listens on now; the ten after it are usually free too.
inline quint16 freePort()
{
    // Port 0 lets the system choose. The probe closes on return, which frees the port but does not
    // reserve it, so another process can still take it first.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class Client {
public:
    explicit Client(quint16 port)
    {
        QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { received_ += socket_.readAll(); });
        QObject::connect(&socket_, &QTcpSocket::disconnected, [this] { closed_ = true; });
        // A close by the server is reported here as RemoteHostClosedError, so what is still
        // buffered is taken before closed_ ends the waits. A refused connection also ends up as
        // closed.
        QObject::connect(&socket_, &QTcpSocket::errorOccurred, [this](QAbstractSocket::SocketError) {
            received_ += socket_.readAll();
            closed_ = true;
        });
        socket_.connectToHost(QHostAddress::LocalHost, port);
    }
    bool connected()
    {
        return waitFor([this] { return socket_.state() == QAbstractSocket::ConnectedState || closed_; }) && !closed_;
    }
    // Bytes written while the socket is still connecting are buffered and go out afterwards, so
    // request need not wait for the connection.
    void send(const QByteArray& bytes) { socket_.write(bytes); }
    // Everything until the server closes the connection.
    QByteArray answer()
    {
        EXPECT_TRUE(waitFor([this] { return closed_; })) << "the server did not close the connection";
        return received_;
    }
    bool waitForBytes(const QByteArray& part) { return waitFor([&] { return received_.contains(part); }); }
    bool waitClosed(int ms = 5000) { return waitFor([this] { return closed_; }, ms); }
    const QByteArray& received() const { return received_; }
    bool isClosed() const { return closed_; }
    void close() { socket_.abort(); }

private:
    QTcpSocket socket_;
    QByteArray received_;
    bool closed_ = false;
};

// A plain socket from a chosen loopback address, for crowds that Qt clients would make slow; the
// test's event loop never touches it.
class RawClient {
public:
    RawClient(quint16 port, const char* from, const QByteArray& bytes = {})
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The kernel completes a loopback connection to a listening socket by itself, so this
        // blocking call returns even while the server's event loop stands still.
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        if (!bytes.isEmpty()) ::send(fd_, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL);
    }
    ~RawClient() { ::close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }
    // Takes what has arrived; true once the server has closed the connection.
    bool poll()
    {
        char chunk[4096];
        // Reads until nothing is left: 10000 waiting bytes come as 4096, 4096 and 1808, then recv
        // gives EAGAIN while the connection is open or 0 after an orderly close.
        for (;;) {
            const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
            if (got > 0) received_.append(chunk, static_cast<qsizetype>(got));
            else if (got == 0 || errno != EAGAIN) return closed_ = true;
            else return closed_;
        }
    }
    const QByteArray& received() const { return received_; }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
    QByteArray received_;
};

// The members are declared in the order they build on each other, from the folder to the server,
// so destruction takes the users before what they use.
class PhoneServerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<Preferences>(dir.filePath("preferences.json").toStdString());
        preferences = std::make_unique<QtPreferences>(*store);
        limits.address = INADDR_LOOPBACK;
        limits.firstPort = freePort();
    }
    void TearDown() override
    {
        server.reset();
        output.setOwner(nullptr);
    }
    // A server with both services on, listening.
    PhoneServer& startServer(bool phones = true, bool remote = true)
    {
        store->set("phones.enabled", phones);
        store->set("remote.enabled", remote);
        server = std::make_unique<PhoneServer>(*preferences, output, limits);
        server->start();
        EXPECT_TRUE(server->port().has_value());
        return *server;
    }
    quint16 port() const { return server->port().value_or(0); }
    QByteArray request(const QByteArray& bytes)
    {
        Client client(port());
        client.send(bytes);
        return client.answer();
    }
    QByteArray get(const QByteArray& target) { return request("GET " + target + " HTTP/1.1\r\nHost: phone\r\n\r\n"); }

    QTemporaryDir dir;
    std::unique_ptr<Preferences> store;
    std::unique_ptr<QtPreferences> preferences;
    OutputRig rig;
    OutputManager& output = *rig.manager;
    PhoneServerLimits limits;
    std::unique_ptr<PhoneServer> server;
};

inline QByteArray plain(const QByteArray& status, const QByteArray& body, const QByteArray& type = "text/plain")
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
}

} // namespace lumetra::testing
