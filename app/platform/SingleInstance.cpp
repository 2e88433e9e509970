#include "app/platform/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>

#include <unistd.h>

namespace lumetra {
namespace {

// A launch names a few files; anything larger is not one of ours.
constexpr qint64 messageLimit = 1 << 20;
const QByteArray acknowledgement = QByteArrayLiteral("ok\n");

} // namespace

QString SingleInstance::standardName()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir()) return runtime + QStringLiteral("/lumetra.socket");
    return QStringLiteral("lumetra-%1").arg(::getuid());
}

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent), name_(std::move(name))
{
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.setMaxPendingConnections(8);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

bool SingleInstance::handOver(const QStringList& files, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs)) return false;
    QJsonArray list;
    for (const QString& file : files) list.append(file);
    socket.write(QJsonDocument(list).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // Whoever answers is read no further than our acknowledgement's length: a peer that streams
    // without end is not ours.
    QByteArray reply;
    while (!reply.contains('\n')) {
        if (reply.size() >= acknowledgement.size()) return false;
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(timeoutMs)) return false;
        reply += socket.read(acknowledgement.size() - reply.size());
    }
    return reply == acknowledgement;
}

bool SingleInstance::listen()
{
    // Qt replaces a socket file that is in the way, so first make sure nobody answers there.
    {
        QLocalSocket probe;
        probe.connectToServer(name_);
        if (probe.waitForConnected(1000)) return false;
    }
    if (server_.listen(name_)) return true;
    if (server_.serverError() != QAbstractSocket::AddressInUseError) return false;
    // A socket file left by a process that ended without closing it.
    QLocalServer::removeServer(name_);
    return server_.listen(name_);
}

std::optional<QStringList> SingleInstance::filesOfMessage(const QByteArray& line)
{
    const QJsonDocument message = QJsonDocument::fromJson(line);
    if (!message.isArray()) return std::nullopt;
    QStringList files;
    for (const auto& value : message.array()) {
        if (value.isString() && QDir::isAbsolutePath(value.toString())) files << value.toString();
    }
    return files;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > messageLimit) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine()) return;
            const std::optional<QStringList> files = filesOfMessage(socket->readLine(messageLimit));
            if (!files) {
                socket->abort();
                return;
            }
            socket->write(acknowledgement);
            socket->flush();
            socket->disconnectFromServer();
            emit filesReceived(*files);
        });
    }
}

} // namespace lumetra
