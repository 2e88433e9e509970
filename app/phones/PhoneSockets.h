#pragma once

// The phone server's socket side. It lives on a thread of its own, so that hundreds of phones,
// some asleep and some hostile, never hold up the operator's window: it accepts, reads heads,
// routes them, writes the events and enforces every limit and deadline. It never sees the show:
// the window's side hands it what to send as immutable values, and a remote's command goes back
// to the window's side and waits for its verdict without holding up any other client.

#include "app/phones/PhonePlaces.h"
#include "app/phones/PhoneRequests.h"
#include "app/phones/PhoneServer.h"
#include "app/phones/PhoneSocketSide.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QSocketNotifier;
class QTcpSocket;

namespace lumetra {

class PhoneSockets : public PhoneSocketSide {
    Q_OBJECT
public:
    using Hooks = PhoneSocketHooks;

    // `epoch` is the zero of the clock the remote's beats carry and its commands are marked with.
    PhoneSockets(PhoneServerLimits limits, PhoneSocketFigures& figures, Hooks hooks,
                 std::chrono::steady_clock::time_point epoch);
    ~PhoneSockets() override;

    // Each of these runs on the socket thread; `order` is the number of the window's order that
    // asked for it, published once carried out.
    void listen(qintptr descriptor, quint64 order) override;
    void stop(quint64 order) override;
    void setServices(PhoneServices services) override;
    void closeStreams(Stream stream, quint64 order) override;
    // The records to send from now on; the events that changed go out to their streams.
    void publish(std::shared_ptr<const PhoneBroadcast> broadcast, bool titleChanged, bool remoteChanged) override;
    // The window's verdict on a remote command, which its answer tells.
    void commandDecided(quint64 ticket, CommandVerdict verdict) override;

private:
    enum class Stage { pending, deciding, phone, remote, closing };
    struct Connection {
        Stage stage = Stage::pending;
        RequestHead head;
        QTimer* deadline = nullptr; // owned by the socket
        PeerAddress peer;
        quint64 order = 0;          // of acceptance: the oldest gives its place up first
        bool stalled = false;       // its head is late
        std::string request;        // a command's head, kept while the show decides
        bool marked = false;        // a command that carries what it was issued against
    };

    void acceptSome();
    void accept(int descriptor);
    void readable(QTcpSocket* socket);
    void receiveHead(QTcpSocket* socket, Connection& connection);
    void deadlinePassed(QTcpSocket* socket);
    bool evictOne();
    bool makeRoomForHead(int descriptor, const PeerAddress& peer);
    // The descriptor's first bytes already hold a whole request head.
    bool headArrived(int descriptor) const;
    bool makeRoomFor(const PeerAddress& newcomer);
    // Moves a connection to another stage, keeping the indexes by stage and address.
    void enter(QTcpSocket* socket, Connection& connection, Stage stage);
    void leave(Connection& connection);
    // The heartbeat of a stream: an event its page sees, naming the period and, for the remote,
    // the server's clock.
    QByteArray beat(Stage stage) const;
    void route(QTcpSocket* socket, Connection& connection, std::string_view head);
    void respond(QTcpSocket* socket, const QByteArray& response);
    void openEventStream(QTcpSocket* socket, const QByteArray& firstEvent, Stage stage);
    void send(QTcpSocket* socket, const QByteArray& bytes);
    void sendTo(Stage stage, const QByteArray& bytes);
    void sendSlice();
    void removeConnection(QTcpSocket* socket);
    void closeAll(Stage stage);
    std::vector<QTcpSocket*> connectionsAt(Stage stage) const;
    void sendKeepAlive();
    void updateCounts(bool report = false);
    void carriedOut(quint64 order);

    const PhoneServerLimits limits_;
    PhoneSocketFigures& figures_;
    Hooks hooks_;
    PhoneServices services_;
    std::shared_ptr<const PhoneBroadcast> broadcast_;

    int listening_ = -1; // the listening socket's descriptor, owned from listen to stop
    QSocketNotifier* incoming_ = nullptr;
    const std::chrono::steady_clock::time_point epoch_;
    const QByteArray houseFull_; // the answer to a spectator when every place is taken
    std::unordered_map<QTcpSocket*, Connection> connections_;
    quint64 accepted_ = 0;
    // Indexes of the connections, kept as they change stage.
    PlacesByAddress<QTcpSocket*> pending_;
    PlacesByAddress<QTcpSocket*> phoneStreams_;
    std::unordered_map<PeerAddress, int, PeerAddressHash> stalledBy_;
    std::map<quint64, QTcpSocket*> closing_;  // answered, by order of acceptance
    std::map<quint64, QTcpSocket*> deciding_; // commands waiting for the show, by ticket
    int phones_ = 0;
    int remotes_ = 0;
    // Texts on their way to many streams, oldest first; each remembers whom it is still for.
    struct Outgoing {
        QByteArray bytes;
        std::vector<std::pair<QTcpSocket*, quint64>> to;
        size_t next = 0;
    };
    std::deque<Outgoing> outgoing_;
    bool sliceQueued_ = false;
    QTimer* heartbeat_ = nullptr;
};

} // namespace lumetra
