#pragma once

// Our own small updater: it reads the update feed, proves it signed by the release key built into
// the application (else drops it, logged, before anything of it is offered or downloaded), says
// whether it offers a newer version,
// downloads the package beside the other caches and proves it (length, SHA-256, Ed25519 signature
// by the release key built into the application). It never installs anything: DirectDistribution
// hands a proven package to the system's package installer. A request carries nothing about the
// operator: no cookies, no language, only "Lumetra/<version>" as its user agent.

#include "app/updates/UpdateFeed.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

#include <functional>

class QSaveFile;
class QTimer;

namespace lumetra {

class WebAccess;
class WebReply;

struct UpdaterSettings {
    QUrl feed;              // empty: this build has no update server
    QByteArray publicKey;   // raw Ed25519 key, 32 bytes
    QString version;        // the running version, the one thing a request tells
    QString downloadFolder; // where packages are kept
    // Tests only: http://127.0.0.1 addresses are accepted too. Everything else must be https.
    bool allowLoopbackHttp = false;
    // A check ends by then, whatever the server does (a feed sent a byte at a time included).
    int checkTimeLimitMs = 60000;

    // The build's own: LUMETRA_UPDATE_FEED, LUMETRA_UPDATE_PUBLIC_KEY, the application's version and
    // the cache folder.
    static UpdaterSettings fromBuild();
};

struct UpdateCheck {
    // dropped: the feed is not signed by the release key; it is logged and nothing of it is shown.
    enum class Outcome { noServer, upToDate, available, failed, dropped };
    Outcome outcome = Outcome::failed;
    std::optional<UpdateOffer> offer; // when available
    QString message;                  // when failed: what went wrong, fit to show
};

class Updater : public QObject {
    Q_OBJECT
public:
    explicit Updater(UpdaterSettings settings, QObject* parent = nullptr);
    ~Updater() override;

    const UpdaterSettings& settings() const { return settings_; }
    // The update server's host name, empty without one.
    QString serverHost() const { return settings_.feed.host(); }

    // Reads the feed; `checked` follows, also for a build without a server. A check or download
    // under way is cancelled first.
    void check();
    // Downloads and proves the package; `downloaded` with its path, or `downloadFailed`.
    void download(const UpdateOffer& offer);
    // Stops what is under way; no signal follows for it.
    void cancel();
    bool busy() const { return !reply_.isNull() || waitingForNetwork_; }

signals:
    void checked(const lumetra::UpdateCheck& check);
    void progress(qint64 received, qint64 total);
    void downloaded(const QString& path);
    void downloadFailed(const QString& message);

private:
    // Runs `then` once the network module has loaded (on a later turn of the event loop), or
    // `fail` with the reason it cannot; neither when cancelled first.
    void withNetwork(std::function<void()> then, std::function<void(const QString&)> fail);
    void startCheck();
    void startDownload(const UpdateOffer& offer, const QString& path);
    WebReply* get(const QUrl& url, qint64 readBufferSize = 0);
    bool allowed(const QUrl& url) const;
    void drop(WebReply* reply);
    void finishCheck(WebReply* reply);
    QString transportMessage(WebReply* reply) const;
    void checkTimedOut(WebReply* reply);

    UpdaterSettings settings_;
    WebAccess* network_ = nullptr; // made once the network module has loaded
    quint64 generation_ = 0;       // of the last request: a cancelled one does not go on
    bool waitingForNetwork_ = false;
    QPointer<WebReply> reply_;
    QTimer* checkDeadline_;
    std::unique_ptr<QSaveFile> package_; // the download under way, discarded unless proven
};

} // namespace lumetra
