#pragma once

// The keyring stand-in: one secret per (service, account). The application's store is the
// desktop's Secret Service through QtKeychain; tests use the in-memory store behind the same
// interface. There is no plain-text fallback: without a keyring nothing is stored and the
// caller is told so. Calls are synchronous, on the calling thread.

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <utility>

namespace lumetra {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The stored secret; none when there is none or it cannot be read.
    virtual std::optional<QByteArray> read(const QString& service, const QString& account) = 0;
    // Replaces the secret in one write. On failure the old secret stays and the message says why.
    virtual std::optional<QString> write(const QString& service, const QString& account, const QByteArray& secret) = 0;
    // Deletes the secret; having none is no failure.
    virtual std::optional<QString> remove(const QString& service, const QString& account) = 0;
};

// The Secret Service (GNOME Keyring, KWallet) through QtKeychain.
class KeyringSecretStore : public SecretStore {
public:
    std::optional<QByteArray> read(const QString& service, const QString& account) override;
    std::optional<QString> write(const QString& service, const QString& account, const QByteArray& secret) override;
    std::optional<QString> remove(const QString& service, const QString& account) override;
};

// Held in memory for tests; `unavailable` makes every write fail as with no keyring running.
class MemorySecretStore : public SecretStore {
public:
    std::optional<QByteArray> read(const QString& service, const QString& account) override;
    std::optional<QString> write(const QString& service, const QString& account, const QByteArray& secret) override;
    std::optional<QString> remove(const QString& service, const QString& account) override;

    bool unavailable = false;
    int reads = 0;
    std::map<std::pair<QString, QString>, QByteArray> secrets;
};

// The message when no keyring answers.
QString noKeyringMessage();

} // namespace lumetra
