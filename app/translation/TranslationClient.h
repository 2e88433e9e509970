#pragma once

// Every web request of translation goes through one sender on one shared client: no cache, no
// cookies, one attempt, a 2xx reply gives the body and any other the operator's message by status.
// Requests are built by plain functions as values, over the hosts the client was made with; the
// client only sends them. Tests may give it loopback hosts, nothing else may change them.

#include "app/translation/TranslationError.h"
#include "app/translation/TranslationService.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace lumetra {

class WebAccess;

struct TranslationRequest {
    QByteArray method = "GET";
    QUrl url;
    std::vector<std::pair<QByteArray, QByteArray>> headers; // in the order they are sent
    std::optional<nlohmann::json> body;
    // The key the request carries: never followed to another origin, never shown in a message.
    QString key;
};

// What the sender adds to a body: the method POST and the JSON content type.
TranslationRequest withJsonBody(TranslationRequest request, nlohmann::json body);
// The body as sent: compact JSON; empty without a body.
QByteArray encodedBody(const TranslationRequest& request);
// A header's value; empty when the request has none.
QByteArray headerValue(const TranslationRequest& request, const QByteArray& name);

struct TranslationHosts {
    QUrl deepLFree;
    QUrl deepLPaid;
    QUrl claude;
    QUrl openAI;
    QUrl gemini;
    bool operator==(const TranslationHosts&) const = default;
};
// The vendors' API hosts.
TranslationHosts standardTranslationHosts();
// The host's scheme and authority followed by an already percent-encoded path and query.
QUrl serviceUrl(const QUrl& host, const QByteArray& encodedPathAndQuery);

// The operator's message for an unsuccessful reply: the headline by status and, after a blank
// line, the service's own explanation when its body holds one.
QString translationFailureMessage(int status, const QByteArray& body, TranslationService service);

// Removes the request's key from a message that may echo it (a service quoting the key it
// refused, a network error naming a URL).
QString withoutKey(QString message, const QString& key);

class TranslationClient : public QObject {
    Q_OBJECT
public:
    // Sends to the vendors' hosts.
    explicit TranslationClient(QObject* parent = nullptr);
    // Tests: sends to `hosts` when every one is http or https on a loopback address; any other
    // set is refused and the vendors' hosts stay.
    explicit TranslationClient(const TranslationHosts& hosts, QObject* parent = nullptr);
    ~TranslationClient() override;

    using Done = std::function<void(TranslationResult<QByteArray>)>;
    // Sends the request once. `done` runs exactly once on this thread: with the body of a 2xx
    // reply, a service error by status, a transport error, or a cancellation. The returned function
    // cancels the call (nothing when it has ended).
    std::function<void()> send(const TranslationRequest& request, TranslationService service, Done done);

    // Where the requests built for this client go.
    const TranslationHosts& hosts() const { return hosts_; }

    // The longest silence a request waits out before it gives up: five minutes, since a model
    // service writes nothing until a whole batch is translated. Tests shorten it.
    static constexpr int defaultIdleTimeoutMs = 300'000;
    int idleTimeoutMs() const { return idleTimeoutMs_; }
    void setIdleTimeoutMs(int ms);

    // A reply larger than this is no translation nor list of models (a batch's translation takes
    // a few kilobytes): the request is cut off as the reply passes it, never read whole.
    static constexpr qint64 maxReplyBytes = qint64{8} << 20;

private:
    TranslationHosts hosts_;
    WebAccess* network_ = nullptr; // made once the network module has loaded
    int idleTimeoutMs_ = defaultIdleTimeoutMs;
};

} // namespace lumetra

namespace lumetra {

// Sends the request and reads a 2xx body with `read`, whose TranslationError becomes the result.
template <class T, class Read>
std::function<void()> sendAndRead(TranslationClient& client, const TranslationRequest& request,
                                  TranslationService service, Read read,
                                  std::function<void(TranslationResult<T>)> done)
{
    return client.send(request, service, [read = std::move(read), done = std::move(done)](TranslationResult<QByteArray> reply) {
        if (auto* error = std::get_if<TranslationError>(&reply)) return done(std::move(*error));
        try {
            done(TranslationResult<T>(read(std::get<QByteArray>(reply))));
        } catch (const TranslationError& error) {
            done(error);
        }
    });
}

// Ends `done` with the error on the next turn of the event loop, as a sent request would.
void failLater(QObject* context, std::function<void()> fail);

} // namespace lumetra
