#include "app/phones/PhoneServer.h"

#include "app/output/OutputManager.h"
#include "app/output/ShowController.h"
#include "app/phones/PhonePages.h"
#include "app/platform/QtPreferences.h"
#include "engine/Text.h"

#include <QHash>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUtf8StringView>

#include <qrencode.h>

#include <unistd.h>

#include <functional>
#include <limits>
#include <memory>

namespace lumetra {
namespace {

constexpr char keyAlphabet[] = "23456789abcdefghjkmnpqrstuvwxyz"; // no 0, 1, i, l or o
constexpr int keyAlphabetSize = sizeof(keyAlphabet) - 1;
constexpr int keyLength = 16;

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

// The pages never change: their whole answers are made once.
const QByteArray& pageAnswer(const QByteArray& page)
{
    static const QByteArray spectators =
        bytes(plainResponse("200 OK", "text/html; charset=utf-8", std::string_view(spectatorPage().constData(),
                                                                                   static_cast<size_t>(spectatorPage().size()))));
    static const QByteArray remote =
        bytes(plainResponse("200 OK", "text/html; charset=utf-8", std::string_view(remotePage().constData(),
                                                                                   static_cast<size_t>(remotePage().size()))));
    return &page == &spectatorPage() ? spectators : remote;
}

} // namespace

PhoneServer::PhoneServer(QtPreferences& preferences, OutputManager& output, PhoneServerLimits limits, QObject* parent)
    : QObject(parent), preferences_(preferences), output_(output), limits_(std::move(limits))
{
    enabled_ = preferences_.store().value(preference::phonesEnabled);
    remoteEnabled_ = preferences_.store().value(preference::remoteEnabled);
    remoteKey_ = loadRemoteKey();
    heartbeat_.setInterval(limits_.keepAlive);
    connect(&heartbeat_, &QTimer::timeout, this, &PhoneServer::sendKeepAlive);
}

PhoneServer::~PhoneServer() { stop(); }

// ---- Life cycle

void PhoneServer::start()
{
    if (listener_) return;
    setProblem(std::nullopt);
    for (int i = 0; i < limits_.portCount; ++i) {
        const auto candidate = static_cast<quint16>(limits_.firstPort + i);
        auto* listener = new Listener([this](qintptr descriptor) { accept(descriptor); }, this);
        // A whole house reconnecting at once queues up instead of retrying after a second.
        listener->setListenBacklogSize(limits_.maxConnections);
        if (!listener->listen(limits_.address, candidate)) {
            delete listener;
            continue;
        }
        connect(listener, &QTcpServer::acceptError, this, &PhoneServer::listenerFailed);
        listener_ = listener;
        setPort(candidate);
        break;
    }
    if (!listener_) {
        //: Phones settings: none of the ports 8080 to 8089 could be opened
        setProblem(tr("The phone server could not start: no free port."));
        return;
    }
    lastSent_.reset();
    lastRemoteState_.reset();
    lastOutputInEdit_ = preferences_.store().value(preference::outputInEdit);
    lastSeparatePlayhead_ = preferences_.store().value(preference::separatePlayhead);
    prefsObserver_ = connect(&preferences_, &QtPreferences::changed, this, &PhoneServer::preferencesChanged);
    ownerObserver_ = connect(&output_, &OutputManager::statusChanged, this, &PhoneServer::watchOwner);
    watchOwner();
    broadcastQueued_ = false;
    broadcast();
    heartbeat_.start();
}

void PhoneServer::stop()
{
    heartbeat_.stop();
    disconnect(prefsObserver_);
    disconnect(ownerObserver_);
    for (const auto& c : ownerSignals_) disconnect(c);
    ownerSignals_.clear();
    watchedOwner_ = nullptr;
    if (listener_) {
        listener_->close();
        listener_->deleteLater();
        listener_ = nullptr;
    }
    closeAll(Stage::phone);
    closeAll(Stage::remote);
    closeAll(Stage::pending);
    closeAll(Stage::closing);
    outgoing_.clear();
    updateCounts();
    setPort(std::nullopt);
}

void PhoneServer::setPhonesEnabled(bool enabled)
{
    switchService("phones.enabled", enabled_, &PhoneServer::enabledChanged, Stage::phone, enabled);
}

void PhoneServer::setRemoteEnabled(bool enabled)
{
    switchService("remote.enabled", remoteEnabled_, &PhoneServer::remoteEnabledChanged, Stage::remote, enabled);
}

void PhoneServer::switchService(const char* key, bool& field, void (PhoneServer::*changed)(), Stage streams, bool enabled)
{
    preferences_.set(QString::fromLatin1(key), enabled);
    if (field != enabled) {
        field = enabled;
        emit(this->*changed)();
    }
    if (!enabled) {
        closeAll(streams);
        updateCounts();
    }
    if (enabled_ || remoteEnabled_) start();
    else stop();
}

void PhoneServer::listenerFailed()
{
    // Running out of descriptors fails one accept, not the listener: wait a little and go on.
    if (listener_ && listener_->isListening()) {
        listener_->pauseAccepting();
        QTimer::singleShot(100, listener_, [listener = listener_] { listener->resumeAccepting(); });
        return;
    }
    const QString error = listener_ ? listener_->errorString() : QString();
    stop();
    setProblem(error);
}

// ---- Connections

void PhoneServer::accept(qintptr descriptor)
{
    if (openConnections() >= limits_.maxConnections && !evictOne()) {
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

void PhoneServer::deadlinePassed(QTcpSocket* socket)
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

bool PhoneServer::evictOne()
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

void PhoneServer::readable(QTcpSocket* socket)
{
    const auto it = connections_.find(socket);
    if (it != connections_.end() && it->second.stage == Stage::pending) return receiveHead(socket, it->second);
    // Streams and answered connections: whatever a phone sends now is read and thrown away.
    while (socket->bytesAvailable() > 0)
        if (socket->skip(socket->bytesAvailable()) <= 0) break;
}

void PhoneServer::receiveHead(QTcpSocket* socket, Connection& connection)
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
            return route(socket, head);
        }
        }
    }
}

void PhoneServer::removeConnection(QTcpSocket* socket)
{
    const auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    const Stage stage = it->second.stage;
    connections_.erase(it);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (stage == Stage::phone || stage == Stage::remote) updateCounts();
}

std::vector<QTcpSocket*> PhoneServer::connectionsAt(Stage stage) const
{
    std::vector<QTcpSocket*> out;
    for (const auto& [socket, connection] : connections_)
        if (connection.stage == stage) out.push_back(socket);
    return out;
}

void PhoneServer::closeAll(Stage stage)
{
    // Collected first: closing a socket must never edit the table being walked.
    const auto sockets = connectionsAt(stage);
    for (QTcpSocket* socket : sockets) {
        connections_.erase(socket);
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void PhoneServer::updateCounts()
{
    int phones = 0;
    int remotes = 0;
    for (const auto& [socket, connection] : connections_) {
        if (connection.stage == Stage::phone) ++phones;
        else if (connection.stage == Stage::remote) ++remotes;
    }
    if (phones != phoneCount_) {
        phoneCount_ = phones;
        emit phoneCountChanged();
    }
    if (remotes != remoteCount_) {
        remoteCount_ = remotes;
        emit remoteCountChanged();
    }
}

// ---- Routes

void PhoneServer::route(QTcpSocket* socket, std::string_view head)
{
    using Kind = PhoneRoute::Kind;
    const PhoneRoute route = routeRequest(head, {enabled_, remoteEnabled_, remoteKey_.toStdU16String()});
    switch (route.kind) {
    case Kind::drop:
        return removeConnection(socket);
    case Kind::answer:
        return respond(socket, bytes(route.response));
    case Kind::spectatorPage:
        return respond(socket, pageAnswer(spectatorPage()));
    case Kind::remotePage:
        return respond(socket, pageAnswer(remotePage()));
    case Kind::remoteState:
        return respond(socket, bytes(plainResponse("200 OK", "application/json", remoteStateJSON(currentRemoteState()))));
    case Kind::command:
        if (postRemoteCommand(route.command)) return respond(socket, bytes(plainResponse("204 No Content", "text/plain", {})));
        return respond(socket, bytes(plainResponse("409 Conflict", "text/plain", "Not in Show")));
    case Kind::remoteStream:
        openEventStream(socket, remoteStateEvent(currentRemoteState()), Stage::remote);
        return updateCounts();
    case Kind::phoneStream:
        // The spectators' share is full: closed without an answer, the page tries again later.
        if (phoneCount_ >= limits_.maxPhoneStreams) return removeConnection(socket);
        openEventStream(socket, titleEvent(currentTitle()), Stage::phone);
        return updateCounts();
    }
}

void PhoneServer::respond(QTcpSocket* socket, const QByteArray& response)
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

void PhoneServer::openEventStream(QTcpSocket* socket, const std::string& firstEvent, Stage stage)
{
    const auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    it->second.stage = stage;
    it->second.deadline->stop();
    socket->setReadBufferSize(limits_.discardChunk);
    readable(socket);
    send(socket, bytes(eventStreamOpening) + bytes(firstEvent));
}

void PhoneServer::send(QTcpSocket* socket, const QByteArray& data)
{
    if (socket->write(data) < 0) return removeConnection(socket);
    socket->flush(); // now, in the slice that pays for it, rather than all together on the next turn
    if (socket->bytesToWrite() > limits_.maxUnsentBytes) removeConnection(socket);
}

void PhoneServer::sendTo(Stage stage, const QByteArray& data)
{
    Outgoing batch{data, {}, 0};
    for (const auto& [socket, connection] : connections_)
        if (connection.stage == stage) batch.to.emplace_back(socket, connection.order);
    if (batch.to.empty()) return;
    outgoing_.push_back(std::move(batch));
    sendSlice();
}

void PhoneServer::sendSlice()
{
    // A few hundred writes at once would hold the operator's window for milliseconds: each turn of
    // the event loop writes to a slice of the streams, in the order the texts were sent.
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

void PhoneServer::sendKeepAlive()
{
    sendTo(Stage::phone, keepAliveText);
    sendTo(Stage::remote, keepAliveText);
}

// ---- Events

PhoneTitle PhoneServer::currentTitle() const { return makePhoneTitle(output_.owner(), lastOutputInEdit_); }

RemoteState PhoneServer::currentRemoteState() const
{
    if (!isListening())
        return makeRemoteState(output_.owner(), preferences_.store().value(preference::separatePlayhead));
    return makeRemoteState(output_.owner(), lastSeparatePlayhead_);
}

void PhoneServer::preferencesChanged()
{
    const bool inEdit = preferences_.store().value(preference::outputInEdit);
    const bool separate = preferences_.store().value(preference::separatePlayhead);
    if (inEdit == lastOutputInEdit_ && separate == lastSeparatePlayhead_) return;
    lastOutputInEdit_ = inEdit;
    lastSeparatePlayhead_ = separate;
    scheduleBroadcast();
}

void PhoneServer::watchOwner()
{
    ShowController* owner = output_.owner();
    if (watchedOwner_ != owner || (!owner && ownerSignals_.empty())) {
        for (const auto& c : ownerSignals_) disconnect(c);
        ownerSignals_.clear();
        watchedOwner_ = owner;
        if (owner) {
            // The fields the phones' title and remote records are made of (see PhoneEvents); the
            // display's settings and geometry are not among them. The records are compared
            // afterwards, so a change the phones do not see sends nothing.
            for (auto signal : {&ShowController::liveIDChanged, &ShowController::blackoutChanged,
                                &ShowController::titlesChanged, &ShowController::projectedChanged,
                                &ShowController::languagesChanged, &ShowController::titlesLanguageChanged,
                                &ShowController::spokenForPhonesChanged, &ShowController::editingChanged,
                                &ShowController::playheadIDChanged})
                ownerSignals_.push_back(connect(owner, signal, this, &PhoneServer::scheduleBroadcast));
            ownerSignals_.push_back(connect(owner, &QObject::destroyed, this, &PhoneServer::scheduleBroadcast));
        }
    }
    scheduleBroadcast();
}

void PhoneServer::scheduleBroadcast()
{
    if (!isListening() || broadcastQueued_) return;
    broadcastQueued_ = true;
    QMetaObject::invokeMethod(this, [this] {
        if (!broadcastQueued_) return;
        broadcastQueued_ = false;
        if (isListening()) broadcast();
    }, Qt::QueuedConnection);
}

void PhoneServer::broadcast()
{
    PhoneTitle title = currentTitle();
    if (!lastSent_ || *lastSent_ != title) {
        const QByteArray event = bytes(titleEvent(title)); // encoded once for every phone
        lastSent_ = std::move(title);
        sendTo(Stage::phone, event);
    }
    RemoteState state = currentRemoteState();
    if (!lastRemoteState_ || *lastRemoteState_ != state) {
        const QByteArray event = bytes(remoteStateEvent(state));
        lastRemoteState_ = std::move(state);
        sendTo(Stage::remote, event);
    }
}

bool PhoneServer::postRemoteCommand(RemoteCommand command)
{
    ShowController* owner = output_.owner();
    if (!owner || owner->editing()) return false;
    emit owner->remoteCommand(command);
    return true;
}

// ---- Addresses, key, codes

std::optional<QString> PhoneServer::localAddress()
{
    const auto address = systemLANAddress();
    if (!address) return std::nullopt;
    return QString::fromStdU16String(*address);
}

std::optional<QString> PhoneServer::phoneURL() const
{
    if (!port_) return std::nullopt;
    const auto address = limits_.localAddress ? limits_.localAddress() : localAddress();
    if (!address) return std::nullopt;
    return QStringLiteral("http://%1:%2").arg(*address).arg(*port_);
}

std::optional<QString> PhoneServer::remoteURL() const
{
    if (!remoteEnabled_) return std::nullopt;
    const auto phone = phoneURL();
    if (!phone) return std::nullopt;
    return *phone + QStringLiteral("/remote?k=") + remoteKey_;
}

QString PhoneServer::makeRemoteKey()
{
    // Rejection sampling: values from the incomplete last round of 31 would favour the first
    // characters, so they are drawn again.
    constexpr quint32 limit = (0xFFFFFFFFu / keyAlphabetSize) * keyAlphabetSize;
    QString key;
    key.reserve(keyLength);
    QRandomGenerator* random = QRandomGenerator::system();
    while (key.size() < keyLength) {
        const quint32 value = random->generate();
        if (value >= limit) continue;
        key.append(QLatin1Char(keyAlphabet[value % keyAlphabetSize]));
    }
    return key;
}

QString PhoneServer::loadRemoteKey()
{
    if (auto stored = preferences_.store().string("remote.key"); stored && !stored->empty())
        return QString::fromStdU16String(*stored);
    QString key = makeRemoteKey();
    preferences_.set(QStringLiteral("remote.key"), key.toStdString());
    return key;
}

void PhoneServer::newRemoteKey()
{
    remoteKey_ = makeRemoteKey();
    preferences_.set(QStringLiteral("remote.key"), remoteKey_.toStdString());
    emit remoteKeyChanged();
    closeAll(Stage::remote);
    updateCounts();
}

std::optional<QImage> PhoneServer::qrCode(const QString& text, int width)
{
    if (width <= 0) return std::nullopt;
    const QByteArray data = text.toUtf8();
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(data.size()), reinterpret_cast<const unsigned char*>(data.constData()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code) return std::nullopt;
    constexpr int quiet = 4; // the white border readers need around the symbol
    const int modules = code->width + 2 * quiet;
    QImage image(modules, modules, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1) image.setPixel(x + quiet, y + quiet, qRgb(0, 0, 0));
    return image.scaled(width, width, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// ---- Observable fields

void PhoneServer::setPort(std::optional<quint16> port)
{
    if (port_ == port) return;
    port_ = port;
    emit portChanged();
}

void PhoneServer::setProblem(std::optional<QString> problem)
{
    if (problem_ == problem) return;
    problem_ = std::move(problem);
    emit problemChanged();
}

} // namespace lumetra
