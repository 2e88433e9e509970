#pragma once

// A web service on 127.0.0.1 for the translation tests: it records every request (method, target,
// headers, body) and answers through a handler, or holds the answer until the test gives it, so
// a test can see how many requests are in flight at once.

#include "app/translation/TranslationClient.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace lumetra::testing {

struct RecordedRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    std::map<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;
    bool answered = false;
    bool dropped = false; // the client closed it before the answer

    nlohmann::json json() const { return nlohmann::json::parse(body.begin(), body.end(), nullptr, false); }
    QByteArray header(const QByteArray& name) const
    {
        const auto found = headers.find(name.toLower());
        return found == headers.end() ? QByteArray() : found->second;
    }
    bool hasHeader(const QByteArray& name) const { return headers.count(name.toLower()) != 0; }
};

struct FakeReply {
    int status = 200;
    QByteArray body = "{}";
    std::vector<std::pair<QByteArray, QByteArray>> headers;
};

// DeepL's answer to a translate request, every text marked "fr:".
inline FakeReply deepLEcho(const RecordedRequest& request)
{
    nlohmann::json translations = nlohmann::json::array();
    const nlohmann::json body = request.json();
    for (const auto& text : body["text"]) translations.push_back({{"text", "fr:" + text.get<std::string>()}});
    return FakeReply{200, QByteArray::fromStdString(nlohmann::json{{"translations", translations}}.dump())};
}

inline bool runUntil(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

class FakeService : public QObject {
public:
    FakeService()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) accept(socket);
        });
    }

    ~FakeService() override
    {
        // Connections still open close as the service goes: none may report to it then.
        for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>()) socket->disconnect(this);
        for (QTcpSocket* socket : findChildren<QTcpSocket*>()) socket->disconnect(this);
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort())); }

    // Answers each request at once; unset with `hold` to answer by hand.
    std::function<FakeReply(const RecordedRequest&)> handler = [](const RecordedRequest&) { return FakeReply{}; };
    bool hold = false;

    std::vector<RecordedRequest> requests;
    int inFlight() const
    {
        int n = 0;
        for (const auto& r : requests) n += !r.answered && !r.dropped;
        return n;
    }
    int maxInFlight = 0;

    void answer(size_t index, const FakeReply& reply)
    {
        RecordedRequest& request = requests.at(index);
        QTcpSocket* socket = sockets_.at(index);
        request.answered = true;
        if (!socket || request.dropped) return;
        socket->write(head(reply) + reply.body);
        socket->disconnectFromHost();
    }
    // Sends the head and the first `count` bytes of the body, and keeps the request open.
    void answerPartly(size_t index, const FakeReply& reply, qsizetype count)
    {
        QTcpSocket* socket = sockets_.at(index);
        if (socket && !requests.at(index).dropped) socket->write(head(reply) + reply.body.left(count));
    }
    // Sends the head and no body yet; `send` then adds bytes.
    void answerHead(size_t index, int status, qsizetype length)
    {
        QTcpSocket* socket = sockets_.at(index);
        if (socket && !requests.at(index).dropped)
            socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\n"
                          + "Content-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n");
    }
    void send(size_t index, const QByteArray& bytes)
    {
        QTcpSocket* socket = sockets_.at(index);
        if (socket && !requests.at(index).dropped) socket->write(bytes);
    }
    // The first request not yet answered nor dropped.
    std::optional<size_t> firstOpen() const
    {
        for (size_t i = 0; i < requests.size(); ++i)
            if (!requests[i].answered && !requests[i].dropped) return i;
        return std::nullopt;
    }
    bool waitForRequests(size_t n) { return runUntil([&] { return requests.size() >= n; }); }

private:
    static QByteArray head(const FakeReply& reply)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\nContent-Type: application/json\r\n"
                        + "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n";
        for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
        return head + "\r\n";
    }

    void accept(QTcpSocket* socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        auto index = std::make_shared<std::optional<size_t>>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, index] {
            *buffer += socket->readAll();
            if (*index) return;
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            RecordedRequest request;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            qsizetype length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon < 0) continue;
                const QByteArray name = lines[i].left(colon).trimmed().toLower();
                request.headers[name] = lines[i].mid(colon + 1).trimmed();
                if (name == "content-length") length = lines[i].mid(colon + 1).trimmed().toLongLong();
            }
            if (buffer->size() < end + 4 + length) return;
            request.body = buffer->mid(end + 4, length);
            *index = requests.size();
            requests.push_back(request);
            sockets_.push_back(socket);
            maxInFlight = std::max(maxInFlight, inFlight());
            if (!hold) answer(**index, handler(requests.back()));
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, index] {
            if (*index && !requests[**index].answered) requests[**index].dropped = true;
            if (*index) sockets_[**index] = nullptr;
            socket->deleteLater();
        });
    }

    QTcpServer server_;
    std::vector<QPointer<QTcpSocket>> sockets_;
};

// Every service's host at one fake service, for a client under test.
inline TranslationHosts hostsAt(const QUrl& url) { return {url, url, url, url, url}; }

} // namespace lumetra::testing
