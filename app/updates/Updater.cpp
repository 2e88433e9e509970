#include "app/updates/Updater.h"

#include "app/network/NetworkModule.h"
#include "app/updates/BuildSettings.h"
#include "app/updates/Version.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

namespace lumetra {
namespace {

Q_LOGGING_CATEGORY(updatesLog, "lumetra.updates")

constexpr int transferTimeoutMs = 30000;

QString insecureMessage()
{
    //: An update address that is not encrypted is refused
    return QCoreApplication::translate("Updates", "The update address does not use HTTPS, so Lumetra does not use it.");
}

QString notSavedMessage(const QString& reason)
{
    //: The downloaded update cannot be saved; %1 says why
    return QCoreApplication::translate("Updates", "The update could not be saved: %1").arg(reason);
}

// A name for the package in the download folder: the address's own, in safe characters.
QString packageFileName(const UpdateOffer& offer)
{
    QString name = offer.package.fileName();
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._+~-]")), QStringLiteral("_"));
    if (name.isEmpty() || name.startsWith(u'.')) name = QStringLiteral("lumetra-update");
    return name;
}

} // namespace

UpdaterSettings UpdaterSettings::fromBuild()
{
    UpdaterSettings settings;
    settings.feed = QUrl(buildSettings::updateFeed(), QUrl::StrictMode);
    settings.publicKey = buildSettings::updatePublicKey();
    settings.version = QCoreApplication::applicationVersion();
    settings.downloadFolder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("updates"));
    return settings;
}

Updater::Updater(UpdaterSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), checkDeadline_(new QTimer(this))
{
    checkDeadline_->setSingleShot(true);
}

Updater::~Updater() { cancel(); }

bool Updater::allowed(const QUrl& url) const
{
    if (!url.isValid()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    return settings_.allowLoopbackHttp && url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1");
}

void Updater::withNetwork(std::function<void()> then, std::function<void(const QString&)> fail)
{
    const quint64 generation = ++generation_;
    waitingForNetwork_ = true;
    networkModule::whenLoaded(this, [this, generation, then = std::move(then), fail = std::move(fail)](const NetworkEntries* entries) {
        if (generation != generation_) return;
        waitingForNetwork_ = false;
        if (!entries) return fail(networkModule::missingMessage());
        if (!network_) network_ = entries->makeWebAccess(this);
        then();
    });
}

WebReply* Updater::get(const QUrl& url, qint64 readBufferSize)
{
    WebRequest request;
    request.url = url;
    // The version is all a request tells: no cookies, no stored credentials, and "*" in place of
    // the language Qt would otherwise send.
    request.headers = {{"User-Agent", (QStringLiteral("Lumetra/") + settings_.version).toUtf8()}, {"Accept-Language", "*"}};
    // An https address may move to another https one, never to plain http.
    request.redirects = WebRequest::Redirects::noLessSafe;
    request.transferTimeoutMs = transferTimeoutMs;
    request.readBufferSize = readBufferSize;
    WebReply* reply = network_->send(request);
    reply_ = reply;
    return reply;
}

// Forgets a request without a signal: its reply goes, and a package being written is discarded.
void Updater::drop(WebReply* reply)
{
    if (reply_ == reply) reply_.clear();
    reply->readyRead = nullptr;
    reply->progress = nullptr;
    reply->finished = nullptr;
    if (!reply->isFinished()) reply->abort();
    reply->deleteLater();
    package_.reset();
}

void Updater::cancel()
{
    ++generation_;
    waitingForNetwork_ = false;
    checkDeadline_->stop();
    checkDeadline_->disconnect(this);
    if (WebReply* reply = reply_.data()) drop(reply);
    package_.reset();
}

QString Updater::transportMessage(WebReply* reply) const
{
    if (const int status = reply->status(); status > 0)
        //: The update server answered with an error; %1 is its HTTP status
        return tr("The update server answered with error %1.").arg(status);
    if (reply->error() == WebReply::Error::timedOut)
        //: The update server sent nothing for half a minute
        return tr("The update server did not answer in time.");
    //: The update server cannot be reached; %1 is the network's reason
    return tr("The update server could not be reached: %1").arg(reply->errorString());
}

void Updater::check()
{
    cancel();
    const auto report = [this](UpdateCheck result) {
        QTimer::singleShot(0, this, [this, result] { emit checked(result); });
    };
    if (settings_.feed.isEmpty()) return report({UpdateCheck::Outcome::noServer, std::nullopt, {}});
    if (!allowed(settings_.feed)) return report({UpdateCheck::Outcome::failed, std::nullopt, insecureMessage()});
    withNetwork([this] { startCheck(); },
                [this](const QString& message) { emit checked({UpdateCheck::Outcome::failed, std::nullopt, message}); });
}

void Updater::startCheck()
{
    WebReply* reply = get(settings_.feed, maxFeedBytes + 1);
    // The transfer timeout only notices silence; a server that keeps sending a byte now and then
    // would hold the check for ever.
    connect(checkDeadline_, &QTimer::timeout, this, [this, reply] { checkTimedOut(reply); });
    checkDeadline_->start(settings_.checkTimeLimitMs);
    reply->readyRead = [this, reply] {
        // A feed is small: anything larger is not one and is not read on.
        if (reply->bytesAvailable() <= maxFeedBytes) return;
        drop(reply);
        //: An update check got an answer far too large to be an update feed
        emit checked({UpdateCheck::Outcome::failed, std::nullopt, tr("The update server sent an answer Lumetra cannot read.")});
    };
    reply->finished = [this, reply] { finishCheck(reply); };
}

void Updater::checkTimedOut(WebReply* reply)
{
    if (reply_ != reply) return;
    drop(reply);
    //: An update check did not get the whole feed within its time limit
    emit checked({UpdateCheck::Outcome::failed, std::nullopt, tr("The update server did not answer in time.")});
}

void Updater::finishCheck(WebReply* reply)
{
    checkDeadline_->stop();
    checkDeadline_->disconnect(this);
    reply->deleteLater();
    if (reply_ == reply) reply_.clear();
    UpdateCheck result;
    if (reply->error() != WebReply::Error::none) {
        result.message = transportMessage(reply);
        emit checked(result);
        return;
    }
    try {
        UpdateOffer offer = parseUpdateFeed(reply->readAll(), reply->url());
        // Nothing of a feed the makers did not sign reaches the operator, not even an error.
        if (!isSignedFeed(offer, settings_.publicKey)) {
            qCWarning(updatesLog).noquote()
                << (offer.signature.isEmpty() ? "Dropped an unsigned update feed from" : "Dropped an update feed "
                                                                                          "not signed by the release key from")
                << reply->url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
            result.outcome = UpdateCheck::Outcome::dropped;
            emit checked(result);
            return;
        }
        const auto offered = parseReleaseVersion(offer.version.toStdString());
        const auto running = parseReleaseVersion(settings_.version.toStdString());
        const bool newer = offered && (!running || compareReleaseVersions(*offered, *running) > 0);
        result.outcome = newer ? UpdateCheck::Outcome::available : UpdateCheck::Outcome::upToDate;
        if (newer) result.offer = std::move(offer);
    } catch (const UpdateError& error) {
        result.message = QString::fromUtf8(error.what());
    }
    emit checked(result);
}

void Updater::download(const UpdateOffer& offer)
{
    cancel();
    const auto failLater = [this](const QString& message) {
        QTimer::singleShot(0, this, [this, message] { emit downloadFailed(message); });
    };
    if (!allowed(offer.package)) return failLater(insecureMessage());
    const QString folder = settings_.downloadFolder;
    const QString path = QDir(folder).filePath(packageFileName(offer));
    // The package reaches its name only once proven; until then it is a temporary file beside it.
    package_ = std::make_unique<QSaveFile>(path);
    if (!QDir().mkpath(folder) || !package_->open(QIODevice::WriteOnly)) {
        const QString message = notSavedMessage(package_->errorString());
        package_.reset();
        return failLater(message);
    }
    // The file stays open while the module loads; cancel() discards it.
    withNetwork([this, offer, path] { startDownload(offer, path); },
                [this](const QString& message) {
                    package_.reset();
                    emit downloadFailed(message);
                });
}

void Updater::startDownload(const UpdateOffer& offer, const QString& path)
{
    auto hash = std::make_shared<QCryptographicHash>(QCryptographicHash::Sha256);
    auto received = std::make_shared<int64_t>(0);
    WebReply* reply = get(offer.package);
    const auto fail = [this, reply](const QString& message) {
        drop(reply);
        emit downloadFailed(message);
    };
    reply->readyRead = [this, reply, hash, received, offer, fail] {
        const QByteArray bytes = reply->readAll();
        // An error page is not the package; the status says what went wrong when it ends.
        if (reply->status() >= 300) return;
        *received += bytes.size();
        // More than announced is not the package: stop rather than fill the disk.
        if (*received > offer.length) {
            return fail(tr("The downloaded update does not have the size the update server announced. It was not "
                           "installed."));
        }
        hash->addData(bytes);
        if (package_->write(bytes) != bytes.size()) return fail(notSavedMessage(package_->errorString()));
    };
    reply->progress = [this, offer](qint64 got, qint64) { emit progress(got, offer.length); };
    reply->finished = [this, reply, hash, received, offer, path, fail] {
        if (reply->error() != WebReply::Error::none) return fail(transportMessage(reply));
        try {
            verifyPackage(*received, hash->result(), offer, settings_.publicKey);
        } catch (const UpdateError& error) {
            return fail(QString::fromUtf8(error.what()));
        }
        std::unique_ptr<QSaveFile> package = std::move(package_);
        drop(reply);
        if (!package->commit()) return emit downloadFailed(notSavedMessage(package->errorString()));
        emit downloaded(path);
    };
}

} // namespace lumetra
