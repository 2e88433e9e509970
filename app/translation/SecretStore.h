#pragma once

// The keyring: one secret per (service, account). The application's store is the desktop's Secret
// Service, spoken to over the session bus; tests use the in-memory store behind the same
// interface. There is no plain-text fallback: without a keyring nothing is stored and the caller
// is told so. Every call answers later through its callback and never holds the event loop: a
// keyring that hangs, or waits for its own password prompt, leaves the window working.

#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace lumetra {

// Why the keyring gave no answer.
struct KeyringFailure {
    enum class Kind {
        noKeyring, // no Secret Service on the session bus (or no session bus)
        noAnswer,  // it is there but did not answer in time
        refused,   // it refused access
        dismissed, // its own prompt (unlock, or choosing the new keyring's password) was cancelled
        other,     // any other error; `detail` is the keyring's own words
    };
    Kind kind = Kind::other;
    QString detail;
    bool operator==(const KeyringFailure&) const = default;
};

enum class KeyringAction { store, remove };

// What the operator reads when storing or removing a key failed.
QString keyringFailureMessage(const KeyringFailure& failure, KeyringAction action);
// What the operator reads when the key of `serviceName` ("DeepL") could not be read.
QString keyringReadFailureMessage(const KeyringFailure& failure, const QString& serviceName);
// The message when no keyring answers a store.
QString noKeyringMessage();

class SecretStore : public QObject {
    Q_OBJECT
public:
    // The secret (none when there is none) or why the keyring could not be read.
    using ReadDone = std::function<void(std::optional<QByteArray> secret, std::optional<KeyringFailure> failure)>;
    using Done = std::function<void(std::optional<KeyringFailure> failure)>;

    virtual void read(const QString& service, const QString& account, ReadDone done) = 0;
    // Replaces the secret in one write. On failure the old secret stays.
    virtual void write(const QString& service, const QString& account, const QByteArray& secret, Done done) = 0;
    // Deletes the secret; having none is no failure.
    virtual void remove(const QString& service, const QString& account, Done done) = 0;

    // One of the keyring's own prompts is open, waiting for the operator.
    bool prompting() const { return prompts_ > 0; }

signals:
    void promptingChanged();

protected:
    void promptOpened();
    void promptClosed();

private:
    int prompts_ = 0;
};

// The Secret Service (GNOME Keyring, KWallet) on the session bus. Items carry the attributes
// user = account, server = service, type = "base64" (the secret's encoding), as earlier builds
// wrote them, so keys stored before stay readable.
class KeyringSecretStore : public SecretStore {
public:
    // `bus` is the session bus unless given, reached on the first call: connecting may wait for a
    // bus to be started. A call the keyring leaves unanswered for `answerTimeoutMs` fails. Its
    // prompts wait for the operator without a limit.
    explicit KeyringSecretStore(std::optional<QDBusConnection> bus = std::nullopt, int answerTimeoutMs = 20000);

    void read(const QString& service, const QString& account, ReadDone done) override;
    void write(const QString& service, const QString& account, const QByteArray& secret, Done done) override;
    void remove(const QString& service, const QString& account, Done done) override;

private:
    friend class KeyringCall;
    QDBusConnection& bus();
    std::optional<QDBusConnection> bus_;
    int timeoutMs_;
};

// Held in memory for tests; answers at once. `unavailable` makes every write fail as with no
// keyring running.
class MemorySecretStore : public SecretStore {
public:
    void read(const QString& service, const QString& account, ReadDone done) override;
    void write(const QString& service, const QString& account, const QByteArray& secret, Done done) override;
    void remove(const QString& service, const QString& account, Done done) override;

    bool unavailable = false;
    int reads = 0;
    std::map<std::pair<QString, QString>, QByteArray> secrets;
};

} // namespace lumetra
