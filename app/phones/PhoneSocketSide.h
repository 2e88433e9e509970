#pragma once

// What the phone server's window side sees of its socket side (PhoneSockets). The socket side
// lives in the network module, loaded on the sockets' own thread, so the window's side reaches it
// only through this interface.

#include "app/phones/PhoneRequests.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace lumetra {

// What the phones are sent now, encoded once on the window's side and never changed afterwards.
struct PhoneBroadcast {
    QByteArray titleEvent;  // the spectators' event
    QByteArray remoteEvent; // the remote's event
    QByteArray remoteStateAnswer; // the whole answer to the remote's state request
};

// Figures the socket side keeps current for the window's side to read.
struct PhoneSocketFigures {
    std::atomic<int> phones{0};
    std::atomic<int> remotes{0};
    std::atomic<int> open{0};
    // The last of the window's orders that the socket side has carried out.
    std::atomic<quint64> carriedOut{0};
    std::atomic<bool> reportQueued{false};
};

// Called on the socket thread; each only posts to the window's side.
struct PhoneSocketHooks {
    std::function<void()> countsChanged; // read the figures again
    // Answer with commandDecided; `key` is the remote key the request was let in with.
    std::function<void(RemoteCommand, quint64 ticket, std::u16string key, CommandMark mark)> command;
    std::function<void(QString)> listenerFailed;
};

class PhoneSocketSide : public QObject {
public:
    enum class Stream { phone, remote };

    // Each of these runs on the socket thread; `order` is the number of the window's order that
    // asked for it, published once carried out.
    virtual void listen(qintptr descriptor, quint64 order) = 0;
    virtual void stop(quint64 order) = 0;
    virtual void setServices(PhoneServices services) = 0;
    virtual void closeStreams(Stream stream, quint64 order) = 0;
    // The records to send from now on; the events that changed go out to their streams.
    virtual void publish(std::shared_ptr<const PhoneBroadcast> broadcast, bool titleChanged, bool remoteChanged) = 0;
    // The window's verdict on a remote command, which its answer tells.
    virtual void commandDecided(quint64 ticket, CommandVerdict verdict) = 0;
};

} // namespace lumetra
