// The network module: what needs Qt's network library, the QR encoder or libcrypto
// (app/network/NetworkModule.h says why they are apart).

#include "app/network/NetworkModule.h"
#include "app/phones/PhoneSockets.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <openssl/evp.h>
#include <qrencode.h>

#include <memory>

namespace {

using namespace lumetra;

// Presents a QNetworkReply as a WebReply: Qt's signals are passed on to the callbacks readyRead,
// progress and finished, and the other calls go straight to the reply.
class QtWebReply final : public WebReply {
public:
    QtWebReply(QNetworkReply* reply, QObject* parent) : reply_(reply)
    {
        setParent(parent);
        // Ties the reply's life to the wrapper: deleting the wrapper deletes the reply, so reply_
        // is valid as long as the wrapper lives.
        reply->setParent(this);
        // Each callback runs as a copy: it may clear or replace itself.
        QObject::connect(reply, &QNetworkReply::readyRead, this, [this] {
            if (auto run = readyRead) run();
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
            if (auto run = progress) run(received, total);
        });
        QObject::connect(reply, &QNetworkReply::finished, this, [this] {
            if (auto run = finished) run();
        });
    }

    QByteArray readAll() override { return reply_->readAll(); }
    qint64 bytesAvailable() const override { return reply_->bytesAvailable(); }
    int status() const override
    {
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // The attribute is missing until a response header has arrived, and stays so when the
        // connection fails; 0 then means no status.
        return status.isValid() ? status.toInt() : 0;
    }
    Error error() const override
    {
        switch (reply_->error()) {
        case QNetworkReply::NoError: return Error::none;
        // Qt reports an expired transfer timeout as a cancelled operation, and a call of abort()
        // in the same way, so both arrive here as timedOut.
        case QNetworkReply::OperationCanceledError: return Error::timedOut;
        default: return Error::other;
        }
    }
    QString errorString() const override { return reply_->errorString(); }
    QUrl url() const override { return reply_->url(); }
    bool isOpen() const override { return reply_->isOpen(); }
    bool isFinished() const override { return reply_->isFinished(); }
    // Qt emits finished() for an aborted reply as well, so a caller that aborts a running request
    // must expect its finished callback.
    void abort() override { reply_->abort(); }

private:
    QNetworkReply* reply_;
};

class QtWebAccess final : public WebAccess {
public:
    explicit QtWebAccess(QObject* parent) : network_(new QNetworkAccessManager(this))
    {
        setParent(parent);
        // Nothing of a request outlives it: no disk cache (none is set), no cookies kept.
        network_->setCookieJar(nullptr);
    }

    WebReply* send(const WebRequest& request) override
    {
        QNetworkRequest wire(request.url);
        for (const auto& [name, value] : request.headers) wire.setRawHeader(name, value);
        // sameOrigin follows a redirect only to the same scheme, host and port. Otherwise another
        // host is allowed, but not a step down from https to http.
        wire.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          request.redirects == WebRequest::Redirects::sameOrigin
                              ? QNetworkRequest::SameOriginRedirectPolicy
                              : QNetworkRequest::NoLessSafeRedirectPolicy);
        wire.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        wire.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        // Manual keeps Qt from adding or storing cookies and, for authentication, from using
        // credentials cached by an earlier request.
        wire.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        wire.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        wire.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
        wire.setTransferTimeout(request.transferTimeoutMs);
        // A body that is present but empty still counts as a body; only an absent one takes the
        // form without data.
        QNetworkReply* reply = request.body ? network_->sendCustomRequest(wire, request.method, *request.body)
                                            : network_->sendCustomRequest(wire, request.method);
        // With a limit Qt stops taking data from the network once the buffer is full, until the
        // caller reads some. Without one the buffer grows as needed.
        if (request.readBufferSize > 0) reply->setReadBufferSize(request.readBufferSize);
        // The reply belongs to this object, so replies still alive go when the access is deleted.
        return new QtWebReply(reply, this);
    }

private:
    QNetworkAccessManager* network_;
};

PhoneSocketSide* makePhoneSockets(const PhoneServerLimits& limits, PhoneSocketFigures& figures, PhoneSocketHooks hooks,
                                  std::chrono::steady_clock::time_point epoch)
{
    return new PhoneSockets(limits, figures, std::move(hooks), epoch);
}

WebAccess* makeWebAccess(QObject* parent) { return new QtWebAccess(parent); }

// Answers true only for a signature that matches; wrong lengths and failures inside libcrypto give
// false, just as a mismatch does.
bool verifyEd25519(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey)
{
    // A raw Ed25519 key is 32 bytes and a signature 64.
    if (publicKey.size() != 32 || signature.size() != 64) return false;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()),
                                    size_t(publicKey.size())),
        EVP_PKEY_free);
    if (!key) return false;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The digest stays null because Ed25519 does its own hashing; libcrypto refuses one named
    // here, and takes the message in a single call rather than in pieces.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // The result can be 0 for a mismatch or negative for an error, so it is compared with 1: as a
    // plain bool, a negative value would read as true.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), size_t(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.data()), size_t(message.size()))
        == 1;
}

// Fills width and modules only on success; when the data cannot be encoded both keep their earlier
// values.
bool qrCode(const QByteArray& data, int& width, std::vector<unsigned char>& modules)
{
    // Version 0 lets the library choose the smallest symbol that holds the data at error
    // correction level M.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(data.size()), reinterpret_cast<const unsigned char*>(data.constData()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code) return false;
    width = code->width;
    modules.resize(size_t(width) * size_t(width));
    // Only the lowest bit tells dark (1) from light (0); the library uses the others for its own
    // marks. Modules run row by row: at width 21 there are 441, and row 2, column 3 is index 2 *
    // 21 + 3 = 45.
    for (size_t i = 0; i < modules.size(); ++i) modules[i] = code->data[i] & 1;
    return true;
}

// Filled by position, so the order here must follow the fields of NetworkEntries.
constexpr NetworkEntries entries{makePhoneSockets, makeWebAccess, verifyEd25519, qrCode};

} // namespace

// The build it belongs to: a module of another build (an update installed while the application
// runs) may not match the types above.
extern "C" __attribute__((visibility("default"))) const char lumetraModuleBuild[] = LUMETRA_MODULE_BUILD;

// The functions above have internal linkage and are reached through this table. The extern "C"
// gives the constant an unmangled name and external linkage, which a const at namespace scope
// would otherwise lack.
extern "C" __attribute__((visibility("default"))) const NetworkEntries lumetraNetworkEntries = entries;
