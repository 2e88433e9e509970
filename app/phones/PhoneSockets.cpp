#include "app/phones/PhoneSockets.h"

#include "app/phones/PhonePages.h"

#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>

#include <unistd.h>

#include <limits>
#include <utility>

namespace lumetra {
namespace {

const QByteArray keepAliveText = ": keep-alive\n\n";

// Hands each accepted descriptor over before any socket object exists, so a connection refused
// for the limit costs nothing but its close.
class Listener : public QTcpServer {
public:
    explicit Listener(std::function<void(qintptr)> onIncoming, QObject* parent)
        : QTcpServer(parent), onIncoming_(std::move(onIncoming))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override { onIncoming_(descriptor); }

private:
    std::function<void(qintptr)> onIncoming_;
};

QByteArray bytes(std::string_view text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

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

PhoneSockets::PhoneSockets(PhoneServerLimits limits, PhoneSocketFigures& figures, Hooks hooks)
    : limits_(std::move(limits)), figures_(figures), hooks_(std::move(hooks))
{
    // The pages' answers are made now rather than by the first phone that asks for one.
    spectatorAnswer();
    remoteAnswer();
    heartbeat_ = new QTimer(this);
    heartbeat_->setInterval(limits_.keepAlive);
    connect(heartbeat_, &QTimer::timeout, this, &PhoneSockets::sendKeepAlive);
}

PhoneSockets::~PhoneSockets() { stop(0); }

// ---- Orders of the window's side

void PhoneSockets::listen(qintptr descriptor, quint64 order)
{
    stop(0);
    auto* listener = new Listener([this](qintptr incoming) { accept(incoming); }, this);
    if (!listener->setSocketDescriptor(descriptor)) {
        ::close(static_cast<int>(descriptor));
        const QString error = listener->errorString();
        delete listener;
        carriedOut(order);
        if (hooks_.listenerFailed) hooks_.listenerFailed(error);
        return;
    }
    connect(listener, &QTcpServer::acceptError, this, &PhoneSockets::acceptFailed);
    listener_ = listener;
    heartbeat_->start();
    carriedOut(order);
}

void PhoneSockets::stop(quint64 order)
{
    heartbeat_->stop();
    if (listener_) {
        listener_->close();
        delete listener_;
        listener_ = nullptr;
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

void PhoneSockets::commandDecided(quint64 ticket, bool taken)
{
    for (auto& [socket, connection] : connections_) {
        if (connection.order != ticket || connection.stage != Stage::deciding) continue;
        if (taken) return respond(socket, bytes(plainResponse("204 No Content", "text/plain", {})));
        const PhoneRoute now = routeRequest(std::exchange(connection.request, {}), services_);
        if (now.kind == PhoneRoute::Kind::answer) return respond(socket, bytes(now.response));
        return respond(socket, bytes(plainResponse("409 Conflict", "text/plain", "Not in Show")));
    }
    // The remote hung up meanwhile: the command was carried out all the same.
}

void PhoneSockets::carriedOut(quint64 order)
{
    if (order) figures_.carriedOut = order;
}

// ---- Connections

void PhoneSockets::acceptFailed()
{
    // Running out of descriptors fails one accept, not the listener: wait a little and go on.
    if (listener_ && listener_->isListening()) {
        listener_->pauseAccepting();
        QTimer::singleShot(100, listener_, [listener = listener_] { listener->resumeAccepting(); });
        return;
    }
    const QString error = listener_ ? listener_->errorString() : QString();
    stop(0);
    if (hooks_.listenerFailed) hooks_.listenerFailed(error);
}

void PhoneSockets::accept(qintptr descriptor)
{
    if (static_cast<int>(connections_.size()) >= limits_.maxConnections && !evictOne()) {
        ::close(static_cast<int>(descriptor));
        return;
    }
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(static_cast<int>(descriptor));
        delete socket;
        return;
    }
    // Qt reads no further ahead than this: a fast sender is held back by TCP, not by our memory.
    socket->setReadBufferSize(limits_.readChunk);
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, limits_.socketSendBuffer);
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, socket] { deadlinePassed(socket); });
    connections_.emplace(socket, Connection{Stage::pending, RequestHead(static_cast<size_t>(limits_.maxHeadBytes)),
                                            deadline, socket->peerAddress(), ++accepted_, false});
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
        int stalled = 0;
        for (const auto& [other, c] : connections_)
            if (c.stage == Stage::pending && c.stalled && c.peer == connection.peer) ++stalled;
        if (stalled >= limits_.maxStalledHeadsPerAddress) return removeConnection(socket);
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
    // a full house nor a wave of slow heads can keep the operator's remote out.
    QHash<QHostAddress, int> pendingByPeer;
    for (const auto& [socket, c] : connections_)
        if (c.stage == Stage::pending) ++pendingByPeer[c.peer];
    QHostAddress busiest;
    int most = 0;
    for (auto it = pendingByPeer.cbegin(); it != pendingByPeer.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            busiest = it.key();
        }
    QTcpSocket* victim = nullptr;
    quint64 oldest = 0;
    for (const auto& [socket, c] : connections_) {
        const bool candidate = most > 0 ? c.stage == Stage::pending && c.peer == busiest : c.stage == Stage::closing;
        if (candidate && (!victim || c.order < oldest)) {
            victim = socket;
            oldest = c.order;
        }
    }
    if (!victim) return false;
    removeConnection(victim);
    return true;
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
        connections_.erase(socket);
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    figures_.open = static_cast<int>(connections_.size());
}

void PhoneSockets::updateCounts(bool report)
{
    int phones = 0;
    int remotes = 0;
    for (const auto& [socket, connection] : connections_) {
        if (connection.stage == Stage::phone) ++phones;
        else if (connection.stage == Stage::remote) ++remotes;
    }
    if (phones == phones_ && remotes == remotes_ && !report) return;
    phones_ = phones;
    remotes_ = remotes;
    figures_.phones = phones;
    figures_.remotes = remotes;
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
        connection.stage = Stage::deciding;
        connection.request = std::string(head);
        socket->setReadBufferSize(limits_.discardChunk);
        readable(socket);
        if (hooks_.command) hooks_.command(route.command, connection.order, services_.remoteKey);
        return;
    case Kind::remoteStream:
        return openEventStream(socket, broadcast_ ? broadcast_->remoteEvent : QByteArray(), Stage::remote);
    case Kind::phoneStream:
        // The spectators' share is full: closed without an answer, the page tries again later.
        if (phones_ >= limits_.maxPhoneStreams) return removeConnection(socket);
        return openEventStream(socket, broadcast_ ? broadcast_->titleEvent : QByteArray(), Stage::phone);
    }
}

void PhoneSockets::respond(QTcpSocket* socket, const QByteArray& response)
{
    const auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    it->second.stage = Stage::closing;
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
    it->second.stage = stage;
    it->second.deadline->stop();
    socket->setReadBufferSize(limits_.discardChunk);
    readable(socket);
    // Counted before the first event leaves: whoever reads the event may look at the count.
    updateCounts();
    send(socket, bytes(eventStreamOpening) + firstEvent);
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

void PhoneSockets::sendKeepAlive()
{
    sendTo(Stage::phone, keepAliveText);
    sendTo(Stage::remote, keepAliveText);
}

} // namespace lumetra
