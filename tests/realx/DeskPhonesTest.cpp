#include "tests/realx/DeskShow.h"

#include "app/phones/PhoneServer.h"
#include "app/platform/QtPreferences.h"
#include "tests/support/WithoutNetworkModule.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// The phone server's sockets come with the network module, which loads on their own thread when a
// show starts the server: GO acts at once whether the module is loading, loaded or missing, and a
// missing one is a problem the phone server states.

namespace lumetra::testing {
namespace {

quint16 freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// The phone server's whole answer to one request, read from this thread (the server's sockets are
// on their own); empty when nothing answers within five seconds.
QByteArray ask(quint16 port, const QByteArray& request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0
        && ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
        pollfd entry{fd, POLLIN, 0};
        char chunk[4096];
        while (::poll(&entry, 1, 5000) > 0) {
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got <= 0) break;
            answer.append(chunk, got);
        }
    }
    ::close(fd);
    return answer;
}

class DeskPhones : public DeskShowFixture {
protected:
    // The show's window over a phone server of the test's own on 127.0.0.1, phones on: entering
    // Show starts it.
    DocumentWindow* openShowWithPhones()
    {
        store = std::make_unique<Preferences>(dir.filePath("phones.json").toStdString());
        store->set("phones.enabled", true);
        preferences = std::make_unique<QtPreferences>(*store);
        PhoneServerLimits limits;
        limits.address = INADDR_LOOPBACK;
        limits.firstPort = freeLoopbackPort();
        limits.portCount = 1;
        phones = std::make_unique<PhoneServer>(*preferences, output(), limits);
        const WindowServices& shared = services.window();
        return openShow(60, false, {},
                        WindowServices{shared.output, *phones, shared.preferences, shared.translator,
                                       shared.translationSetup, shared.translationClient, shared.translationKeys,
                                       shared.updates, shared.profiles, shared.spelling});
    }
    void TearDown() override
    {
        app.reset();
        phones.reset();
    }

    // Space twice: each press takes the next title live at once.
    void expectGoActsAtOnce()
    {
        Counts& seen = count();
        realX().press("space");
        EXPECT_EQ(liveIndex(), 0u);
        realX().press("space");
        EXPECT_EQ(liveIndex(), 1u);
        EXPECT_EQ(seen.live, 2);
    }

    std::unique_ptr<Preferences> store;
    std::unique_ptr<QtPreferences> preferences;
    std::unique_ptr<PhoneServer> phones;
};

TEST_F(DeskPhones, GoActsAtOnceWhileTheServerStartsAndPhonesAreServed)
{
    ASSERT_NE(openShowWithPhones(), nullptr);
    ASSERT_TRUE(phones->isListening()) << "entering Show started the server";
    expectGoActsAtOnce();
    const QByteArray answer = ask(*phones->port(), "GET /favicon.ico HTTP/1.1\r\nHost: phone\r\n\r\n");
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 404 Not Found")) << answer.constData();
    EXPECT_FALSE(phones->problem().has_value());
}

TEST_F(DeskPhones, WithoutTheNetworkModuleTheShowRunsAndThePhoneServerSaysWhy)
{
    const WithoutNetworkModule missing;
    ASSERT_NE(openShowWithPhones(), nullptr);
    expectGoActsAtOnce();
    ASSERT_TRUE(waitUntil([&] { return phones->problem().has_value(); }, 5000));
    EXPECT_EQ(phones->problem(), "The phone server could not start. " + networkModule::missingMessage());
    EXPECT_FALSE(phones->isListening());
    realX().press("space");
    EXPECT_EQ(liveIndex(), 2u) << "the show runs on";
}

} // namespace
} // namespace lumetra::testing
