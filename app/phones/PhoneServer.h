#pragma once

// The one phone server: a small HTTP/1.1 server on the local network that serves the live title to
// spectators' phones as server-sent events and takes the commands of the operator's phone remote.
//
// Its sockets live on a thread of their own (PhoneSockets), so that no phone, however many and
// however hostile, holds up the operator's window. Sockets are non-blocking, a request head is read
// in bounded pieces, a body is never read, and every connection has a deadline or a stream.
// Hundreds of phones, some asleep and some hostile, share a fixed number of connection places; a
// phone that stops reading is dropped once its unsent data passes a bound, so it cannot grow memory
// or hold back the others. The spectators' streams may not take every place: the operator's remote
// always finds one, however full the house and however many clients stall; nor may one address
// keep the spectators' places from the others. This object stays on the window's thread: it
// watches the show, hands the socket side what to send as immutable values and carries the
// remote's commands to the show.
//
// Venue Wi-Fi fails quietly: a phone roams, an access point drops packets, and both ends see
// silence, then get what was held back once the path returns. So every stream carries a beat its
// page can see, and a page that hears nothing for a little longer than the beat's period shows that
// it is not connected and connects again; and a remote's command carries what it was issued
// against, the state it saw and when it was tapped, and is refused once either has passed, so a
// command held up by the network never runs late.

#include "app/phones/PhoneEvents.h"
#include "app/phones/PhoneRequests.h"
#include "engine/Network.h"

#include <QByteArray>
#include <QImage>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumetra {

class OutputManager;
class PhoneSocketHost;
class QtPreferences;
struct PhoneSocketFigures;

struct PhoneServerLimits {
    quint32 address = 0; // IPv4, host order; 0: every address (phones reach it by its IPv4 address)
    quint16 firstPort = 8080;
    int portCount = 10;
    int maxConnections = 340;                       // pending, streams and answered ones still flushing
    int maxPhoneStreams = 300;                      // the other places are the remote's and new heads'
    std::chrono::milliseconds headTimeout{10000};   // from acceptance to a complete request head
    // A head not complete after this has stalled; one address may hold only so many stalled heads.
    std::chrono::milliseconds headGrace{1000};
    int maxStalledHeadsPerAddress = 16;
    std::chrono::milliseconds flushTimeout{10000};  // for an answer to leave before the connection is cut
    std::chrono::milliseconds keepAlive{15000};    // the beat of every stream
    // A marked command runs only this soon after its tap (the page stops waiting a little later).
    std::chrono::milliseconds commandWindow{2000};
    // An address holding more spectators' streams than this gives way to newcomers from others
    // once the house is full (phones behind one router share an address).
    int fairShare = 32;
    qint64 readChunk = 8192;                        // bytes read at a time from a pending connection
    qint64 maxHeadBytes = 16384;
    qint64 discardChunk = 64 * 1024;                // what a stream or an answered client sends is dropped in these
    qint64 maxUnsentBytes = 256 * 1024;             // a stream further behind than this is dropped
    int socketSendBuffer = 64 * 1024;               // the kernel's share: events are small, phones many
    int sendSlice = 64;                             // streams written per turn of the sockets' loop; 0: all at once
    // The local network address the links publish; the system's when empty.
    std::function<std::optional<QString>()> localAddress;
};

class PhoneServer : public QObject {
    Q_OBJECT
public:
    PhoneServer(QtPreferences& preferences, OutputManager& output, PhoneServerLimits limits = {},
                QObject* parent = nullptr);
    ~PhoneServer() override;

    // Absent while not listening: the server listens exactly while a port is set.
    std::optional<quint16> port() const { return port_; }
    bool isListening() const { return port_.has_value(); }
    int phoneCount() const { return phoneCount_; }
    int remoteCount() const { return remoteCount_; }
    // Connections holding one of the places: streams, heads being read, answers being sent.
    int openConnections() const;
    // The last start-up or listener failure.
    std::optional<QString> problem() const { return problem_; }
    bool isEnabled() const { return enabled_; }
    bool isRemoteEnabled() const { return remoteEnabled_; }
    QString remoteKey() const { return remoteKey_; }

    // Listens on the first free port of the range; does nothing while listening.
    void start();
    // Ends every connection and stops listening; safe when stopped.
    void stop();
    // The switches of the two services: stored, their streams closed when turned off, and the server
    // started or stopped to match.
    void setPhonesEnabled(bool enabled);
    void setRemoteEnabled(bool enabled);

    // "http://ADDRESS:PORT" while listening on a local network address.
    std::optional<QString> phoneURL() const;
    // The phone address + "/remote?k=KEY" while the remote service is on.
    std::optional<QString> remoteURL() const;
    // The IPv4 address the links publish.
    static std::optional<QString> localAddress();
    // Replaces the key, stores it and closes every remote stream.
    void newRemoteKey();
    // 16 characters of "23456789abcdefghjkmnpqrstuvwxyz" from the system's secure random source.
    static QString makeRemoteKey();
    // A QR code of the text (medium error correction) `width` pixels square; none when it cannot
    // be made.
    static std::optional<QImage> qrCode(const QString& text, int width);

    // The records the phones would be sent now.
    PhoneTitle currentTitle() const;
    RemoteState currentRemoteState() const;
    // The number of the last remote state sent, which remote pages mark their commands with; it
    // grows by one with every state that differs from the one before.
    quint64 remoteStateRevision() const { return revision_; }

signals:
    void portChanged();
    void phoneCountChanged();
    void remoteCountChanged();
    void problemChanged();
    void enabledChanged();
    void remoteEnabledChanged();
    void remoteKeyChanged();

private slots:
    // Any change of the owner's state: one comparison on the next turn of the event loop.
    void scheduleBroadcast();

private:
    enum class Streams { phone, remote };

    void endSocketThread();
    void switchService(const char* key, bool& field, void (PhoneServer::*changed)(), Streams streams, bool enabled);
    void publishServices();
    void closeStreams(Streams streams);
    void countsReported();
    void remoteCommand(RemoteCommand command, quint64 ticket, const std::u16string& key, const CommandMark& mark);
    CommandVerdict decide(RemoteCommand command, const std::u16string& key, const CommandMark& mark);
    // Sends a broadcast that an earlier change left waiting for the next turn of the event loop.
    void broadcastNow();
    // Milliseconds since this server was made: the clock the remote's beats carry.
    qint64 clock() const;
    void listenerFailed(const QString& error);
    void preferencesChanged();
    void watchOwner();
    void broadcast();
    bool postRemoteCommand(RemoteCommand command);
    QString loadRemoteKey();
    // Runs `order` on the sockets' thread after every earlier one, with the socket side when the
    // network module has been loaded there.
    template <typename Order>
    void post(Order order);

    void setPort(std::optional<quint16> port);
    void setProblem(std::optional<QString> problem);
    void setCounts(int phones, int remotes);

    QtPreferences& preferences_;
    OutputManager& output_;
    PhoneServerLimits limits_;

    std::optional<quint16> port_;
    int phoneCount_ = 0;
    int remoteCount_ = 0;
    std::optional<QString> problem_;
    std::unique_ptr<PhoneSocketFigures> figures_;
    PhoneSocketHost* sockets_ = nullptr; // lives on socketThread_, deleted there when it ends
    QThread socketThread_;
    // Orders that change the counts are numbered: figures from before the last one are stale.
    quint64 orders_ = 0;
    quint64 lastCountingOrder_ = 0;
    std::optional<PhoneTitle> lastSent_;
    std::optional<RemoteState> lastRemoteState_;
    QMetaObject::Connection prefsObserver_;
    QMetaObject::Connection ownerObserver_;
    std::vector<QMetaObject::Connection> ownerSignals_;
    QPointer<QObject> watchedOwner_;
    const std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
    quint64 revision_ = 0;
    bool broadcastQueued_ = false;
    bool lastOutputInEdit_ = false;
    bool lastSeparatePlayhead_ = true;
    bool enabled_ = false;
    bool remoteEnabled_ = false;
    QString remoteKey_;
};

} // namespace lumetra
