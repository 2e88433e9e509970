#pragma once

// What needs the network's libraries is a module, lumetra-network.so, found where the readers'
// modules are (document/ReaderModules.h): the phone server's sockets, the web requests of
// translation and updates (Qt's network library, which brings Kerberos, the proxy library and
// Brotli), the QR codes of the phone links and the signature check of updates (OpenSSL). The
// application does not load those libraries at every start: the module loads on a worker thread
// once the first window shows, or on the phone server's thread when it starts, and the window's
// thread never waits for it. The types here cross the module's edge.
//
// A module missing or of another build leaves the rest of the application as it is: each feature
// that needs it says so where it is used.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace lumetra {

// The phone server's (app/phones/PhoneSocketSide.h).
class PhoneSocketSide;
struct PhoneServerLimits;
struct PhoneSocketFigures;
struct PhoneSocketHooks;

struct WebRequest {
    QByteArray method = "GET";
    QUrl url;
    std::vector<std::pair<QByteArray, QByteArray>> headers; // in the order they are sent
    std::optional<QByteArray> body;
    // sameOrigin: a redirect stays with the host; noLessSafe: https may move to another https.
    enum class Redirects { sameOrigin, noLessSafe };
    Redirects redirects = Redirects::sameOrigin;
    int transferTimeoutMs = 30000; // the longest silence waited out
    qint64 readBufferSize = 0;     // 0: no bound
};

// A request under way. No cache, no cookies, no stored credentials. The callbacks run on the
// thread that sent it; deleted with deleteLater() once done with, or with its WebAccess.
class WebReply : public QObject {
public:
    enum class Error { none, timedOut, other }; // timedOut: silent past the transfer timeout, or aborted
    std::function<void()> readyRead;
    std::function<void(qint64 received, qint64 total)> progress;
    std::function<void()> finished;

    virtual QByteArray readAll() = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual int status() const = 0; // the HTTP status, 0 without one
    virtual Error error() const = 0;
    virtual QString errorString() const = 0;
    virtual QUrl url() const = 0;
    virtual bool isOpen() const = 0;
    virtual bool isFinished() const = 0;
    virtual void abort() = 0;
};

class WebAccess : public QObject {
public:
    // The reply is a child of this object.
    virtual WebReply* send(const WebRequest& request) = 0;
};

// The module's one entry: a table of what it offers.
struct NetworkEntries {
    // The phone server's socket side, made on the thread it is to live on.
    PhoneSocketSide* (*makePhoneSockets)(const PhoneServerLimits& limits, PhoneSocketFigures& figures,
                                         PhoneSocketHooks hooks, std::chrono::steady_clock::time_point epoch);
    WebAccess* (*makeWebAccess)(QObject* parent);
    // Whether `signature` is the Ed25519 signature of `message` by `publicKey` (32 raw bytes).
    bool (*verifyEd25519)(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey);
    // The QR code of `data` (medium error correction): `width` modules square, one byte each,
    // 1 for dark; false when none can be made.
    bool (*qrCode)(const QByteArray& data, int& width, std::vector<unsigned char>& modules);
};

namespace networkModule {

inline constexpr const char* file = "lumetra-network.so";
inline constexpr const char* entry = "lumetraNetworkEntries";

// Loads the module where it is called (the phone server's thread, a worker); nullptr when it is
// missing or of another build.
const NetworkEntries* load();
// The module's entries when it has loaded, without loading it.
const NetworkEntries* loaded();
// Loads the module on a worker thread, once; nothing waits for it. Ends a hold.
void loadInBackground();
// Until loadInBackground(), nothing loads the module in the background: what asks for it waits
// (the update check at launch waits for the first window rather than slow it down).
void holdUntilLoadInBackground();
// `ready` runs on the main thread once the module has been looked for (never at once, even when
// it is loaded already), with its entries or nullptr; not when `context` has gone by then.
void whenLoaded(QObject* context, std::function<void(const NetworkEntries*)> ready);
// What a feature that needs the module says when it is missing.
QString missingMessage();
// Tests only: forgets the module found, so that the next load looks for it again (where
// readerModules::lookInFolderForTesting says).
void forgetForTesting();

} // namespace networkModule

} // namespace lumetra
