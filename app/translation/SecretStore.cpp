#include "app/translation/SecretStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace lumetra {
namespace {

// A keyring that does not answer at all must not hold the window for ever.
constexpr int keyringTimeoutMs = 20000;

// Runs the job to its end in a local loop that leaves user input queued. Returns false when the
// keyring did not answer in time; the job then deletes itself when it ends.
bool runToEnd(QKeychain::Job* job)
{
    QEventLoop loop;
    QObject guard;
    bool ended = false;
    QObject::connect(job, &QKeychain::Job::finished, &guard, [&] {
        ended = true;
        loop.quit();
    });
    QTimer::singleShot(keyringTimeoutMs, &guard, [&] { loop.quit(); });
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->start();
    if (!ended) loop.exec(QEventLoop::ExcludeUserInputEvents);
    return ended;
}

QString failureMessage(QKeychain::Error error)
{
    if (error == QKeychain::AccessDeniedByUser || error == QKeychain::AccessDenied)
        //: A key could not be stored: the keyring refused access
        return QCoreApplication::translate("SecretStore", "The keyring refused access: the key was not stored.");
    return noKeyringMessage();
}

} // namespace

QString noKeyringMessage()
{
    //: A key could not be stored because no keyring service answers
    return QCoreApplication::translate(
        "SecretStore", "No keyring is running (Secret Service): the key was not stored. Start your desktop's keyring "
                       "and try again.");
}

std::optional<QByteArray> KeyringSecretStore::read(const QString& service, const QString& account)
{
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setKey(account);
    if (!runToEnd(job) || job->error() != QKeychain::NoError) return std::nullopt;
    return job->binaryData();
}

std::optional<QString> KeyringSecretStore::write(const QString& service, const QString& account, const QByteArray& secret)
{
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setKey(account);
    job->setBinaryData(secret);
    if (!runToEnd(job)) return noKeyringMessage();
    if (job->error() != QKeychain::NoError) return failureMessage(job->error());
    return std::nullopt;
}

std::optional<QString> KeyringSecretStore::remove(const QString& service, const QString& account)
{
    auto* job = new QKeychain::DeletePasswordJob(service);
    job->setKey(account);
    if (!runToEnd(job)) return noKeyringMessage();
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        return failureMessage(job->error());
    return std::nullopt;
}

std::optional<QByteArray> MemorySecretStore::read(const QString& service, const QString& account)
{
    ++reads;
    const auto found = secrets.find({service, account});
    if (found == secrets.end()) return std::nullopt;
    return found->second;
}

std::optional<QString> MemorySecretStore::write(const QString& service, const QString& account, const QByteArray& secret)
{
    if (unavailable) return noKeyringMessage();
    secrets[{service, account}] = secret;
    return std::nullopt;
}

std::optional<QString> MemorySecretStore::remove(const QString& service, const QString& account)
{
    if (unavailable) return noKeyringMessage();
    secrets.erase({service, account});
    return std::nullopt;
}

} // namespace lumetra
