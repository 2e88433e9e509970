/*
 * Turns a translation request, held as a plain value, into one web call and reports a body or a
 * TranslationError. The free functions shape requests, build URLs and word failures. send() copies
 * the request, waits for the network module and passes the call to a WebAccess that later calls
 * reuse. A small shared record links the loader callback, the reply's handlers and the returned
 * cancel function, and its flags decide which outcome is reported. The hosts are settled in the
 * constructor.
 */
#include "app/translation/TranslationClient.h"

#include "app/network/NetworkModule.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <memory>

namespace lumetra {
namespace {

QString tr(const char* text) { return QCoreApplication::translate("TranslationClient", text); }

QString nameOf(TranslationService service)
{
    const std::u16string_view name = serviceName(service);
    // The length is passed along because a string view need not end in a null character.
    return QString::fromUtf16(name.data(), qsizetype(name.size()));
}

bool isLoopback(const QUrl& url)
{
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) return false;
    // A loopback address written out (127.0.0.0/8, ::1 or ::ffff:127.x.x.x), never a name.
    const QByteArray host = url.host().toLatin1();
    in_addr v4{};
    if (::inet_pton(AF_INET, host.constData(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, host.constData(), &v6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

// One host that fails turns down the whole set, so the constructor cannot end up with a mix of
// test and vendor hosts.
bool allLoopback(const TranslationHosts& hosts)
{
    for (const QUrl& url : {hosts.deepLFree, hosts.deepLPaid, hosts.claude, hosts.openAI, hosts.gemini}) {
        if (!isLoopback(url)) return false;
    }
    return true;
}

// The service's own explanation: "error.message", else a top-level "message".
QString detailOf(const QByteArray& body)
{
    // Parsing with exceptions off turns malformed input, such as an HTML error page, into a
    // discarded value, which is not an object and gives an empty detail.
    const auto json = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (!json.is_object()) return {};
    if (const auto error = json.find("error"); error != json.end() && error->is_object()) {
        if (const auto message = error->find("message"); message != error->end() && message->is_string())
            return QString::fromStdString(message->get<std::string>());
    }
    if (const auto message = json.find("message"); message != json.end() && message->is_string())
        return QString::fromStdString(message->get<std::string>());
    return {};
}

} // namespace

TranslationRequest withJsonBody(TranslationRequest request, nlohmann::json body)
{
    request.method = "POST";
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = std::move(body);
    return request;
}

QByteArray encodedBody(const TranslationRequest& request)
{
    if (!request.body) return {};
    // Invalid UTF-8 in a string becomes a replacement character; under the default handler dump()
    // would throw.
    return QByteArray::fromStdString(request.body->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

QByteArray headerValue(const TranslationRequest& request, const QByteArray& name)
{
    for (const auto& [key, value] : request.headers) {
        // HTTP header names ignore case. The first match wins when a name occurs twice.
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

TranslationHosts standardTranslationHosts()
{
    return {QUrl(QStringLiteral("https://api-free.deepl.com")), QUrl(QStringLiteral("https://api.deepl.com")),
            QUrl(QStringLiteral("https://api.anthropic.com")), QUrl(QStringLiteral("https://api.openai.com")),
            QUrl(QStringLiteral("https://generativelanguage.googleapis.com"))};
}

QUrl serviceUrl(const QUrl& host, const QByteArray& encodedPathAndQuery)
{
    const QByteArray base = host.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                                .toEncoded(QUrl::FullyEncoded);
    // The path arrives encoded and is parsed as such, so a "%2F" in it is not encoded again.
    // Strict mode yields an invalid URL for malformed input instead of repairing it.
    return QUrl::fromEncoded(base + encodedPathAndQuery, QUrl::StrictMode);
}

QString translationFailureMessage(int status, const QByteArray& body, TranslationService service)
{
    const QString name = nameOf(service);
    QString headline;
    if (status == 401 || status == 403)
        //: A web service refused the operator's key; %1 is the service ("DeepL")
        headline = tr("%1 did not accept the key: check it in Settings > Translation.").arg(name);
    else if (status == 429)
        //: A web service refused because of its rate or the account's limit; %1 is the service
        headline = tr("%1 is receiving too many requests, or the account has reached its limit: try again later.")
                       .arg(name);
    else
        //: A web service failed; %1 is the service, %2 the HTTP status (a plain number)
        headline = tr("%1 could not translate (error %2).").arg(name, QString::number(status));
    const QString detail = detailOf(body);
    return detail.isEmpty() ? headline : headline + QStringLiteral("\n\n") + detail;
}

QString withoutKey(QString message, const QString& key)
{
    // QString::replace with an empty search text would insert the ellipsis around every character,
    // so a request without a key must skip it.
    if (!key.isEmpty()) message.replace(key, QStringLiteral("…"));
    return message;
}

TranslationClient::TranslationClient(QObject* parent) : TranslationClient(standardTranslationHosts(), parent) {}

TranslationClient::TranslationClient(const TranslationHosts& hosts, QObject* parent)
    : QObject(parent), hosts_(allLoopback(hosts) ? hosts : standardTranslationHosts())
{
}

TranslationClient::~TranslationClient() = default;

void TranslationClient::setIdleTimeoutMs(int ms) { idleTimeoutMs_ = ms; }

std::function<void()> TranslationClient::send(const TranslationRequest& request, TranslationService service, Done done)
{
    WebRequest wire;
    wire.method = request.method;
    wire.url = request.url;
    wire.headers = request.headers;
    if (request.body) wire.body = encodedBody(request);
    // A key goes to its own host only: a redirect to another origin is not followed.
    wire.redirects = WebRequest::Redirects::sameOrigin;
    // Read when send() is called, so a later setIdleTimeoutMs() affects only later requests.
    wire.transferTimeoutMs = idleTimeoutMs_;

    struct Call {
        bool cancelled = false;
        bool started = false;
        bool tooLarge = false;
        QPointer<WebReply> reply;
    };
    auto call = std::make_shared<Call>();
    // The request leaves once the network module has loaded (it has, but for the first seconds).
    networkModule::whenLoaded(this, [this, wire, call, key = request.key, service, done = std::move(done)](
                                        const NetworkEntries* entries) mutable {
        // Splits cancelling in two: before this point the cancel function only raises a flag,
        // which the next line reports; afterwards it has to abort the reply.
        call->started = true;
        if (call->cancelled) return done(TranslationError::cancellation());
        if (!entries) return done(TranslationError(networkModule::missingMessage(), TranslationError::Kind::transport));
        if (!network_) network_ = entries->makeWebAccess(this);
        WebReply* reply = network_->send(wire);
        call->reply = reply;
        reply->progress = [reply, call](qint64 received, qint64 total) {
            // Both the bytes received and the announced total count, so a reply announcing 9 MiB
            // is cut off early, while one of exactly 8388608 bytes passes.
            if (call->tooLarge || (received <= maxReplyBytes && total <= maxReplyBytes)) return;
            // Set before abort(), so the finished handler finds the reason however soon it runs.
            call->tooLarge = true;
            reply->abort();
        };
        reply->finished = [reply, call, key, service, done = std::move(done)] {
            // Deletion is deferred because this handler is stored in the reply and is still
            // running.
            reply->deleteLater();
            // The flags come before the status: an aborted reply may already carry a 200 with only
            // part of its body.
            if (call->cancelled) return done(TranslationError::cancellation());
            if (call->tooLarge)
                //: A web service answered with far more data than a translation; %1 is the service ("DeepL")
                return done(TranslationError(tr("%1 sent a reply far larger than any translation.").arg(nameOf(service))));
            const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
            // A positive status means the service answered, so its code decides, even if the reply
            // also reports an error. Only without one is the failure a transport error.
            if (const int code = reply->status(); code > 0) {
                if (code >= 200 && code <= 299) return done(body);
                return done(TranslationError(withoutKey(translationFailureMessage(code, body, service), key)));
            }
            if (reply->error() == WebReply::Error::timedOut)
                //: A web service sent nothing for five minutes
                return done(TranslationError(tr("The service did not answer in time."), TranslationError::Kind::transport));
            return done(TranslationError(withoutKey(reply->errorString(), key), TranslationError::Kind::transport));
        };
    });
    // Holds only the shared record, not the client, so it can still be called after the client is
    // gone.
    return [call] {
        if (call->cancelled) return;
        if (!call->started) {
            call->cancelled = true;
            return;
        }
        WebReply* reply = call->reply.data();
        // A finished or deleted reply leaves the flag down, so a result that has already arrived
        // is not turned into a cancellation.
        if (!reply || reply->isFinished()) return;
        call->cancelled = true;
        reply->abort();
    };
}

} // namespace lumetra

namespace lumetra {

void failLater(QObject* context, std::function<void()> fail)
{
    // Queued, so `fail` runs after the caller has returned; it is dropped if `context` is
    // destroyed first.
    QMetaObject::invokeMethod(context, std::move(fail), Qt::QueuedConnection);
}

} // namespace lumetra
