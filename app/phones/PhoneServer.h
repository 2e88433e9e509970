#pragma once

// The one phone server. Until the server exists it follows its two preferences and records
// whether it was asked to listen; start and stop are what the windows call.

#include <QObject>

namespace lumetra {

class PhoneServer : public QObject {
    Q_OBJECT
public:
    static PhoneServer& shared();

    // The preferences "phones.enabled" and "remote.enabled".
    bool isEnabled() const;
    bool isRemoteEnabled() const;

    // Does nothing while the server already listens.
    void start() { listening_ = true; }
    void stop() { listening_ = false; }
    bool isListening() const { return listening_; }

private:
    bool listening_ = false;
};

} // namespace lumetra
