#include "app/phones/PhoneSockets.h"

#include "app/phones/PhonePages.h"

#include <QSocketNotifier>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

namespace lumetra {
namespace {

// Connections accepted in one turn of the sockets' loop at most. A flood that re-opens its
// connections as fast as they are closed would otherwise keep the loop accepting for good, and
// the heads, commands and events already in would wait for it.
constexpr int acceptsPerTurn = 32;

QByteArray bytes(std::string_view text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

// The peer of an accepted descriptor, an IPv4 address in its IPv6-mapped form; read before any
// socket object exists, so a connection turned away costs nothing but its close.
PeerAddress peerOf(int descriptor)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    PeerAddress address;
    if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return address;
    if (peer.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer);
        address.bytes[10] = address.bytes[11] = 0xff;
        std::memcpy(address.bytes.data() + 12, &v4.sin_addr, 4);
    } else if (peer.ss_family == AF_INET6) {
        std::memcpy(address.bytes.data(), &reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr, 16);
    }
    return address;
}

QByteArray pageAnswer(const QByteArray& page)
{
    return bytes(plainResponse("200 OK", "text/html; charset=utf-8",
                               std::string_view(page.constData(), static_cast<size_t>(page.size()))));
}

// The pages never change: their whole answers are made once.
const QByteArray& spectatorAnswer()
{
    static const QByteArray answer = pageAnswer(spectatorPage());
    return answer;
}

const QByteArray& remoteAnswer()
{
    static const QByteArray answer = pageAnswer(remotePage());
    return answer;
}

} // namespace

PhoneSockets::PhoneSockets(PhoneServerLimits limits, PhoneSocketFigures& figures, Hooks hooks,
                           std::chrono::steady_clock::time_point epoch)
    : limits_(std::move(limits)), figures_(figures), hooks_(std::move(hooks)), epoch_(epoch),
      // A stream that says so and ends: the page tells its phone the house is full and tries again
      // later, rather than taking it for a network that failed.
      houseFull_(bytes(eventStreamOpening) + "event: full\ndata: " + QByteArray::number(limits_.maxPhoneStreams) + "\n\n")
{
    // The pages' answers are made now rather than by the first phone that asks for one.
    spectatorAnswer();
    remoteAnswer();
    heartbeat_ = new QTimer(this);
    // On time, not within the 5 % a coarse timer allows: pages wait only a little longer than this.
    heartbeat_->setTimerType(Qt::PreciseTimer);
    heartbeat_->setInterval(limits_.keepAlive);
    connect(heartbeat_, &QTimer::timeout, this, &PhoneSockets::sendKeepAlive);
}

PhoneSockets::~PhoneSockets() { stop(0); }

// ---- Orders of the window's side

void PhoneSockets::listen(qintptr descriptor, quint64 order)
{
    stop(0);
    listening_ = static_cast<int>(descriptor);
    incoming_ = new QSocketNotifier(listening_, QSocketNotifier::Read, this);
    connect(incoming_, &QSocketNotifier::activated, this, &PhoneSockets::acceptSome);
    heartbeat_->start();
    carriedOut(order);
}

void PhoneSockets::stop(quint64 order)
{
    heartbeat_->stop();
    if (incoming_) {
        delete incoming_;
        incoming_ = nullptr;
        ::close(listening_);
        listening_ = -1;
    }
    for (Stage stage : {Stage::phone, Stage::remote, Stage::pending, Stage::deciding, Stage::closing}) closeAll(stage);
    outgoing_.clear();
    if (order) carriedOut(order);
    updateCounts(order != 0);
}

void PhoneSockets::setServices(PhoneServices services) { services_ = std::move(services); }

void PhoneSockets::closeStreams(Stream stream, quint64 order)
{
    closeAll(stream == Stream::phone ? Stage::phone : Stage::remote);
    carriedOut(order);
    updateCounts(true);
}

void PhoneSockets::publish(std::shared_ptr<const PhoneBroadcast> broadcast, bool titleChanged, bool remoteChanged)
{
    broadcast_ = std::move(broadcast);
    if (titleChanged) sendTo(Stage::phone, broadcast_->titleEvent);
    if (remoteChanged) sendTo(Stage::remote, broadcast_->remoteEvent);
}

void PhoneSockets::commandDecided(quint64 ticket, CommandVerdict verdict)
{
    const auto found = deciding_.find(ticket);
    // The remote hung up meanwhile: the verdict stands all the same.
    if (found == deciding_.end()) return;
    QTcpSocket* socket = found->second;
    Connection& connection = connections_.at(socket);
    const auto conflict = [](std::string_view body) { return bytes(plainResponse("409 Conflict", "text/plain", body)); };
    switch (verdict) {
    case CommandVerdict::ran:
        // The records the command changed were published before its verdict.
        if (connection.marked && broadcast_) return respond(socket, broadcast_->remoteStateAnswer);
        return respond(socket, bytes(plainResponse("204 No Content", "text/plain", {})));
    case CommandVerdict::notInShow: return respond(socket, conflict("Not in Show"));
    case CommandVerdict::moved: return respond(socket, conflict("Show has moved on"));
    case CommandVerdict::late: return respond(socket, conflict("Too late"));
    case CommandVerdict::withdrawn: break;
    }
    const PhoneRoute now = routeRequest(std::exchange(connection.request, {}), services_);
    if (now.kind == PhoneRoute::Kind::answer) return respond(socket, bytes(now.response));
    respond(socket, conflict("Not in Show"));
}

void PhoneSockets::carriedOut(quint64 order)
{
    if (order) figures_.carriedOut = order;
}

// ---- Connections

void PhoneSockets::acceptSome()
{
    // Those left wait for the next turn: the notifier fires again while any are waiting.
    for (int i = 0; i < acceptsPerTurn && listening_ >= 0; ++i) {
        const int descriptor = ::accept4(listening_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor >= 0) {
            accept(descriptor);
            continue;
        }
        switch (errno) {
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
            return;
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
        case EPERM:
            continue; // that connection is gone, not the listener
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            // Running out of descriptors fails one accept, not the listener: wait a little and go on.
            incoming_->setEnabled(false);
            QTimer::singleShot(100, incoming_, [notifier = incoming_] { notifier->setEnabled(true); });
            return;
        default: {
            const QString error = QString::fromLocal8Bit(std::strerror(errno));
            stop(0);
            if (hooks_.listenerFailed) hooks_.listenerFailed(error);
            return;
        }
        }
    }
}

void PhoneSockets::accept(int descriptor)
{
    const PeerAddress peer = peerOf(descriptor);
    if (static_cast<int>(connections_.size()) >= limits_.maxConnections && !makeRoomForHead(descriptor, peer)) {
        ::close(descriptor);
        return;
    }
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        delete socket;
        return;
    }
    // Qt reads no further ahead than this: a fast sender is held back by TCP, not by our memory.
    socket->setReadBufferSize(limits_.readChunk);
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, limits_.socketSendBuffer);
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, socket] { deadlinePassed(socket); });
    Connection connection{Stage::pending, RequestHead(static_cast<size_t>(limits_.maxHeadBytes)), deadline,
                          peer, ++accepted_, false, {}, false};
    pending_.add(connection.peer, connection.order, socket);
    connections_.emplace(socket, std::move(connection));
    figures_.open = static_cast<int>(connections_.size());
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readable(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { removeConnection(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
        const auto it = connections_.find(socket);
        // A phone that closes its side after the request still gets the answer being flushed.
        if (it != connections_.end() && it->second.stage == Stage::closing
            && error == QAbstractSocket::RemoteHostClosedError)
            return;
        removeConnection(socket);
    });
    deadline->start(std::min(limits_.headGrace, limits_.headTimeout));
    if (socket->bytesAvailable() > 0) readable(socket);
}

void PhoneSockets::deadlinePassed(QTcpSocket* socket)
{
    const auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    Connection& connection = it->second;
    if (connection.stage == Stage::pending && !connection.stalled && limits_.headGrace < limits_.headTimeout) {
        // Phones behind one address (a venue's router) send their heads at once; a client that
        // holds places without sending keeps only a few of them for the rest of the head time.
        int& stalled = stalledBy_[connection.peer];
        if (stalled >= limits_.maxStalledHeadsPerAddress) return removeConnection(socket);
        ++stalled;
        connection.stalled = true;
        connection.deadline->start(limits_.headTimeout - limits_.headGrace);
        return;
    }
    removeConnection(socket);
}

bool PhoneSockets::evictOne()
{
    // Every place is taken. Streams keep theirs; the oldest head still being read, of the address
    // that holds the most, gives its place up, else the oldest answer still being sent. So neither
    // a full house nor a wave of slow heads can keep the operator's remote out. Both are read off
    // indexes kept as connections change, never found by walking every connection: a flood that
    // re-opens its connections as fast as they close pays this for each of them.
    QTcpSocket* victim = nullptr;
    if (const auto busiest = pending_.busiest()) victim = *pending_.oldest(busiest->first);
    else if (!closing_.empty()) victim = closing_.begin()->second;
    if (!victim) return false;
    removeConnection(victim);
    return true;
}

bool PhoneSockets::makeRoomForHead(int descriptor, const PeerAddress& peer)
{
    // Every place is taken. A newcomer from the address already holding the most heads being read
    // is turned away at once, before any socket object exists, unless its whole head is in already:
    // a flood of half heads from one address then costs a close each and keeps nobody waiting
    // behind it, while the operator's remote, whose request comes whole, still gets in from
    // behind that same address (a venue's router).
    const auto busiest = pending_.busiest();
    if (busiest && pending_.count(peer) >= busiest->second && !headArrived(descriptor)) return false;
    return evictOne();
}

bool PhoneSockets::headArrived(int descriptor) const
{
    char peeked[8192];
    const ssize_t got = ::recv(descriptor, peeked, sizeof peeked, MSG_PEEK | MSG_DONTWAIT);
    return got > 0 && std::string_view(peeked, static_cast<size_t>(got)).find("\r\n\r\n") != std::string_view::npos;
}

bool PhoneSockets::makeRoomFor(const PeerAddress& newcomer)
{
    // Every spectator's place is taken. Phones behind one router share its address, so an address
    // may hold many streams; but once the address holding the most holds more than a fair share,
    // a newcomer from an address holding at least two fewer takes the place of that address's
    // oldest stream. So one client cannot keep the house for itself, and the phones of a venue's
    // router keep their places while it holds no more than its share. "At least two fewer" keeps a
    // place from passing back and forth between two addresses whose phones keep reconnecting, and
    // an address never gives way to a newcomer of its own.
    const auto busiest = phoneStreams_.busiest();
    if (!busiest || busiest->second <= static_cast<size_t>(limits_.fairShare)) return false;
    if (phoneStreams_.count(newcomer) + 2 > busiest->second) return false;
    removeConnection(*phoneStreams_.oldest(busiest->first));
    return true;
}

void PhoneSockets::enter(QTcpSocket* socket, Connection& connection, Stage stage)
{
    leave(connection);
    connection.stage = stage;
    switch (stage) {
    case Stage::pending: pending_.add(connection.peer, connection.order, socket); break;
    case Stage::deciding: deciding_.emplace(connection.order, socket); break;
    case Stage::phone:
        phoneStreams_.add(connection.peer, connection.order, socket);
        ++phones_;
        break;
    case Stage::remote: ++remotes_; break;
    case Stage::closing: closing_.emplace(connection.order, socket); break;
    }
}

void PhoneSockets::leave(Connection& connection)
{
    switch (connection.stage) {
    case Stage::pending:
        pending_.remove(connection.peer, connection.order);
        if (connection.stalled) {
            connection.stalled = false;
            const auto it = stalledBy_.find(connection.peer);
            if (it != stalledBy_.end() && --it->second <= 0) stalledBy_.erase(it);
        }
        break;
    case Stage::deciding: deciding_.erase(connection.order); break;
    case Stage::phone:
        phoneStreams_.remove(connection.peer, connection.order);
        --phones_;
        break;
    case Stage::remote: --remotes_; break;
    case Stage::closing: closing_.erase(connection.order); break;
    }
}

void PhoneSockets::readable(QTcpSocket* socket)
{
    const auto it = connections_.find(socket);
    if (it != connections_.end() && it->second.stage == Stage::pending) return receiveHead(socket, it->second);
    // Streams and answered connections: whatever a phone sends now is read and thrown away.
    while (socket->bytesAvailable() > 0)
        if (socket->skip(socket->bytesAvailable()) <= 0) break;
}

void PhoneSockets::receiveHead(QTcpSocket* socket, Connection& connection)
{
    while (socket->bytesAvailable() > 0) {
        const QByteArray piece = socket->read(limits_.readChunk);
        if (piece.isEmpty()) break;
        switch (connection.head.append(std::string_view(piece.constData(), static_cast<size_t>(piece.size())))) {
        case RequestHead::State::reading:
            continue;
        case RequestHead::State::refused:
            return removeConnection(socket);
        case RequestHead::State::complete: {
            connection.deadline->stop();
            const std::string head(connection.head.head());
            connection.head = RequestHead(0); // a stream keeps no head
            return route(socket, connection, head);
        }
        }
    }
}

void PhoneSockets::removeConnection(QTcpSocket* socket)
{
    const auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    const Stage stage = it->second.stage;
    leave(it->second);
    connections_.erase(it);
    figures_.open = static_cast<int>(connections_.size());
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (stage == Stage::phone || stage == Stage::remote) updateCounts();
}

std::vector<QTcpSocket*> PhoneSockets::connectionsAt(Stage stage) const
{
    std::vector<QTcpSocket*> out;
    for (const auto& [socket, connection] : connections_)
        if (connection.stage == stage) out.push_back(socket);
    return out;
}

void PhoneSockets::closeAll(Stage stage)
{
    // Collected first: closing a socket must never edit the table being walked.
    const auto sockets = connectionsAt(stage);
    for (QTcpSocket* socket : sockets) {
        const auto it = connections_.find(socket);
        leave(it->second);
        connections_.erase(it);
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    figures_.open = static_cast<int>(connections_.size());
}

void PhoneSockets::updateCounts(bool report)
{
    if (phones_ == figures_.phones && remotes_ == figures_.remotes && !report) return;
    figures_.phones = phones_;
    figures_.remotes = remotes_;
    // A crowd connecting at once costs the window one reading of the figures, not one per phone.
    if (!figures_.reportQueued.exchange(true) && hooks_.countsChanged) hooks_.countsChanged();
}

// ---- Routes

void PhoneSockets::route(QTcpSocket* socket, Connection& connection, std::string_view head)
{
    using Kind = PhoneRoute::Kind;
    const PhoneRoute route = routeRequest(head, services_);
    switch (route.kind) {
    case Kind::drop:
        return removeConnection(socket);
    case Kind::answer:
        return respond(socket, bytes(route.response));
    case Kind::spectatorPage:
        return respond(socket, spectatorAnswer());
    case Kind::remotePage:
        return respond(socket, remoteAnswer());
    case Kind::remoteState:
        return respond(socket, broadcast_ ? broadcast_->remoteStateAnswer : QByteArray());
    case Kind::command:
        // Answered once the show has taken it (or refused it), which only the window's side knows;
        // the other clients are served meanwhile.
        enter(socket, connection, Stage::deciding);
        connection.request = std::string(head);
        connection.marked = !route.mark.empty();
        socket->setReadBufferSize(limits_.discardChunk);
        readable(socket);
        if (hooks_.command) hooks_.command(route.command, connection.order, services_.remoteKey, route.mark);
        return;
    case Kind::remoteStream:
        return openEventStream(socket, broadcast_ ? broadcast_->remoteEvent : QByteArray(), Stage::remote);
    case Kind::phoneStream:
        // The spectators' share is full: the page is told so and tries again later.
        if (phones_ >= limits_.maxPhoneStreams && !makeRoomFor(connection.peer)) return respond(socket, houseFull_);
        return openEventStream(socket, broadcast_ ? broadcast_->titleEvent : QByteArray(), Stage::phone);
    }
}

void PhoneSockets::respond(QTcpSocket* socket, const QByteArray& response)
{
    const auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    enter(socket, it->second, Stage::closing);
    // An answered connection keeps its place until its answer has left, and no longer than this.
    it->second.deadline->start(limits_.flushTimeout);
    socket->setReadBufferSize(limits_.discardChunk);
    readable(socket); // bytes after the head are dropped, never buffered
    if (socket->write(response) < 0) return removeConnection(socket);
    socket->flush();              // the answer leaves now, ahead of any broadcast it caused
    socket->disconnectFromHost(); // closes once the answer has been sent
}

void PhoneSockets::openEventStream(QTcpSocket* socket, const QByteArray& firstEvent, Stage stage)
{
    const auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    enter(socket, it->second, stage);
    it->second.deadline->stop();
    socket->setReadBufferSize(limits_.discardChunk);
    readable(socket);
    // Counted before the first event leaves: whoever reads the event may look at the count.
    updateCounts();
    // A beat at once: the page learns the period it may hear nothing for, and the remote the clock.
    send(socket, bytes(eventStreamOpening) + firstEvent + beat(stage));
}

void PhoneSockets::send(QTcpSocket* socket, const QByteArray& data)
{
    if (socket->write(data) < 0) return removeConnection(socket);
    socket->flush(); // now, in the slice that pays for it, rather than all together on the next turn
    if (socket->bytesToWrite() > limits_.maxUnsentBytes) removeConnection(socket);
}

void PhoneSockets::sendTo(Stage stage, const QByteArray& data)
{
    Outgoing batch{data, {}, 0};
    for (const auto& [socket, connection] : connections_)
        if (connection.stage == stage) batch.to.emplace_back(socket, connection.order);
    if (batch.to.empty()) return;
    outgoing_.push_back(std::move(batch));
    sendSlice();
}

void PhoneSockets::sendSlice()
{
    // Each turn of this thread's loop writes to a slice of the streams, in the order the texts were
    // sent, so that a new head or a remote's command never waits for a few hundred writes.
    int budget = limits_.sendSlice > 0 ? limits_.sendSlice : std::numeric_limits<int>::max();
    while (!outgoing_.empty() && budget > 0) {
        Outgoing& batch = outgoing_.front();
        while (batch.next < batch.to.size() && budget > 0) {
            const auto [socket, order] = batch.to[batch.next++];
            // Only the very stream it was meant for: a closed one's place may be taken since.
            const auto it = connections_.find(socket);
            if (it == connections_.end() || it->second.order != order) continue;
            send(socket, batch.bytes);
            --budget;
        }
        if (batch.next == batch.to.size()) outgoing_.pop_front();
    }
    if (!outgoing_.empty() && !sliceQueued_) {
        sliceQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            sliceQueued_ = false;
            sendSlice();
        });
    }
}

QByteArray PhoneSockets::beat(Stage stage) const
{
    // An event rather than a comment, which a page's script never sees: a page that has heard
    // nothing for a little longer than the period knows its stream has gone quiet. The remote's
    // also carries this server's clock, against which its commands are marked.
    QByteArray text = "event: beat\ndata: " + QByteArray::number(static_cast<qint64>(limits_.keepAlive.count()));
    if (stage == Stage::remote) {
        const auto clock = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - epoch_);
        text += ' ' + QByteArray::number(static_cast<qint64>(clock.count()));
    }
    return text + "\n\n";
}

void PhoneSockets::sendKeepAlive()
{
    sendTo(Stage::phone, beat(Stage::phone));
    sendTo(Stage::remote, beat(Stage::remote));
}

} // namespace lumetra
