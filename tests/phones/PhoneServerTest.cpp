#include "PhoneTestSupport.h"

#include "app/output/ShowController.h"
#include "app/output/ShowRules.h"
#include "app/phones/PhonePages.h"
#include "engine/Text.h"
#include "tests/support/Titles.h"
#include "tests/support/WithoutNetworkModule.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QSet>

#include <algorithm>
#include <map>

namespace lumetra::testing {
namespace {

const QByteArray opening = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                           "Connection: keep-alive\r\n\r\nretry: 2000\n\n";
// The beat of a spectators' stream at the usual period.
const QByteArray phoneBeat = "event: beat\ndata: 15000\n\n";

using PhoneServerRoutes = PhoneServerFixture;

TEST_F(PhoneServerRoutes, AnswerEveryRouteWithExactBytes)
{
    startServer();
    const QByteArray key = server->remoteKey().toUtf8();
    const QByteArray notFound = plain("404 Not Found", "Not found");
    const QByteArray forbidden = plain("403 Forbidden", "Forbidden");
    const QByteArray unknown = plain("400 Bad Request", "Unknown command");
    const QByteArray notInShow = plain("409 Conflict", "Not in Show");
    const QByteArray badMark = plain("400 Bad Request", "Bad mark");
    const QByteArray noOwnerState =
        R"({"show":false,"live":[],"next":[],"blackout":false,"total":0,"canGoBack":false,"rows":[],"revision":1})";
    struct Case {
        QByteArray method, target, answer;
    };
    const Case cases[] = {
        {"GET", "/", plain("200 OK", spectatorPage(), "text/html; charset=utf-8")},
        {"GET", "/index.html?lang=it", plain("200 OK", spectatorPage(), "text/html; charset=utf-8")},
        {"POST", "/", plain("405 Method Not Allowed", "")},
        {"HEAD", "/events", plain("405 Method Not Allowed", "")},
        {"GET", "/favicon.ico", notFound},
        {"GET", "/remote", plain("200 OK", remotePage(), "text/html; charset=utf-8")},
        {"GET", "/remote/?k=wrong", plain("200 OK", remotePage(), "text/html; charset=utf-8")},
        {"POST", "/remote", notFound},
        {"GET", "/remote/state", forbidden},
        {"GET", "/remote/state?k=", forbidden},
        {"GET", "/remote/state?k=" + key.left(15), forbidden},
        // One character off (a random key may itself end in x).
        {"GET", "/remote/state?k=" + key.left(15) + (key.endsWith('x') ? "y" : "x"), forbidden},
        {"GET", "/remote/state?k=" + key, plain("200 OK", noOwnerState, "application/json")},
        // The query is decoded before the comparison.
        {"GET", "/remote/state?k=%" + QByteArray::number(key[0], 16) + key.mid(1), plain("200 OK", noOwnerState, "application/json")},
        {"POST", "/remote/state?k=" + key, notFound},
        {"GET", "/remoteX?k=" + key, notFound},
        {"GET", "/remoteX", forbidden},
        {"POST", "/remote/command?k=" + key, unknown},
        {"POST", "/remote/command?c=GO&k=" + key, unknown},
        {"POST", "/remote/command?c=pause&k=" + key, unknown},
        {"POST", "/remote/command?c=go&k=" + key, notInShow},
        {"POST", "/remote/command?c=go&r=1&t=0&k=" + key, notInShow},
        {"POST", "/remote/command?c=go&r=one&k=" + key, badMark},
        {"POST", "/remote/command?c=go&t=&k=" + key, badMark},
        {"POST", "/remote/command?c=go", forbidden},
        {"GET", "/remote/command?c=go&k=" + key, notFound},
    };
    for (const Case& c : cases)
        EXPECT_EQ(request(c.method + " " + c.target + " HTTP/1.1\r\nHost: phone\r\n\r\n"), c.answer) << c.method.constData() << " " << c.target.constData();
}

TEST_F(PhoneServerRoutes, ServicesThatAreOffAnswerNotFound)
{
    startServer(false, true);
    EXPECT_EQ(get("/"), plain("404 Not Found", "Not found"));
    EXPECT_EQ(request("POST / HTTP/1.1\r\n\r\n"), plain("404 Not Found", "Not found"));
    server->setRemoteEnabled(false);
    EXPECT_FALSE(server->isListening());
    server->setPhonesEnabled(true);
    EXPECT_EQ(get("/remote/state?k=" + server->remoteKey().toUtf8()), plain("404 Not Found", "Not found"));
    EXPECT_EQ(get("/remote"), plain("404 Not Found", "Not found"));
}

TEST_F(PhoneServerRoutes, UnreadableRequestsAreClosedWithoutAnAnswer)
{
    startServer();
    for (const QByteArray& head : {QByteArray("GET events HTTP/1.1\r\n\r\n"), QByteArray("GET\r\n\r\n"),
                                   QByteArray("\r\n\r\n"), QByteArray("GET /\xff\xfe HTTP/1.1\r\n\r\n"),
                                   QByteArray("GET /caf\xc3 HTTP/1.1\r\n\r\n")})
        EXPECT_EQ(request(head), QByteArray()) << head.toHex().constData();
}

TEST_F(PhoneServerRoutes, CommandReachesTheOwnerInShowOnceBeforeTheAnswer)
{
    startServer();
    ShowController owner;
    ShowController other;
    output.setOwner(&owner);
    std::vector<RemoteCommand> received;
    int otherReceived = 0;
    QObject::connect(&owner, &ShowController::remoteCommand, [&](RemoteCommand c) { received.push_back(c); });
    QObject::connect(&other, &ShowController::remoteCommand, [&](RemoteCommand) { ++otherReceived; });
    other.setEditing(false);
    const QByteArray key = server->remoteKey().toUtf8();

    EXPECT_EQ(request("POST /remote/command?c=go&k=" + key + " HTTP/1.1\r\n\r\n"), plain("409 Conflict", "Not in Show"));
    EXPECT_TRUE(received.empty());
    owner.setEditing(false);
    for (const char* raw : {"go", "previous", "next", "live", "blackout"})
        EXPECT_EQ(request("POST /remote/command?k=" + key + "&c=" + raw + " HTTP/1.1\r\n\r\n"), plain("204 No Content", ""));
    const std::vector<RemoteCommand> all(allRemoteCommands.begin(), allRemoteCommands.end());
    EXPECT_EQ(received, all);
    EXPECT_EQ(otherReceived, 0);
    output.setOwner(nullptr);
    EXPECT_EQ(request("POST /remote/command?c=go&k=" + key + " HTTP/1.1\r\n\r\n"), plain("409 Conflict", "Not in Show"));
}

TEST_F(PhoneServerRoutes, BodyAfterTheHeadIsNeverBuffered)
{
    startServer();
    Client client(port());
    client.send("POST / HTTP/1.1\r\nContent-Length: 200000\r\n\r\n" + QByteArray(200000, 'x'));
    EXPECT_EQ(client.answer(), plain("405 Method Not Allowed", ""));
}

using PhoneServerStreams = PhoneServerFixture;

TEST_F(PhoneServerStreams, EventStreamsOpenCountAndCloseWithThePhone)
{
    startServer();
    Client phone(port());
    phone.send("GET /events HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(phone.waitForBytes("\n\n" + QByteArray("data: ")));
    ASSERT_TRUE(phone.waitForBytes(R"({"lines":[],"texts":{},"languages":[],"projected":""})" "\n\n"));
    ASSERT_TRUE(phone.waitForBytes(phoneBeat));
    EXPECT_EQ(phone.received(), opening + "data: " + phoneTitleJSON(PhoneTitle{}).c_str() + "\n\n" + phoneBeat);
    EXPECT_EQ(server->phoneCount(), 1);

    Client remote(port());
    remote.send("GET /remote/events?k=" + server->remoteKey().toUtf8() + " HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(remote.waitForBytes("\"rows\":[],\"revision\":1}\n\nevent: beat\ndata: 15000 "));
    EXPECT_TRUE(remote.received().startsWith(opening + "data: {\"show\":false"));
    EXPECT_EQ(server->remoteCount(), 1);

    // Bytes a phone sends on its stream are read and dropped.
    phone.send(QByteArray(100000, 'z'));
    phone.close();
    EXPECT_TRUE(waitFor([&] { return server->phoneCount() == 0; }));
    EXPECT_EQ(server->remoteCount(), 1);
}

// A beat that the page's script sees, as a stream opens and then every period: the period, and on
// the remote's stream the server's clock in milliseconds, which moves on.
TEST_F(PhoneServerStreams, BeatsReachEveryStream)
{
    limits.keepAlive = std::chrono::milliseconds(50);
    startServer();
    Client phone(port());
    phone.send("GET /events HTTP/1.1\r\n\r\n");
    Client remote(port());
    remote.send("GET /remote/events?k=" + server->remoteKey().toUtf8() + " HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(phone.waitForBytes("}\n\nevent: beat\ndata: 50\n\nevent: beat\ndata: 50\n\n"));
    const QRegularExpression beat(QStringLiteral("event: beat\ndata: 50 (\\d+)\n\n"));
    std::vector<qint64> clocks;
    ASSERT_TRUE(waitFor([&] {
        clocks.clear();
        for (auto it = beat.globalMatch(QString::fromUtf8(remote.received())); it.hasNext();)
            clocks.push_back(it.next().captured(1).toLongLong());
        return clocks.size() >= 3 && clocks.back() > clocks.front();
    }));
    EXPECT_TRUE(std::is_sorted(clocks.begin(), clocks.end()));
    EXPECT_TRUE(remote.received().contains("}\n\nevent: beat\ndata: 50 "));
}

TEST_F(PhoneServerStreams, TurningOneServiceOffClosesItsStreamsOnly)
{
    startServer();
    const quint16 listening = port();
    Client phone(port());
    phone.send("GET /events HTTP/1.1\r\n\r\n");
    Client remote(port());
    remote.send("GET /remote/events?k=" + server->remoteKey().toUtf8() + " HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(waitFor([&] { return server->phoneCount() == 1 && server->remoteCount() == 1; }));

    server->setPhonesEnabled(false);
    EXPECT_EQ(server->phoneCount(), 0);
    EXPECT_TRUE(phone.waitClosed());
    EXPECT_EQ(server->port(), listening);
    EXPECT_EQ(server->remoteCount(), 1);
    EXPECT_FALSE(remote.isClosed());
    EXPECT_FALSE(store->boolean("phones.enabled").value_or(true));

    server->setRemoteEnabled(false);
    EXPECT_FALSE(server->port().has_value());
    EXPECT_EQ(server->remoteCount(), 0);
    EXPECT_TRUE(remote.waitClosed());
}

TEST_F(PhoneServerStreams, NewRemoteKeyClosesRemoteStreamsAndRefusesTheOldKey)
{
    startServer();
    const QByteArray oldKey = server->remoteKey().toUtf8();
    Client phone(port());
    phone.send("GET /events HTTP/1.1\r\n\r\n");
    Client first(port()), second(port());
    first.send("GET /remote/events?k=" + oldKey + " HTTP/1.1\r\n\r\n");
    second.send("GET /remote/events?k=" + oldKey + " HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(waitFor([&] { return server->remoteCount() == 2 && server->phoneCount() == 1; }));

    server->newRemoteKey();
    EXPECT_EQ(server->remoteCount(), 0);
    EXPECT_NE(server->remoteKey().toUtf8(), oldKey);
    EXPECT_EQ(QString::fromStdU16String(store->string("remote.key").value_or(u"")), server->remoteKey());
    EXPECT_TRUE(first.waitClosed());
    EXPECT_TRUE(second.waitClosed());
    EXPECT_EQ(server->phoneCount(), 1);
    EXPECT_EQ(get("/remote/events?k=" + oldKey), plain("403 Forbidden", "Forbidden"));
}

using PhoneServerLimitsTest = PhoneServerFixture;

TEST_F(PhoneServerLimitsTest, HeadMustArriveInTime)
{
    limits.headTimeout = std::chrono::milliseconds(300);
    startServer();
    QElapsedTimer clock;
    clock.start();
    Client silent(port());
    Client partial(port());
    partial.send("GET / HTTP/1.1\r\n");
    EXPECT_EQ(silent.answer(), QByteArray());
    EXPECT_EQ(partial.answer(), QByteArray());
    EXPECT_GE(clock.elapsed(), 250);

    Client late(port());
    waitFor([] { return false; }, 150);
    late.send("GET /favicon.ico HTTP/1.1\r\n\r\n");
    EXPECT_EQ(late.answer(), plain("404 Not Found", "Not found"));
}

TEST_F(PhoneServerLimitsTest, OversizedHeadIsClosedAndAHeadInPiecesIsRead)
{
    startServer();
    Client flood(port());
    flood.send(QByteArray(20000, 'a'));
    EXPECT_EQ(flood.answer(), QByteArray());

    // The terminator in the read that passes 16384 bytes still counts.
    const QByteArray big = "GET /favicon.ico HTTP/1.1\r\nX: " + QByteArray(16380, 'b') + "\r\n\r\n";
    EXPECT_EQ(request(big), plain("404 Not Found", "Not found"));

    Client pieces(port());
    for (char c : QByteArray("GET /favicon.ico HTTP/1.1\r\nHost: p\r\n\r\n")) {
        pieces.send(QByteArray(1, c));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(pieces.answer(), plain("404 Not Found", "Not found"));
}

TEST_F(PhoneServerLimitsTest, PlacesTakenByStreamsRefuseNewcomers)
{
    limits.maxConnections = 4;
    limits.maxPhoneStreams = 3;
    startServer();
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<Client>(port()));
        clients.back()->send("GET /events HTTP/1.1\r\n\r\n");
    }
    ASSERT_TRUE(waitFor([&] { return server->phoneCount() == 3; }));
    // The spectators' share is full: a fourth is told so, and closed.
    EXPECT_EQ(get("/events"), opening + "event: full\ndata: 3\n\n");
    clients.push_back(std::make_unique<Client>(port()));
    clients.back()->send("GET /remote/events?k=" + server->remoteKey().toUtf8() + " HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(waitFor([&] { return server->remoteCount() == 1; }));
    // Every place is a stream: nothing gives way.
    Client extra(port());
    EXPECT_EQ(extra.answer(), QByteArray());

    clients[1]->close();
    ASSERT_TRUE(waitFor([&] { return server->phoneCount() == 2; }));
    EXPECT_EQ(get("/favicon.ico"), plain("404 Not Found", "Not found"));

    server->stop();
    EXPECT_EQ(server->phoneCount(), 0);
    EXPECT_TRUE(waitFor([&] {
        return std::all_of(clients.begin(), clients.end(), [](const auto& c) { return c->isClosed(); });
    }));
}

// A full house and a wave of clients that send half a head and stall: the operator's GO still
// gets its answer at once and moves the show.
TEST_F(PhoneServerLimitsTest, TheRemoteIsNeverLockedOut)
{
    ShowController owner;
    std::vector<TitleItem> titles(3);
    for (size_t i = 0; i < titles.size(); ++i) {
        titles[i].id = Uuid::generate();
        titles[i].lines = {u"Line " + utf16(std::to_string(i))};
    }
    owner.setTitles(titles);
    output.setOwner(&owner);
    owner.setEditing(false);
    QObject::connect(&owner, &ShowController::remoteCommand, [&](RemoteCommand command) {
        if (command == RemoteCommand::go) owner.go(titles[0].id);
    });
    limits.headGrace = limits.headTimeout; // the stalled heads hold their places the whole head time
    startServer();

    std::vector<std::unique_ptr<RawClient>> crowd;
    for (int i = 0; i < 300; ++i)
        crowd.push_back(std::make_unique<RawClient>(port(), "127.0.0.1", "GET /events HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(waitFor([&] { return server->phoneCount() == 300; }, 20000));
    for (int i = 0; i < 50; ++i)
        crowd.push_back(std::make_unique<RawClient>(port(), "127.0.0.1", "GET / HTTP/1.1\r\nHost: "));
    ASSERT_TRUE(waitFor([&] { return server->openConnections() == limits.maxConnections; }));
    waitFor([] { return false; }, 50);

    QElapsedTimer clock;
    clock.start();
    // The remote's request goes with its connection, as a browser's does. It shares the crowd's
    // address, so a connection whose head the sockets have not yet seen when they take it is turned
    // away at once, as the crowd's are, and the page tries again (nothing ran: no head was read).
    const QByteArray command = "POST /remote/command?c=go&k=" + server->remoteKey().toUtf8() + " HTTP/1.1\r\n\r\n";
    std::unique_ptr<RawClient> remote;
    bool closed = false;
    while (!remote || (remote->received().isEmpty() && clock.elapsed() < 800)) {
        if (remote) waitFor([] { return false; }, 10);
        remote = std::make_unique<RawClient>(port(), "127.0.0.1", command);
        closed = false;
        waitFor([&] { return (closed = remote->poll()) || !remote->received().isEmpty(); });
    }
    waitFor([&] { return closed || (closed = remote->poll()); });
    // A remote that had to wait for a place would wait out the heads' timeout (seconds); how fast it
    // answers under load is bench_phones' to show, not a timing a busy test machine can keep.
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(remote->received(), plain("204 No Content", ""));
    EXPECT_EQ(owner.liveID(), titles[0].id);
    EXPECT_EQ(server->phoneCount(), 300);
}

// One address holding idle connections by the hundred keeps only a few once their heads are late,
// and never keeps phones from other addresses out meanwhile.
TEST_F(PhoneServerLimitsTest, OneAddressCannotHoldThePlaces)
{
    // Long enough for the server to take all of them, a few at a time, on a busy machine.
    limits.headGrace = std::chrono::milliseconds(1500);
    limits.headTimeout = std::chrono::seconds(60);
    startServer();
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < limits.maxConnections; ++i) idle.push_back(std::make_unique<RawClient>(port(), "127.0.0.2"));
    ASSERT_TRUE(waitFor([&] { return server->openConnections() == limits.maxConnections; }));

    std::vector<std::unique_ptr<RawClient>> phones;
    for (int i = 0; i < 20; ++i)
        phones.push_back(std::make_unique<RawClient>(port(), "127.0.0.3", "GET /events HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(waitFor([&] { return server->phoneCount() == 20; }));
    EXPECT_TRUE(waitFor([&] { return server->openConnections() == 20 + limits.maxStalledHeadsPerAddress; }))
        << server->openConnections();
    EXPECT_EQ(server->phoneCount(), 20);
}

TEST_F(PhoneServerLimitsTest, AClientThatIsNotHttpIsDroppedAtOnce)
{
    limits.headGrace = std::chrono::seconds(60);
    limits.headTimeout = std::chrono::seconds(60);
    startServer();
    for (const QByteArray& junk : {QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11),
                                   QByteArray(100, 'x'), QByteArray("GET index.html HTTP/1.1\r\n"),
                                   QByteArray("GET /\r\nHost: a\x01b\r\n")}) {
        Client client(port());
        client.send(junk);
        EXPECT_TRUE(client.waitClosed(3000)) << junk.toHex().constData();
        EXPECT_EQ(client.received(), QByteArray());
    }
    EXPECT_EQ(get("/favicon.ico"), plain("404 Not Found", "Not found"));
}

using PhoneServerLifeCycle = PhoneServerFixture;

TEST_F(PhoneServerLifeCycle, TakesTheFirstFreePortOfItsRange)
{
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    limits.firstPort = taken.serverPort();
    startServer();
    ASSERT_TRUE(server->port().has_value());
    EXPECT_GT(*server->port(), taken.serverPort());
    EXPECT_LT(*server->port(), taken.serverPort() + 10);
    EXPECT_FALSE(server->problem().has_value());
}

// The sockets' side is in the network module, loaded on the sockets' thread. Without it the start
// is a problem that says why, the port is let go, no QR code is made, and a start once the module is
// back serves as usual.
TEST_F(PhoneServerLifeCycle, WithoutTheNetworkModuleTheStartIsAProblemThatSaysWhy)
{
    {
        const testing::WithoutNetworkModule missing;
        store->set("phones.enabled", true);
        server = std::make_unique<PhoneServer>(*preferences, output, limits);
        server->start();
        ASSERT_TRUE(waitFor([&] { return server->problem().has_value(); }));
        EXPECT_EQ(server->problem(), "The phone server could not start. " + networkModule::missingMessage());
        EXPECT_FALSE(server->isListening());
        EXPECT_FALSE(PhoneServer::qrCode(QStringLiteral("http://192.168.1.20:8080"), 100));
        RawClient refused(limits.firstPort, "127.0.0.1");
        EXPECT_FALSE(refused.connected());
    }
    server->start();
    ASSERT_TRUE(server->isListening());
    EXPECT_FALSE(server->problem().has_value());
    EXPECT_EQ(get("/favicon.ico"), plain("404 Not Found", "Not found"));
    EXPECT_TRUE(PhoneServer::qrCode(QStringLiteral("http://192.168.1.20:8080"), 100));
}

TEST_F(PhoneServerLifeCycle, NoFreePortIsAProblemThatTheNextStartClears)
{
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    limits.firstPort = taken.serverPort();
    limits.portCount = 1;
    store->set("phones.enabled", true);
    server = std::make_unique<PhoneServer>(*preferences, output, limits);
    server->start();
    EXPECT_FALSE(server->port().has_value());
    EXPECT_EQ(server->problem(), QStringLiteral("The phone server could not start: no free port."));
    EXPECT_FALSE(server->phoneURL().has_value());

    taken.close();
    server->start();
    EXPECT_EQ(server->port(), limits.firstPort);
    EXPECT_FALSE(server->problem().has_value());
    server->start(); // a second start changes nothing
    EXPECT_EQ(server->port(), limits.firstPort);
    server->stop();
    server->stop();
    EXPECT_FALSE(server->port().has_value());
}

// A first launch makes the remote's key and keeps it, but writes it once the event loop runs, not
// while the first window is still being made; the next launch reads the same key.
TEST_F(PhoneServerRoutes, AFirstLaunchKeepsItsNewRemoteKeyOnceTheEventLoopRuns)
{
    server = std::make_unique<PhoneServer>(*preferences, output, limits);
    const QString key = server->remoteKey();
    ASSERT_EQ(key.size(), 16);
    EXPECT_EQ(Preferences(dir.filePath("preferences.json").toStdString()).string("remote.key"), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(Preferences(dir.filePath("preferences.json").toStdString()).string("remote.key"), key.toStdU16String());
    server.reset();
    server = std::make_unique<PhoneServer>(*preferences, output, limits);
    EXPECT_EQ(server->remoteKey(), key);
    // A key made anew before the first write is the one kept.
    store->remove("remote.key");
    server = std::make_unique<PhoneServer>(*preferences, output, limits);
    server->newRemoteKey();
    const QString renewed = server->remoteKey();
    QCoreApplication::processEvents();
    EXPECT_EQ(store->string("remote.key"), renewed.toStdU16String());
}

TEST(PhoneRemoteKey, UniformOverItsAlphabet)
{
    const QString alphabet = QStringLiteral("23456789abcdefghjkmnpqrstuvwxyz");
    std::map<QChar, int> seen;
    QSet<QString> keys;
    for (int i = 0; i < 10000; ++i) {
        const QString key = PhoneServer::makeRemoteKey();
        ASSERT_EQ(key.size(), 16);
        keys.insert(key);
        for (QChar c : key) ++seen[c];
    }
    EXPECT_EQ(keys.size(), 10000);
    EXPECT_EQ(seen.size(), static_cast<size_t>(alphabet.size()));
    for (const auto& [c, count] : seen) {
        EXPECT_TRUE(alphabet.contains(c)) << int(c.unicode());
        // 160000 draws: about 5161 each; a bias of one extra slot in 31 would show far beyond this.
        EXPECT_NEAR(count, 160000 / 31, 400) << int(c.unicode());
    }
}

} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace {

// A phone that stops reading (asleep, or hostile) is dropped once its unsent data passes the
// bound; the others keep their stream.
TEST_F(PhoneServerLimitsTest, APhoneThatStopsReadingIsDropped)
{
    limits.keepAlive = std::chrono::milliseconds(1);
    limits.maxUnsentBytes = 4096;
    limits.socketSendBuffer = 4096;
    startServer();
    const int sleeper = ::socket(AF_INET, SOCK_STREAM, 0);
    const int small = 1024;
    ::setsockopt(sleeper, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(sleeper, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const char request[] = "GET /events HTTP/1.1\r\n\r\n";
    ASSERT_EQ(::send(sleeper, request, sizeof request - 1, 0), static_cast<ssize_t>(sizeof request - 1));
    Client awake(port());
    awake.send(request);
    ASSERT_TRUE(waitFor([&] { return server->phoneCount() == 2; }));
    EXPECT_TRUE(waitFor([&] { return server->phoneCount() == 1; }, 20000));
    EXPECT_FALSE(awake.isClosed());
    ::close(sleeper);
}

} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace {

// Events of records, not beats.
int events(const QByteArray& received) { return static_cast<int>(received.count("data: {")); }

// Events go out when a record differs from the last one sent, and only then.
TEST_F(PhoneServerStreams, EventsOnlyForRecordsThatChanged)
{
    ShowController owner;
    std::vector<TitleItem> titles(60);
    for (size_t i = 0; i < titles.size(); ++i) {
        titles[i].id = Uuid::generate();
        titles[i].lines = {u"Line " + utf16(std::to_string(i))};
    }
    owner.setTitles(titles);
    output.setOwner(&owner);
    owner.setEditing(false);
    startServer();
    Client phone(port());
    phone.send("GET /events HTTP/1.1\r\n\r\n");
    Client remote(port());
    remote.send("GET /remote/events?k=" + server->remoteKey().toUtf8() + " HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(waitFor([&] { return events(phone.received()) == 1 && events(remote.received()) == 1; }));

    owner.go(titles[0].id);
    EXPECT_TRUE(waitFor([&] { return events(phone.received()) == 2 && events(remote.received()) == 2; }));
    EXPECT_TRUE(phone.received().endsWith(QByteArray(titleEvent(makePhoneTitle(&owner, false)).c_str())));

    // The playhead changes the remote's state only.
    owner.setPlayheadID(titles[3].id);
    EXPECT_TRUE(waitFor([&] { return events(remote.received()) == 3; }));
    // A title far outside the rows, neither live nor next, changes nothing sent.
    titles[50].lines = {u"Changed"};
    owner.setTitles(titles);
    // The separate playhead preference is watched: without it, the next title is the one after
    // the live title.
    preferences->set("show.separatePlayhead", false);
    EXPECT_TRUE(waitFor([&] { return events(remote.received()) == 4; }));
    waitFor([] { return false; }, 100);
    EXPECT_EQ(events(phone.received()), 2);
    EXPECT_EQ(events(remote.received()), 4);
    output.setOwner(nullptr);
    EXPECT_TRUE(waitFor([&] { return events(phone.received()) == 3 && events(remote.received()) == 5; }))
        << events(phone.received()) << " " << events(remote.received());
}

// "output.inEdit" is watched: in Edit, turning it on sends the phones the playhead's title.
TEST_F(PhoneServerStreams, ShowingTheTitleInEditReachesThePhones)
{
    ShowController owner;
    const std::vector<TitleItem> titles{title({u"First."}), title({u"Second."})};
    owner.setTitles(titles);
    owner.setPlayheadID(titles[1].id);
    output.setOwner(&owner);
    startServer();
    Client phone(port());
    phone.send("GET /events HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(waitFor([&] { return events(phone.received()) == 1; }));

    preferences->set("titles.fontSize", 40);
    preferences->set("output.inEdit", true);
    ASSERT_TRUE(waitFor([&] { return events(phone.received()) == 2; }));
    EXPECT_TRUE(phone.received().endsWith(QByteArray(titleEvent(makePhoneTitle(&owner, true)).c_str())));
    EXPECT_EQ(makePhoneTitle(&owner, true).lines, TitleLines{u"Second."});
    output.setOwner(nullptr);
}

} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace {

// The operator's window is busy for a while (here the handling of a remote's GO): phones are still
// served meanwhile from what was on air, and the remote is answered once the show has moved.
TEST_F(PhoneServerStreams, PhonesAreServedWhileTheWindowIsBusy)
{
    ShowController owner;
    const std::vector<TitleItem> titles{title({u"First."}), title({u"Second."})};
    owner.setTitles(titles);
    output.setOwner(&owner);
    owner.setEditing(false);
    owner.go(titles[0].id);
    startServer();
    const QByteArray key = server->remoteKey().toUtf8();
    const QByteArray onAir = opening + titleEvent(server->currentTitle()).c_str() + phoneBeat;
    const QByteArray stateOnAir = plain(
        "200 OK", QByteArray::fromStdString(remoteStateJSON(server->currentRemoteState(), server->remoteStateRevision())),
        "application/json");

    RawClient remote(port(), "127.0.0.1", "POST /remote/command?c=go&k=" + key + " HTTP/1.1\r\n\r\n");
    std::unique_ptr<RawClient> phone;
    QByteArray stateWhileBusy;
    QByteArray remoteWhileBusy;
    int commands = 0;
    QObject::connect(&owner, &ShowController::remoteCommand, [&](RemoteCommand) {
        ++commands;
        // Holds the window's thread until both answers are in, three seconds at most.
        phone = std::make_unique<RawClient>(port(), "127.0.0.1", "GET /events HTTP/1.1\r\n\r\n");
        RawClient state(port(), "127.0.0.1", "GET /remote/state?k=" + key + " HTTP/1.1\r\n\r\n");
        QElapsedTimer clock;
        clock.start();
        bool stateClosed = false;
        while (clock.elapsed() < 3000 && !(stateClosed && phone->received().size() >= onAir.size())) {
            phone->poll();
            stateClosed = state.poll();
            ::usleep(5000);
        }
        stateWhileBusy = state.received();
        remote.poll();
        remoteWhileBusy = remote.received();
        owner.go(titles[1].id);
    });

    ASSERT_TRUE(waitFor([&] { return remote.poll(); }));
    EXPECT_EQ(commands, 1);
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->received(), onAir);
    EXPECT_EQ(stateWhileBusy, stateOnAir);
    EXPECT_EQ(remoteWhileBusy, QByteArray());
    EXPECT_EQ(remote.received(), plain("204 No Content", ""));
    EXPECT_EQ(owner.liveID(), titles[1].id);
    EXPECT_TRUE(waitFor([&] {
        phone->poll();
        return phone->received().endsWith(QByteArray(titleEvent(server->currentTitle()).c_str()))
               && phone->received().contains("Second.");
    }));
}


// A count the sockets' thread reported just before a service was switched off arrives afterwards:
// it must not bring back streams that are already closed.
TEST_F(PhoneServerStreams, ACountFromBeforeASwitchIsNeverShown)
{
    startServer();
    std::vector<int> shown;
    QObject::connect(server.get(), &PhoneServer::phoneCountChanged, [&] { shown.push_back(server->phoneCount()); });
    RawClient phone(port(), "127.0.0.1", "GET /events HTTP/1.1\r\n\r\n");
    // The stream is open (and counted on the other side) while this thread has read no report yet.
    QElapsedTimer clock;
    clock.start();
    while (!phone.received().contains("data: ") && clock.elapsed() < 3000) {
        phone.poll();
        ::usleep(1000);
    }
    ASSERT_TRUE(phone.received().contains("data: "));
    server->setPhonesEnabled(false);
    EXPECT_EQ(server->phoneCount(), 0);
    EXPECT_TRUE(waitFor([&] { return phone.poll(); }));
    waitFor([] { return false; }, 100);
    EXPECT_EQ(server->phoneCount(), 0);
    EXPECT_EQ(shown, std::vector<int>());
}

// A command still on its way to the show when the remote is switched off or its key replaced is
// not run, and is answered as its request would be now.
TEST_F(PhoneServerRoutes, ACommandThatCrossesASwitchIsNotRun)
{
    struct Case {
        const char* name;
        std::function<void(PhoneServer&)> change;
        QByteArray answer;
    };
    const Case cases[] = {
        {"remote off", [](PhoneServer& s) { s.setRemoteEnabled(false); }, plain("404 Not Found", "Not found")},
        {"new key", [](PhoneServer& s) { s.newRemoteKey(); }, plain("403 Forbidden", "Forbidden")},
    };
    for (const Case& c : cases) {
        ShowController owner;
        output.setOwner(&owner);
        owner.setEditing(false);
        int commands = 0;
        QObject::connect(&owner, &ShowController::remoteCommand, [&](RemoteCommand) { ++commands; });
        startServer();
        RawClient remote(port(), "127.0.0.1", "POST /remote/command?c=go&k=" + server->remoteKey().toUtf8() + " HTTP/1.1\r\n\r\n");
        // The sockets' thread takes the request and hands the command over while this thread is
        // not reading its events.
        ::usleep(300000);
        c.change(*server);
        EXPECT_TRUE(waitFor([&] { return remote.poll(); })) << c.name;
        EXPECT_EQ(remote.received(), c.answer) << c.name;
        EXPECT_EQ(commands, 0) << c.name;
        server.reset();
        output.setOwner(nullptr);
    }
}

} // namespace
} // namespace lumetra::testing

namespace lumetra::testing {
namespace {

// A marked command runs only against the state its page last had, and only soon after its tap;
// its answer brings the state it made, so the page's next tap is marked right. A command without
// a mark runs as it comes.
TEST_F(PhoneServerRoutes, MarkedCommandsRunOnlyWhileTheirStateAndTimeHold)
{
    ShowController owner;
    const std::vector<TitleItem> titles{title({u"First."}), title({u"Second."}), title({u"Third."})};
    owner.setTitles(titles);
    output.setOwner(&owner);
    owner.setEditing(false);
    ShowRules rules(owner, ShowRules::Playhead{[&] { return owner.playheadID(); },
                                               [&](std::optional<Uuid> id) { owner.setPlayheadID(id); }},
                    true);
    int commands = 0;
    QObject::connect(&owner, &ShowController::remoteCommand, [&](RemoteCommand command) {
        ++commands;
        rules.handleRemoteCommand(command);
    });
    startServer();
    const QByteArray key = server->remoteKey().toUtf8();

    // The server's clock as a page reckons it: from the beat its stream opened with.
    Client stream(port());
    stream.send("GET /remote/events?k=" + key + " HTTP/1.1\r\n\r\n");
    const QRegularExpression beat(QStringLiteral("event: beat\ndata: 15000 (\\d+)\n\n"));
    ASSERT_TRUE(waitFor([&] { return beat.match(QString::fromUtf8(stream.received())).hasMatch(); }));
    QElapsedTimer heard;
    heard.start();
    const qint64 beatClock = beat.match(QString::fromUtf8(stream.received())).captured(1).toLongLong();
    const auto now = [&] { return beatClock + heard.elapsed(); };
    const auto command = [&](const char* raw, const QByteArray& mark) {
        return request("POST /remote/command?c=" + QByteArray(raw) + "&k=" + key + mark + " HTTP/1.1\r\n\r\n");
    };
    const auto n = [](qint64 value) { return QByteArray::number(value); };
    const auto stateNow = [&] {
        return plain("200 OK",
                     QByteArray::fromStdString(remoteStateJSON(server->currentRemoteState(), server->remoteStateRevision())),
                     "application/json");
    };

    const quint64 seen = server->remoteStateRevision();
    const QByteArray first = command("go", "&r=" + n(seen) + "&t=" + n(now()));
    EXPECT_EQ(first, stateNow());
    EXPECT_EQ(owner.liveID(), titles[0].id);
    EXPECT_EQ(server->remoteStateRevision(), seen + 1);
    // The next tap, marked with what that answer brought.
    const QByteArray second = command("go", "&r=" + n(seen + 1) + "&t=" + n(now()));
    EXPECT_EQ(second, stateNow());
    EXPECT_EQ(owner.liveID(), titles[1].id);

    // The operator's own GO on the keyboard moves the show; a tap against the state before is not
    // run, however fresh: it would skip a title.
    const quint64 before = server->remoteStateRevision();
    rules.go();
    EXPECT_EQ(command("go", "&r=" + n(before) + "&t=" + n(now())), plain("409 Conflict", "Show has moved on"));
    EXPECT_EQ(owner.liveID(), titles[2].id);
    // A tap further back than the server waits for, or ahead of its clock: not run either.
    const qint64 window = limits.commandWindow.count();
    waitFor([&] { return now() > window + 1000; }, 10000); // a clock that has run that long
    for (qint64 tapped : {now() - window - 500, now() + window + 60000})
        EXPECT_EQ(command("previous", "&r=" + n(server->remoteStateRevision()) + "&t=" + n(tapped)),
                  plain("409 Conflict", "Too late"))
            << tapped;
    EXPECT_EQ(commands, 2);

    EXPECT_EQ(command("previous", ""), plain("204 No Content", ""));
    EXPECT_EQ(commands, 3);
    output.setOwner(nullptr);
}

// Once the spectators' places are full, an address holding more than its fair share gives way,
// oldest first, to newcomers from addresses holding at least two fewer; no one else does.
TEST_F(PhoneServerLimitsTest, OneAddressCannotKeepTheHouse)
{
    limits.maxPhoneStreams = 10;
    limits.maxConnections = 30;
    limits.fairShare = 4;
    startServer();
    const QByteArray events = "GET /events HTTP/1.1\r\n\r\n";
    const QByteArray full = opening + "event: full\ndata: 10\n\n";
    const auto streaming = [](RawClient& client) {
        return waitFor([&] {
            client.poll();
            return client.received().contains("data: ");
        });
    };
    const auto closed = [](RawClient& client) { return waitFor([&] { return client.poll(); }); };
    const auto openAmong = [](std::vector<std::unique_ptr<RawClient>>& clients) {
        return std::count_if(clients.begin(), clients.end(), [](auto& c) { return !c->poll(); });
    };
    std::vector<std::unique_ptr<RawClient>> a, b, c;
    for (int i = 0; i < 10; ++i) {
        a.push_back(std::make_unique<RawClient>(port(), "127.0.0.2", events));
        ASSERT_TRUE(streaming(*a.back())) << i;
    }
    for (int i = 0; i < 5; ++i) {
        b.push_back(std::make_unique<RawClient>(port(), "127.0.0.3", events));
        EXPECT_TRUE(streaming(*b.back())) << i;
        EXPECT_TRUE(closed(*a[static_cast<size_t>(i)])) << i;
    }
    EXPECT_EQ(openAmong(a), 5);
    // Five each: neither gives way to the other.
    for (const char* from : {"127.0.0.3", "127.0.0.2"}) {
        RawClient newcomer(port(), from, events);
        EXPECT_TRUE(closed(newcomer)) << from;
        EXPECT_EQ(newcomer.received(), full) << from;
    }
    // A third address takes places until no address holds more than its share.
    for (int i = 0; i < 2; ++i) {
        c.push_back(std::make_unique<RawClient>(port(), "127.0.0.4", events));
        EXPECT_TRUE(streaming(*c.back())) << i;
    }
    RawClient third(port(), "127.0.0.4", events);
    EXPECT_TRUE(closed(third));
    EXPECT_EQ(third.received(), full);
    EXPECT_TRUE(waitFor([&] { return openAmong(a) == 4 && openAmong(b) == 4; }));
    EXPECT_EQ(server->phoneCount(), 10);
}

} // namespace
} // namespace lumetra::testing
